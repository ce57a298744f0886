// The history graph in a real window under Wine: what its off-screen drawing shows where, how many
// samples it keeps, painting, creation in place of a placeholder, and its registered class.
#include <gtest/gtest.h>

#include "controls/charts/C2DPushGraph.h"
#include "controls/ControlLibraryClasses.h"
#include "tests/common/HostWindow.h"
#include "tests/common/WindowTestSupport.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kWidth = 300;
constexpr int kHeight = 120;

const CRect kHostPlace(30, 30, 430, 230);

// A graph as the program's owners set it up: grid, spacing 3, range 0..100.
void Create(C2DPushGraph& graph, HostWindow& host, DWORD style = WS_VISIBLE)
{
    ASSERT_TRUE(graph.CreateEx(0, nullptr, L"", WS_CHILD | style, CRect(0, 0, kWidth, kHeight), &host, 1093));
    graph.m_spacing = 3;
    graph.m_visiblePoints = -1;
    graph.m_gridStep = 15;
}

wintest::Pixels Draw(C2DPushGraph& graph)
{
    return wintest::Render(kWidth, kHeight, RGB(1, 2, 3), [&](HDC dc) { graph.DrawGraph(CDC::FromHandle(dc)); });
}

// Rows of column x that have the colour.
std::vector<int> RowsOf(const wintest::Pixels& p, int x, COLORREF colour)
{
    std::vector<int> rows;
    for (int y = 0; y < p.height; ++y)
        if (p.At(x, y) == colour)
            rows.push_back(y);
    return rows;
}

int CountOf(const wintest::Pixels& p, COLORREF colour)
{
    int n = 0;
    for (COLORREF c : p.data)
        n += c == colour;
    return n;
}

}  // namespace

TEST(C2DPushGraph, LinesAreDrawnWhereTheScaleSaysAndClampedToTheEdges)
{
    HostWindow host(kHostPlace);
    C2DPushGraph graph;
    Create(graph, host);
    ASSERT_TRUE(graph.AddLine(kGreen, 0));
    ASSERT_TRUE(graph.AddLine(kRed, 1));
    for (int i = 0; i < 20; ++i) {
        graph.Push(50, 0);   // half way: y = 120 - 60
        graph.Push(250, 1);  // above the maximum: the top edge
    }
    graph.Update();
    const wintest::Pixels p = Draw(graph);
    EXPECT_EQ(p.At(kWidth - 1, kHeight - 1), kBlack) << "background, no grid in the corner column";
    EXPECT_EQ(RowsOf(p, 30, kGreen), (std::vector<int>{60}));
    EXPECT_EQ(RowsOf(p, 30, kRed), (std::vector<int>{0}));
    // The newest sample is at the right end of the line, 19 * 3 pixels in (a line's end point itself
    // is not drawn).
    EXPECT_EQ(p.At(56, 60), kGreen);
    EXPECT_NE(p.At(58, 60), kGreen) << "nothing right of the newest sample";

    // A value below the minimum lies on the bottom edge, just below the last row of the plot: the line
    // runs down to it.
    graph.Push(-50, 0);
    const wintest::Pixels low = Draw(graph);
    int bottomRow = 0;
    for (int x = 57; x <= 60; ++x)
        bottomRow += low.At(x, kHeight - 1) == kGreen;
    EXPECT_GT(bottomRow, 0);
}

TEST(C2DPushGraph, AGraphWhoseMaximumEqualsItsMinimumDrawsAtTheBottom)
{
    HostWindow host(kHostPlace);
    C2DPushGraph graph;
    Create(graph, host);
    graph.m_maximum = 40;
    graph.m_minimum = 40;
    graph.m_gridStep = 1000;  // no grid line in the way
    graph.m_showGrid = true;
    ASSERT_TRUE(graph.AddLine(kGreen, 0));
    graph.Push(40, 0);
    graph.Push(90, 0);
    graph.Update();  // paints: would divide by zero
    const wintest::Pixels p = Draw(graph);
    EXPECT_EQ(CountOf(p, kGreen), 0) << "the flat line lies on the bottom edge, outside the plot";
}

TEST(C2DPushGraph, KeepsAtMostTheVisibleCountWhileNotDrawnAndTrimsAtDrawing)
{
    HostWindow host(kHostPlace, 0);  // hidden: Update never draws
    C2DPushGraph graph;
    Create(graph, host, 0);
    ASSERT_TRUE(graph.AddLine(kGreen, 0));
    for (int i = 0; i < 50000; ++i) {
        graph.Push(i % 100, 0);
        graph.Update();
    }
    ASSERT_EQ(graph.GetLineCount(), 1u);
    EXPECT_EQ(graph.GetLine(0)->m_samples.size(), 102u) << "300 pixels at spacing 3";
    Draw(graph);
    EXPECT_EQ(graph.m_visiblePoints, 102);
    EXPECT_EQ(graph.GetLine(0)->m_samples.size(), 101u);
    EXPECT_EQ(graph.GetLine(0)->m_samples.back(), 49999 % 100);

    // Every further sample into the full graph moves the grid left by the spacing.
    const int before = graph.m_gridOffset;
    graph.Push(1, 0);
    graph.Update();
    EXPECT_EQ(graph.m_gridOffset, (before - 3) % 15);
    EXPECT_EQ(graph.GetLine(0)->m_samples.size(), 102u);
}

TEST(C2DPushGraph, ALineAddedLaterAndOneSampleLinesStartAtTheBottomLeft)
{
    HostWindow host(kHostPlace);
    C2DPushGraph graph;
    Create(graph, host);
    ASSERT_TRUE(graph.AddLine(kGreen, 0));
    graph.Push(50, 0);
    const wintest::Pixels one = Draw(graph);
    EXPECT_FALSE(RowsOf(one, 0, kGreen).empty()) << "from the bottom-left corner up to the first point";
    EXPECT_EQ(RowsOf(one, 0, kGreen).back(), kHeight - 1);
    EXPECT_GE(RowsOf(one, 0, kGreen).front(), 60);
    EXPECT_LE(RowsOf(one, 0, kGreen).front(), 61) << "up to the first point (the end point of a line is not drawn)";

    graph.Push(50, 0);
    graph.Push(50, 0);
    ASSERT_TRUE(graph.AddLine(kRed, 1));
    Draw(graph);
    const PushGraphLine* later = graph.GetLine(1);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->m_samples, (pushgraph::Samples{0, 0, 0})) << "the minimum, padded to the longest line";
    graph.Push(7, 99);  // no line has this id
    EXPECT_EQ(graph.GetLine(0)->m_samples.size(), 3u);
}

TEST(C2DPushGraph, BarsLabelsAndTheOverlaysPlotRectangle)
{
    HostWindow host(kHostPlace);
    C2DPushGraph graph;
    Create(graph, host);
    graph.m_spacing = 6;
    const COLORREF barColour = RGB(200, 0, 0);
    ASSERT_TRUE(graph.AddLine(barColour, 0));
    const_cast<PushGraphLine*>(graph.GetLine(0))->m_bars = true;
    graph.Push(100, 0);
    graph.Push(100, 0);
    static CRect overlayPlot;
    static int overlays = 0;
    graph.m_overlayProc = [](C2DPushGraph*, CDC*, const CRect& plot, void*) {
        overlayPlot = plot;
        ++overlays;
    };
    wintest::Pixels p = Draw(graph);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(overlayPlot.left, 0);
    // Bar j fills x = j * 6 + 1 .. (j + 1) * 6 - 1 from its top to the bottom, lighter at the left edge
    // and darker at the right.
    EXPECT_EQ(p.At(6, 60), kBlack) << "between the bars";
    EXPECT_EQ(p.At(7, 60), RGB(240, 0, 0));
    EXPECT_EQ(p.At(9, 60), barColour);
    EXPECT_EQ(p.At(11, 60), RGB(160, 0, 0));
    EXPECT_EQ(p.At(9, 0), RGB(240, 0, 0)) << "a sample at the maximum reaches the top";

    graph.m_showLabels = true;
    CSize widest;
    {
        CClientDC dc(&graph);
        widest = dc.GetTextExtent(L"100%", 4);
    }
    p = Draw(graph);
    EXPECT_EQ(overlayPlot.left, widest.cx + 12) << "labels widen the margin by the wider label + 12";
    EXPECT_EQ(p.At(widest.cx + 12, 5), RGB(0, 150, 0)) << "the separator line in the grid colour";
}

TEST(C2DPushGraph, PaintingValidatesAndShowsTheImage)
{
    HostWindow host(kHostPlace);
    C2DPushGraph graph;
    Create(graph, host);
    ASSERT_TRUE(graph.AddLine(kGreen, 0));
    for (int i = 0; i < 30; ++i)
        graph.Push(50, 0);
    graph.Invalidate();
    graph.UpdateWindow();
    EXPECT_FALSE(::GetUpdateRect(graph.m_hWnd, nullptr, FALSE)) << "painting leaves nothing invalid";
    const wintest::Pixels p = wintest::Capture(graph.m_hWnd);
    EXPECT_EQ(p.At(30, 60), kGreen);

    // After a resize the visible count is computed again at the next drawing.
    graph.SetWindowPos(nullptr, 0, 0, 150, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(graph.m_visiblePoints, -1);
    graph.UpdateWindow();
    EXPECT_EQ(graph.m_visiblePoints, 52);
    EXPECT_EQ(graph.GetLine(0)->m_samples.size(), 30u);
}

TEST(C2DPushGraph, CreatedInPlaceOfItsPlaceholder)
{
    HostWindow host(kHostPlace);
    HWND placeholder = ::CreateWindowExW(WS_EX_STATICEDGE, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 12, 14,
                                         200, 90, host.m_hWnd, reinterpret_cast<HMENU>(1093),
                                         ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(placeholder, nullptr);
    C2DPushGraph graph;
    ASSERT_TRUE(graph.CreateFromStatic(&host));
    EXPECT_FALSE(::IsWindow(placeholder)) << "the placeholder is gone";
    EXPECT_EQ(::GetDlgItem(host.m_hWnd, 1093), graph.m_hWnd);
    CRect rect;
    graph.GetWindowRect(&rect);
    host.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(12, 14, 212, 104));
    EXPECT_TRUE(graph.GetExStyle() & WS_EX_STATICEDGE);
    EXPECT_TRUE(graph.IsWindowVisible());

    HostWindow bare(kHostPlace);
    C2DPushGraph second;
    EXPECT_FALSE(second.CreateFromStatic(&bare)) << "no placeholder";
    EXPECT_EQ(second.m_hWnd, nullptr);
}

TEST(C2DPushGraph, ItsWindowClassIsAmongTheLibrarysClasses)
{
    RegisterControlLibraryClasses();
    WNDCLASSW info{};
    ASSERT_TRUE(::GetClassInfoW(::GetModuleHandleW(nullptr), L"C2DPushGraph", &info));
    EXPECT_EQ(info.lpfnWndProc, ::DefWindowProcW);
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    EXPECT_TRUE(C2DPushGraph::RegisterWindowClass()) << "a second registration finds it";
}
