// CGraphFrameWnd: a framed, titled panel with a row of equally sized hidden child graphs (history graphs
// in mode 0, bar charts in mode 1). The panel draws its frame and title into an off-screen image, has each
// child draw into a second image, copies those side by side into the first and the result to the screen.
// User-interface thread.
#ifndef TARNWICK_APP_MONITOR_CGRAPHFRAMEWND_H
#define TARNWICK_APP_MONITOR_CGRAPHFRAMEWND_H

#include <vector>

#include "controls/charts/C2DPushGraph.h"
#include "controls/charts/CBarChart.h"
#include "platform/afx/afx.h"

class IAppShell;

class CGraphFrameWnd : public CWnd {
public:
    static constexpr int kHistoryGraphs = 0;
    static constexpr int kBarCharts = 1;
    static constexpr UINT kChildId = 8160;

    CGraphFrameWnd();
    ~CGraphFrameWnd() override;

    // shell tells whether the theme is active (null: drawn as without one).
    BOOL Create(CWnd* parent, const RECT& rect, int childCount, const wchar_t* title, int mode,
                const IAppShell* shell);

    void CalcLayout();
    void PlaceChildren();
    void CreateChildren();
    void CreateBuffers(CDC* windowDc);
    void FreeBuffers();

    int OnCreate(LPCREATESTRUCTW create) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    // Draws the panel with its children's current state straight to the window (as a paint would).
    void Refresh();

    std::vector<C2DPushGraph*>& Graphs() { return m_graphs; }
    CBarChart* Chart(size_t i) { return i < m_charts.size() ? m_charts[i] : nullptr; }
    int ChildWidth() const { return m_childWidth; }
    int ChildHeight() const { return m_childHeight; }

private:
    // The frame, the title and the children into the off-screen image, and the image to the target DC.
    void Draw(HDC target);

    COLORREF m_fillColour;
    std::vector<C2DPushGraph*> m_graphs;
    std::vector<CBarChart*> m_charts;
    CRITICAL_SECTION m_lock;
    CPen* m_framePen = nullptr;
    CRect m_rect;
    CString m_className;
    int m_childWidth = 0;
    int m_childHeight = 0;
    int m_margin = 8;
    int m_gap = 8;
    int m_childCount = 0;
    int m_header = 0;
    int m_mode = kHistoryGraphs;
    CBitmap m_frameImage;
    CBitmap m_childImage;
    HGDIOBJ m_prevFrameBitmap = nullptr;
    HGDIOBJ m_prevChildBitmap = nullptr;
    CDC m_frameDC;
    CDC m_childDC;
    CString m_title;
    const IAppShell* m_pShell = nullptr;
};

#endif
