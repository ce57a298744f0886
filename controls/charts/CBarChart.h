// CBarChart: a row of vertical bars, each with a name, a value and a colour, over a background colour or
// a vertical gradient, with a grid, a frame, a title band at the bottom, a value label above each bar and
// its name below it, and a hover tooltip that names the bar under the mouse. The whole chart is rendered
// into an off-screen image; painting copies it, and owners may copy it into their own drawing
// (PaintFromBuffer). Owners create the chart, set its public fields, add bars, and later write new
// values into the bars and call Redraw. User-interface thread.
#ifndef TARNWICK_CONTROLS_CBARCHART_H
#define TARNWICK_CONTROLS_CBARCHART_H

#include <cstdint>
#include <vector>

#include "controls/charts/CChartTip.h"
#include "controls/charts/ChartParts.h"
#include "platform/afx/afx.h"

class CBarChart : public CWnd, public CChartGCalc {
public:
    CBarChart();
    ~CBarChart() override;

    // Where every chart reads the configured temperature unit (0 Celsius, 1 Fahrenheit): the
    // configuration store's field, handed over by the application at start. None: Celsius.
    static void SetTemperatureUnitSource(const int32_t* unit);
    static bool ShowsFahrenheit();

    // A hidden child window (owners show it, or keep it hidden and copy its image); with tooltips on,
    // also the tooltip window. FALSE when the chart already has a window or the creation fails.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, const wchar_t* title);
    // The background colour, and the frame brush and grid pen made from it.
    void SetBkColor(COLORREF colour);
    // Appends a bar (raising the scale maximum to its value when larger) and lays the chart out again;
    // with redraw, also renders it.
    void AddBar(const wchar_t* label, COLORREF colour, BOOL redraw, double value);
    // Rebuilds the off-screen buffers and the bar images for the client size.
    void Relayout();
    // Renders the chart into the off-screen image and invalidates the visible window.
    void Redraw();
    // For an owner that is not shown: the bars changed, and the image is rendered only when it is next
    // painted or copied, so that charts nobody sees cost nothing.
    void RedrawLater() { m_renderPending = true; }
    // Redraw, when the image does not show the bars as they are now (a value, or the temperature unit,
    // changed since it was rendered, or RedrawLater left it behind); true when it rendered.
    bool RedrawIfChanged();
    // Copies the off-screen image to (0, 0) of a DC (rendering it first when RedrawLater left it behind).
    void PaintFromBuffer(CDC* dc);
    void DrawTitle(CDC* dc);

    int OnCreate(LPCREATESTRUCTW create) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;

    // The off-screen image's DC, for tests that read what the chart drew.
    CDC* GetBufferDC() { return &m_memDC; }

    // Set by the owners after creation.
    BOOL m_gradientOn = FALSE;
    BOOL m_frameOn = TRUE;
    COLORREF m_gradientTop = RGB(255, 255, 255);
    COLORREF m_gradientBottom = RGB(240, 240, 240);
    COLORREF m_bkColor = RGB(240, 240, 240);
    CRect m_clientRect;
    CBrush m_frameBrush;
    CChartGrid m_grid;
    BOOL m_gridOn = TRUE;
    BOOL m_clientHitTest = FALSE;
    BOOL m_tooltipsOn = TRUE;
    CChartBars m_barsPart;

    CString m_title;
    CString m_tipText;
    CChartTip m_tip;

private:
    void ReleaseBuffers();
    void RenderBarImage(CDC* dc, COLORREF colour, int height);
    void DrawGrid(CDC* dc, const CRect& area);
    void DrawBars(CDC* dc);
    void BuildLabelFont();

    CBitmap m_image;
    CBitmap m_gradientImage;
    HGDIOBJ m_prevBitmap = nullptr;
    CDC m_memDC;
    CDC m_barDC;  // holds the gradient image
    std::vector<CDC*> m_barImageDCs;  // one per bar image, holding it; owned
    // Guards the image, the buffers and the layout.
    CRITICAL_SECTION m_lock;
    CRect m_plotRect;
    // The image is older than the bars (RedrawLater).
    bool m_renderPending = false;
    // What the image shows: each bar's value and the temperature unit when it was rendered.
    std::vector<double> m_renderedValues;
    bool m_renderedFahrenheit = false;
};

#endif
