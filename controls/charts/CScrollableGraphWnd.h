// CScrollableGraphWnd: a child dialog with a horizontal scroll bar that hosts one bar chart, scrolled
// by a CScrollHelper when the chart is wider than the window, or stretched to the window when the fit
// flag is set. The owner constructs it with the chart's rectangle, creates it from its template and
// fills the chart (m_chart). User-interface thread.
#ifndef TARNWICK_CONTROLS_CSCROLLABLEGRAPHWND_H
#define TARNWICK_CONTROLS_CSCROLLABLEGRAPHWND_H

#include "controls/charts/CBarChart.h"
#include "controls/charts/CScrollHelper.h"
#include "platform/afx/afx.h"
#include "resources/resource.h"

class CScrollableGraphWnd : public CDialog {
public:
    // The template it is constructed with, and the child template with the scroll bar it is created from.
    static constexpr UINT kTemplateId = IDD_SCROLLABLE_GRAPH_BASE;
    static constexpr UINT kChildTemplateId = IDD_SCROLLABLE_GRAPH;
    static constexpr UINT kChartId = 8088;

    CScrollableGraphWnd(const RECT& chartRect, CWnd* parent);
    ~CScrollableGraphWnd() override;

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;

    // TRUE: the chart is stretched to the window (less 4 pixels) at every resize.
    BOOL m_fit = FALSE;
    CBarChart m_chart;
    CScrollHelper* m_scroller;
    CRect m_chartRect;
};

#endif
