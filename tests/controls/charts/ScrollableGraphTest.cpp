// The window scroller driving a scrollable chart window under Wine: the scroll bar's range and page,
// line and page steps kept inside the contents, the wheel, a resize that makes the contents fit, and a
// fitted chart.
#include <gtest/gtest.h>

#include "controls/charts/CScrollableGraphWnd.h"
#include "tests/common/HostWindow.h"
#include "tests/common/WindowTestSupport.h"

namespace {

const CRect kHostPlace(80, 80, 980, 380);

SCROLLINFO Bar(CWnd& wnd)
{
    SCROLLINFO info{};
    wnd.GetScrollInfo(SB_HORZ, &info);
    return info;
}

// The chart's left edge in its window's client coordinates.
int ChartLeft(CScrollableGraphWnd& wnd)
{
    CRect rect;
    wnd.m_chart.GetWindowRect(&rect);
    wnd.ScreenToClient(&rect);
    return rect.left;
}

}  // namespace

TEST(CScrollableGraphWnd, AWideChartScrollsInsideItsWindow)
{
    HostWindow host(kHostPlace);
    CScrollableGraphWnd wnd(CRect(0, 0, 600, 100), &host);
    ASSERT_TRUE(wnd.Create(CScrollableGraphWnd::kChildTemplateId, &host));
    wnd.SetWindowPos(nullptr, 0, 0, 300, 140, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_NE(wnd.m_chart.m_hWnd, nullptr);
    EXPECT_EQ(wnd.m_chart.GetDlgCtrlID(), 8088);

    SCROLLINFO info = Bar(wnd);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 599);
    EXPECT_EQ(info.nPage, 300u);
    EXPECT_EQ(wnd.m_scroller->m_pageWidth, 300);

    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(wnd.m_scroller->m_hPos, 60);
    EXPECT_EQ(Bar(wnd).nPos, 60);
    EXPECT_EQ(ChartLeft(wnd), -60) << "the contents move with the bar";

    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    EXPECT_EQ(wnd.m_scroller->m_hPos, 300) << "never past display - page";
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(wnd.m_scroller->m_hPos, 300);
    EXPECT_EQ(ChartLeft(wnd), -300);
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGELEFT, 0), 0);
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_EQ(wnd.m_scroller->m_hPos, 0) << "never before 0";
    EXPECT_EQ(ChartLeft(wnd), 0);
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(wnd.m_scroller->m_hPos, 0);

    // No vertical range: the wheel does not scroll.
    EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), FALSE);

    // Wider than the contents: the bar goes and the contents come back to the origin.
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    ASSERT_EQ(ChartLeft(wnd), -300);
    wnd.SetWindowPos(nullptr, 0, 0, 700, 140, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(wnd.m_scroller->m_hPos, 0);
    EXPECT_EQ(wnd.m_scroller->m_pageWidth, 0);
    EXPECT_EQ(ChartLeft(wnd), 0);
    EXPECT_EQ(Bar(wnd).nMax, 0);
    wnd.DestroyWindow();
}

TEST(CScrollableGraphWnd, AFittedChartFillsTheWindowAndNeverScrolls)
{
    HostWindow host(kHostPlace);
    CScrollableGraphWnd wnd(CRect(0, 0, 100, 50), &host);
    wnd.m_fit = TRUE;
    ASSERT_TRUE(wnd.Create(CScrollableGraphWnd::kChildTemplateId, &host));
    wnd.SetWindowPos(nullptr, 0, 0, 320, 150, SWP_NOZORDER | SWP_SHOWWINDOW);
    CRect client, chart;
    wnd.GetClientRect(&client);
    wnd.m_chart.GetClientRect(&chart);
    EXPECT_EQ(chart.Width(), client.Width() - 4);
    EXPECT_EQ(chart.Height(), client.Height() - 4);
    EXPECT_EQ(wnd.m_scroller->m_pageWidth, 0) << "no scroll bar";
    EXPECT_EQ(Bar(wnd).nMax, 0);
    EXPECT_EQ(ChartLeft(wnd), 0);
    wnd.DestroyWindow();
}
