// CChartTip: the hover tooltip of a bar chart. A small topmost popup with rounded corners that shows the
// chart's current tooltip text (read through a pointer the chart hands over) near the cursor and hides
// itself after 4 seconds, on a click, or when the chart sees the mouse leave. User-interface thread.
#ifndef TARNWICK_CONTROLS_CCHARTTIP_H
#define TARNWICK_CONTROLS_CCHARTTIP_H

#include "controls/charts/ChartParts.h"
#include "platform/afx/afx.h"

class CChartTip : public CWnd, public CChartGCalc {
public:
    static constexpr UINT_PTR kHideTimer = 1;

    CChartTip();
    ~CChartTip() override;

    // The popup owned by the chart's window, reading the chart's tooltip switch and text; mode sets its
    // height. FALSE when the window cannot be created.
    BOOL Create(CWnd* chart, BOOL* tooltipsOn, CString* textSource, int mode);
    // Shows the current text at the cursor (unless it already shows that text, or the cursor has not
    // moved since), and starts the hide timer again.
    void Show();
    void Hide();

    int OnCreate(LPCREATESTRUCTW create) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;

    HWND m_ownerWnd = nullptr;
    BOOL* m_tooltipsOn = nullptr;
    BOOL m_timerRunning = FALSE;
    CString* m_textSource = nullptr;
    CString m_lineText;
    CString m_shownText;
    POINT m_point{-1, -1};
    UINT m_delay = 4000;
    CRect m_rect;
    CBrush m_frameBrush;
    CBrush m_fillBrush;
    CBrush m_spareBrush;
    CFont m_boldFont;
    CFont m_normalFont;
    CRgn m_windowRegion;
    CRgn m_paintRegion;

private:
    void StopTimer();
    // The screen place of the tooltip for a cursor position.
    CPoint PlaceFor(POINT cursor) const;
};

#endif
