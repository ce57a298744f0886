/*
 * Hosts a bar chart in a dialog and passes size, wheel and horizontal scroll messages to a helper
 * that it creates and deletes. The constructor gives the helper the chart's size as display size,
 * and OnInitDialog creates the chart window itself.
 */
#include "controls/charts/CScrollableGraphWnd.h"

CScrollableGraphWnd::CScrollableGraphWnd(const RECT& chartRect, CWnd* parent)
    : CDialog(kTemplateId, parent), m_scroller(new CScrollHelper), m_chartRect(chartRect)
{
    m_scroller->m_owner = this;
    m_scroller->m_displayWidth = m_chartRect.Width();
    m_scroller->m_displayHeight = m_chartRect.Height();
}

CScrollableGraphWnd::~CScrollableGraphWnd()
{
    m_scroller->m_owner = nullptr;
    delete m_scroller;
    m_chart.DestroyWindow();
}

BOOL CScrollableGraphWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_chart.Create(m_chartRect, this, kChartId, L"");
    m_chart.ShowWindow(SW_SHOW);
    return TRUE;
}

void CScrollableGraphWnd::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    m_scroller->OnSize();
    // Size messages can arrive before OnInitDialog has created the chart, hence the handle test. A
    // client area of 300 by 200 gives a chart of 296 by 196; its position is left as it is.
    if (m_chart.m_hWnd && m_fit) {
        CRect client;
        GetClientRect(&client);
        m_chart.SetWindowPos(nullptr, 0, 0, client.Width() - 4, client.Height() - 4,
                             SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

BOOL CScrollableGraphWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    // The chart is never taller than the window here, so the wheel finds no vertical range.
    return m_scroller->m_owner ? m_scroller->OnMouseWheel(delta) : FALSE;
}

void CScrollableGraphWnd::OnHScroll(UINT code, UINT, CWnd* scrollBar)
{
    if (m_scroller->m_owner)
        m_scroller->OnHScroll(scrollBar, code);
}
