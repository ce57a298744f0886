// The bar chart and its tooltip in real windows under Wine: bars where the layout puts them, in the
// colours of their images, a value below the base, an empty chart, and hovering.
#include <gtest/gtest.h>

#include "controls/charts/CBarChart.h"
#include "controls/charts/ChartMath.h"
#include "tests/common/HostWindow.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBackground = RGB(240, 240, 240);
constexpr int kWidth = 200;
constexpr int kHeight = 120;

const CRect kHostPlace(40, 40, 340, 240);

wintest::Pixels Image(CBarChart& chart)
{
    return wintest::Render(kWidth, kHeight, RGB(1, 2, 3), [&](HDC dc) { chart.PaintFromBuffer(CDC::FromHandle(dc)); });
}

// Two bars, 100 and 50, in a 200 x 120 chart: plot height 118, base at 88, the block of two 44-pixel
// slots centred at 56. Bar 0: x 56, its top under the value labels' reserve; bar 1: x 100, half as tall.
void MakeChart(CBarChart& chart, HostWindow& host)
{
    ASSERT_TRUE(chart.Create(CRect(0, 0, kWidth, kHeight), &host, 8088, L""));
    chart.ShowWindow(SW_SHOW);
    chart.AddBar(L"A", kRed, FALSE, 100.0);
    chart.AddBar(L"B", kBlue, TRUE, 50.0);
}

// Puts the cursor there and waits (bounded) until the system reports it there: the tooltip compares
// cursor positions.
void MoveCursor(int x, int y)
{
    ::SetCursorPos(x, y);
    PollUntil([&] {
        POINT now{};
        return !::GetCursorPos(&now) || (now.x == x && now.y == y);
    });
}

// Points the cursor at a place of the chart (client coordinates) and tells the chart, until its tip shows.
// The tip opens only when the cursor really moved, and Wine puts its cursor back where the X pointer is a
// moment after SetCursorPos (a window test running beside this one may move that pointer too): each try
// moves the cursor a pixel further and tells the chart at once.
bool HoverShowsTip(CBarChart& chart, POINT client)
{
    int nudge = 0;
    return PollUntil(
        [&] {
            POINT screen = client;
            ::ClientToScreen(chart.m_hWnd, &screen);
            MoveCursor(screen.x + nudge++ % 3, screen.y);
            chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
            return chart.m_tip.IsWindowVisible() != FALSE;
        },
        kPollBoundMs, 20);
}

COLORREF Column(COLORREF colour, int x)
{
    return static_cast<COLORREF>(chart::BarColumnColour(colour, x, 40));
}

}  // namespace

// The room the value labels keep above the bars: what their font needs under the frame.
int ValueReserve(CBarChart& chart)
{
    HDC dc = ::GetDC(chart.m_hWnd);
    HGDIOBJ previous = ::SelectObject(dc, chart.m_barsPart.m_labelFont.m_hObject);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"100.00", 6, &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(chart.m_hWnd, dc);
    return chart::LayOutValueLabels(size.cy, size.cx, 40, 4, 2, true).reserve;
}

TEST(CBarChart, BarsStandWhereTheLayoutPutsThem)
{
    HostWindow host(kHostPlace);
    CBarChart chart;
    MakeChart(chart, host);
    const wintest::Pixels p = Image(chart);
    const int top0 = ValueReserve(chart);
    const int top1 = 88 - (88 - top0) / 2;
    EXPECT_EQ(p.At(56 + 21, top0 + 2), Column(kRed, 21)) << "just under bar 0's top";
    EXPECT_EQ(p.At(56 + 21, 86), Column(kRed, 21)) << "just above the base";
    EXPECT_EQ(p.At(56 + 1, 60), Column(kRed, 1)) << "lit from the left";
    EXPECT_EQ(p.At(100 + 21, top1 + 2), Column(kBlue, 21));
    EXPECT_EQ(p.At(100 + 23, 30), kBackground) << "above the lower bar and its label";
    // The value labels (black) read whole: bar 0's stands above it, and none reaches the rows just under
    // the frame.
    int labelPixels = 0;
    for (int x = 1; x < kWidth - 1; ++x) {
        for (int y = 1; y <= chart::kLabelSpacing; ++y)
            ASSERT_NE(p.At(x, y), RGB(0, 0, 0)) << x << ", " << y << ": a label touches the frame";
        for (int y = chart::kLabelSpacing + 1; y < top0; ++y)
            labelPixels += p.At(x, y) == RGB(0, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(labelPixels, 0) << "bar 0's value label";
    EXPECT_EQ(p.At(56 + 21, 90), kBackground) << "below the base: the names' strip";
    EXPECT_EQ(p.At(0, 60), RGB(140, 140, 140)) << "the frame";
    EXPECT_EQ(p.At(kWidth / 2, kHeight - 5), kBackground) << "the title band";

    // Painting copies the image and leaves nothing invalid.
    chart.Invalidate();
    chart.UpdateWindow();
    EXPECT_FALSE(::GetUpdateRect(chart.m_hWnd, nullptr, FALSE));
    EXPECT_EQ(wintest::Capture(chart.m_hWnd).At(56 + 21, 60), Column(kRed, 21));
}

TEST(CBarChart, AValueBelowTheBaseDrawsNoBar)
{
    HostWindow host(kHostPlace);
    CBarChart chart;
    MakeChart(chart, host);
    chart.m_barsPart.At(0)->m_value = -30.0;
    chart.Redraw();
    const wintest::Pixels p = Image(chart);
    for (int y = 12; y < 86; ++y)
        ASSERT_NE(p.At(56 + 21, y), Column(kRed, 21)) << "row " << y;
    EXPECT_EQ(p.At(100 + 21, 52), Column(kBlue, 21)) << "the other bar is unchanged";
    EXPECT_DOUBLE_EQ(chart.m_barsPart.m_max, 100.0) << "writing a value never changes the scale";
}

// An owner that is not shown only notes new values; the next copy of the image (a frame drawing it) or
// paint of the window shows them.
TEST(CBarChart, ValuesNotedForLaterAreRenderedAtTheNextCopyOrPaint)
{
    HostWindow host(kHostPlace);
    CBarChart chart;
    MakeChart(chart, host);
    chart.UpdateWindow();
    chart.m_barsPart.At(1)->m_value = 100.0;
    chart.RedrawLater();
    EXPECT_EQ(wintest::Capture(chart.m_hWnd).At(100 + 21, 30), kBackground) << "nothing drawn yet";
    EXPECT_EQ(Image(chart).At(100 + 21, 30), Column(kBlue, 21)) << "the copy renders the bar at its new height";

    chart.m_barsPart.At(1)->m_value = 50.0;
    chart.RedrawLater();
    chart.Invalidate();
    chart.UpdateWindow();
    EXPECT_EQ(wintest::Capture(chart.m_hWnd).At(100 + 21, 30), kBackground) << "the paint rendered it too";
}

// The image is rendered again only when it no longer shows the bars: a value or the temperature unit
// changed. A mark put into the image tells whether it was.
TEST(CBarChart, RedrawIfChangedRendersOnlyWhatNoLongerShowsTheBars)
{
    HostWindow host(kHostPlace);
    CBarChart chart;
    MakeChart(chart, host);
    const auto mark = [&] { chart.GetBufferDC()->FillSolidRect(CRect(2, 2, 6, 6), kRed); };
    const auto marked = [&] { return Image(chart).At(3, 3) == kRed; };
    mark();
    EXPECT_FALSE(chart.RedrawIfChanged());
    EXPECT_TRUE(marked()) << "the bars stand as they stood";

    chart.m_barsPart.At(0)->m_value = 80.0;
    EXPECT_TRUE(chart.RedrawIfChanged());
    EXPECT_FALSE(marked()) << "a value changed";
    EXPECT_EQ(Image(chart).At(56 + 21, 12), kBackground) << "bar 0 is lower now";

    mark();
    int32_t fahrenheit = 1;
    CBarChart::SetTemperatureUnitSource(&fahrenheit);
    EXPECT_TRUE(chart.RedrawIfChanged()) << "the unit changed";
    CBarChart::SetTemperatureUnitSource(nullptr);
    EXPECT_FALSE(marked());
}

TEST(CBarChart, AnEmptyChartDrawsItsBackgroundAndShowsNoTooltip)
{
    HostWindow host(kHostPlace);
    CBarChart chart;
    chart.m_clientHitTest = TRUE;
    ASSERT_TRUE(chart.Create(CRect(0, 0, kWidth, kHeight), &host, 8088, L""));
    chart.ShowWindow(SW_SHOW);
    const wintest::Pixels p = Image(chart);
    EXPECT_EQ(p.At(kWidth / 2 + 5, 5), kBackground);
    EXPECT_EQ(p.At(kWidth / 2, 5), RGB(190, 190, 190)) << "a grid line every 10 pixels";
    EXPECT_EQ(p.At(kWidth - 1, 5), RGB(140, 140, 140));
    chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(chart.m_barsPart.m_hoverIndex, -1);
    EXPECT_TRUE(chart.m_tipText.IsEmpty());
    EXPECT_FALSE(chart.m_tip.IsWindowVisible());
    ::ReleaseCapture();
}

TEST(CBarChart, HoveringABarShowsItsTooltipAndLeavingHidesIt)
{
    HostWindow host(kHostPlace);
    CBarChart chart;
    MakeChart(chart, host);
    ASSERT_NE(chart.m_tip.m_hWnd, nullptr) << "tooltips were on at creation";
    // The cursor goes back where it was, so that no later window test finds it over its window.
    struct CursorBack {
        POINT at{};
        CursorBack() { ::GetCursorPos(&at); }
        ~CursorBack() { ::SetCursorPos(at.x, at.y); }
    } cursorBack;
    EXPECT_TRUE(HoverShowsTip(chart, POINT{60, 50}));
    EXPECT_EQ(chart.m_barsPart.m_hoverIndex, 0);
    EXPECT_EQ(chart.m_tipText, L"A\n100.0000\n100.00%\n");
    EXPECT_EQ(::GetCapture(), chart.m_hWnd) << "the chart follows the mouse out";
    CRect tip;
    chart.m_tip.GetWindowRect(&tip);
    EXPECT_EQ(tip.Width(), 120);
    EXPECT_EQ(tip.Height(), 100) << "three lines";

    chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(120, 50));
    EXPECT_EQ(chart.m_barsPart.m_hoverIndex, 1);
    EXPECT_EQ(chart.m_tipText, L"B\n50.0000\n50.00%\n");

    chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(170, 50));  // right of the last slot
    EXPECT_TRUE(chart.m_tipText.IsEmpty());
    EXPECT_FALSE(chart.m_tip.IsWindowVisible());

    // Back over the bar: it opens again once the cursor has moved.
    EXPECT_TRUE(HoverShowsTip(chart, POINT{61, 50}));
    chart.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-10), 50));  // outside the chart
    EXPECT_FALSE(chart.m_tip.IsWindowVisible());
    EXPECT_NE(::GetCapture(), chart.m_hWnd);
}

TEST(CBarChart, TemperatureLabelsFollowTheConfiguredUnit)
{
    EXPECT_FALSE(CBarChart::ShowsFahrenheit()) << "Celsius without a configuration";
    int32_t unit = 1;
    CBarChart::SetTemperatureUnitSource(&unit);
    EXPECT_TRUE(CBarChart::ShowsFahrenheit());
    unit = 0;
    EXPECT_FALSE(CBarChart::ShowsFahrenheit()) << "read at every drawing";
    CBarChart::SetTemperatureUnitSource(nullptr);
}
