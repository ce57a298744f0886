// The bar chart's and its tooltip's arithmetic: labels, tooltip texts, bar places, the hover index.
#include "controls/charts/ChartMath.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

}  // namespace

TEST(ChartMath, ValueLabelsOfEveryType)
{
    const struct {
        int type;
        double value, maximum;
        bool fahrenheit;
        const wchar_t* text;
    } cases[] = {
        {chart::kLabelPercent, 37.0, 100.0, false, L"37.0%"},
        {chart::kLabelPercent, 0.8, 1.6, false, L"50.0%"},
        {chart::kLabelPercent, 0.5, 0.0, false, L"50.0%"},  // no positive value ever added: the scale is 1
        {chart::kLabelNumber, 1.5, 100.0, false, L"1.50"},
        {chart::kLabelTemperature, 50.0, 105.0, false, L"50.0\u00B0C"},
        {chart::kLabelTemperature, 50.0, 105.0, true, L"122.0\u00B0F"},
        {chart::kLabelTemperature, -40.0, 105.0, true, L"-40.0\u00B0F"},
        {chart::kLabelMegahertz, 1999.9, 2000.0, false, L"1999 MHz"},  // truncated, not rounded
        {chart::kLabelVolts, 1.25, 1.6, false, L"1.250V"},
        {chart::kLabelVolts, 0.95, 1.6, false, L"0.950V"},
        {chart::kLabelMultiplier, 9.5, 12.0, false, L"9.5x"},
        {chart::kLabelMultiplier, 6.0, 12.0, false, L"6.0x"},
        {6, 1.0, 1.0, false, L""},  // no label
        {-1, 1.0, 1.0, false, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart::ValueLabel(c.type, c.value, c.maximum, c.fahrenheit), c.text) << "type " << c.type;
}

TEST(ChartMath, TooltipTextsAndTheirLines)
{
    EXPECT_EQ(chart::TooltipText(chart::kTipPercent, L"CPU", 25.0, 100.0), L"CPU\n25.00%\n");
    EXPECT_EQ(chart::TooltipText(chart::kTipValue, L"CPU", 25.0, 100.0), L"CPU\n25.0000\n");
    EXPECT_EQ(chart::TooltipText(chart::kTipValueAndPercent, L"VID", 0.8, 1.6), L"VID\n0.8000\n50.00%\n");
    EXPECT_EQ(chart::TooltipText(9, L"VID", 0.8, 0.0), L"VID\n0.8000\n80.00%\n");

    EXPECT_EQ(chart::TooltipLines(L"CPU\n25.0000\n50.00%\n"), (std::vector<std::wstring>{L"CPU", L"25.0000", L"50.00%"}));
    EXPECT_EQ(chart::TooltipLines(L"a\nb\nc"), (std::vector<std::wstring>{L"a", L"b"})) << "text after the last break";
    EXPECT_TRUE(chart::TooltipLines(L"no break").empty()) << "only the frame is drawn";
    EXPECT_EQ(chart::TooltipLines(L"\n\n"), (std::vector<std::wstring>{L"", L""}));

    EXPECT_EQ(chart::TooltipHeight(chart::kTipPercent), 68);
    EXPECT_EQ(chart::TooltipHeight(chart::kTipValue), 68);
    EXPECT_EQ(chart::TooltipHeight(chart::kTipValueAndPercent), 100);
}

TEST(ChartMath, TooltipOpensBelowRightOfTheCursorAndStaysOnTheScreen)
{
    const struct {
        chart::Point cursor;
        int height;
        chart::Point place;
    } cases[] = {
        {{100, 100}, 100, {110, 120}},
        {{1000, 100}, 100, {900, 120}},  // right edge: 1130 - 1024 + 4 to the left
        {{100, 700}, 100, {110, 668}},   // bottom edge: up by 52
        {{1020, 760}, 68, {900, 700}},
    };
    for (const auto& c : cases) {
        const chart::Point p = chart::TooltipPosition(c.cursor, c.height, 1024, 768);
        EXPECT_EQ(p.x, c.place.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(p.y, c.place.y) << c.cursor.x << "," << c.cursor.y;
        EXPECT_LE(p.x + chart::kTooltipWidth, 1024);
        EXPECT_LE(p.y + c.height, 768);
    }
}

TEST(ChartMath, BarsStandOnOneBaseAndNeverGrowDownward)
{
    chart::BarLayout layout;
    layout.plotWidth = 200;
    layout.h2 = 98;
    layout.barCount = 2;
    const double left = chart::LeftOffset(200, 88);
    EXPECT_DOUBLE_EQ(left, 56.0);
    EXPECT_EQ(chart::AvailableHeight(98, true, true), 58);
    EXPECT_EQ(chart::AvailableHeight(98, false, false), 78);

    const struct {
        size_t index;
        double value;
        int x, top, height;
    } cases[] = {
        {0, 50.0, 56, 39, 29},
        {1, 50.0, 100, 39, 29},
        {0, 100.0, 56, 10, 58},   // at the maximum: 10 pixels left above it for its label
        {0, 200.0, 56, -48, 116}, // above the maximum: taller than the room (the image is cut)
        {0, -1.0, 56, 68, 0},     // below the chart's base (-1 is what a missing bar reads): no bar
        {0, 0.0, 56, 68, 0},
    };
    for (const auto& c : cases) {
        const chart::BarRect bar = chart::PlaceBar(c.index, c.value, 100.0, left, layout);
        EXPECT_EQ(bar.x, c.x) << c.value;
        EXPECT_EQ(bar.top, c.top) << c.value;
        EXPECT_EQ(bar.height, c.height) << c.value;
        EXPECT_EQ(bar.top + bar.height, 68) << "the base: h2 - 20 - 10 with names";
    }
    EXPECT_DOUBLE_EQ(chart::BarHeight(-5.0, 58, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(chart::BarHeight(0.8, 58, 0.0), 0.8 * 58) << "scale maximum 1";
    EXPECT_DOUBLE_EQ(chart::LeftOffset(100, 176), -38.0) << "bars wider than the plot start left of it";
}

TEST(ChartMath, HoverIndexOverEmptyOneAndManyBars)
{
    const struct {
        double x, width;
        int total;
        double left;
        size_t bars;
        int index;
    } cases[] = {
        // Empty: no bar, whatever the layout (the left offset before the first drawing is 0).
        {50, 200, 0, 0.0, 0, -1},
        {50, 200, 0, 100.0, 0, -1},
        {0, 0, 0, 0.0, 0, -1},
        // One bar of 40 + 4, centred in 200.
        {100, 200, 44, 78.0, 1, 0},
        {121, 200, 44, 78.0, 1, 0},  // over the gap right of the bar: that bar
        {122, 200, 44, 78.0, 1, -1},
        // Two bars.
        {56, 200, 88, 56.0, 2, 0},
        {99, 200, 88, 56.0, 2, 0},
        {100, 200, 88, 56.0, 2, 1},
        {143, 200, 88, 56.0, 2, 1},
        {144, 200, 88, 56.0, 2, -1},
        {20, 200, 88, 56.0, 2, 0},   // left of the first slot by less than a slot: truncated to 0
        {11, 200, 88, 56.0, 2, -1},  // further left: nothing
        // Before the first drawing (left offset 0) the scale stretches the slots over the width.
        {150, 200, 88, 0.0, 2, 1},
        // No width: no finite index.
        {10, 0, 88, 0.0, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart::HoverIndex(c.x, c.width, c.total, c.left, 40, 4, c.bars), c.index)
            << "x " << c.x << " bars " << c.bars;
}

TEST(ChartMath, ChartAndBarColours)
{
    EXPECT_EQ(chart::FrameColour(Rgb(240, 240, 240)), Rgb(140, 140, 140));
    EXPECT_EQ(chart::GridColour(Rgb(240, 240, 240)), Rgb(190, 190, 190));
    EXPECT_EQ(chart::FrameColour(0), Rgb(100, 100, 100));
    EXPECT_EQ(chart::GridColour(0), Rgb(50, 50, 50));
    EXPECT_EQ(chart::BarEdgeColour(Rgb(255, 255, 0)), Rgb(155, 155, 100));
    // The column ramp: from |c - 86| at the left to the colour at the right, lit with white over the
    // left half.
    EXPECT_EQ(chart::BarColumnColour(Rgb(255, 0, 0), 20, 40), Rgb(212, 43, 43));
    EXPECT_EQ(chart::BarColumnColour(Rgb(255, 0, 0), 1, 40), Rgb(223, 191, 191));
    EXPECT_EQ(chart::CornerMixColour(Rgb(155, 155, 100), 0), Rgb(62, 62, 40));
}

TEST(ChartMath, BarNamesReadOnTheBackgroundUnderThem)
{
    const unsigned black = Rgb(0, 0, 0);
    const unsigned white = Rgb(255, 255, 255);
    const struct {
        unsigned background, name;
    } cases[] = {
        {Rgb(0, 0, 0), white},        // the power monitor's charts
        {Rgb(240, 240, 240), black},  // the chart's own default
        {Rgb(255, 255, 255), black},  // the bottom of the light gradients
        {Rgb(0, 0, 160), white},      // dark blue
        {Rgb(255, 255, 0), black},    // yellow is light
        {Rgb(128, 128, 128), black},  // the middle grey still takes black
        {Rgb(127, 127, 127), white},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart::NameColour(c.background), c.name) << std::hex << c.background;
}
