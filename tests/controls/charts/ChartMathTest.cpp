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

namespace {

// Side by side with `across` clear pixels between them, or one above the other with `down`.
bool Apart(const PixelBox& a, const PixelBox& b, int across, int down)
{
    return a.right + across <= b.left || b.right + across <= a.left || a.bottom + down <= b.top ||
           b.bottom + down <= a.top;
}

}  // namespace

// Every value label reads whole: inside the plot and clear of its frame, apart from every other label, off
// every bar, and over its own bar. The charts are the program's own: the power monitor's (40-pixel bars,
// framed, labels up to 38 pixels wide) and the voltage wizard's finish chart (24-pixel bars, no frame,
// labels 23 to 27 pixels wide, so neighbours cannot share a row).
TEST(ChartMath, EveryValueLabelReadsWhole)
{
    struct Case {
        const char* chart;
        int plotWidth, plotHeight, barWidth, labelWidth, labelHeight;
        bool frame, names;
        std::vector<double> values;  // the scale maximum is 100
    };
    const Case cases[] = {
        {"usage at the maximum", 135, 108, 40, 33, 12, true, false, {50.0, 100.0}},
        {"usage, both full", 135, 108, 40, 33, 12, true, false, {100.0, 100.0}},
        {"usage, both empty", 135, 108, 40, 33, 12, true, false, {0.0, 0.0}},
        {"temperature in Fahrenheit", 135, 108, 40, 38, 12, true, true, {100.0}},
        {"a bar above the scale maximum", 135, 108, 40, 33, 12, true, true, {130.0}},
        {"finish chart, equal temperatures", 448, 82, 24, 27, 10, false, true,
         std::vector<double>(14, 100.0)},
        {"finish chart, rising", 448, 82, 24, 27, 10, false, true,
         {70.0, 68.0, 72.0, 71.0, 74.0, 73.0, 77.0, 75.0, 80.0, 79.0, 90.0, 88.0, 100.0, 97.0}},
        {"finish chart, one entry", 112, 82, 24, 27, 10, false, true, {100.0, 40.0}},
        {"finish chart, labels five pixels narrower than a slot", 448, 82, 24, 23, 10, false, true,
         std::vector<double>(14, 100.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart);
        chart::BarLayout layout;
        layout.plotWidth = c.plotWidth;
        layout.h2 = c.plotHeight - 2;
        layout.barWidth = c.barWidth;
        layout.barCount = c.values.size();
        layout.showNames = c.names;
        const chart::ValueLabelRows rows = chart::LayOutValueLabels(c.labelHeight, c.labelWidth, layout.barWidth,
                                                                    layout.gap, c.values.size(), c.frame);
        layout.valueReserve = rows.reserve;
        const double left = chart::LeftOffset(layout.plotWidth, static_cast<int>(c.values.size()) * (c.barWidth + 4));
        const int edge = c.frame ? 1 : 0;
        std::vector<PixelBox> bars, labels;
        for (size_t i = 0; i < c.values.size(); ++i) {
            const chart::BarRect bar = chart::PlaceBar(i, c.values[i], 100.0, left, layout);
            bars.push_back({bar.x, bar.top, bar.x + c.barWidth, bar.top + bar.height});
            labels.push_back(chart::PlaceValueLabel(bar, c.labelWidth, c.labelHeight, i, rows, layout, c.frame));
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            const PixelBox& label = labels[i];
            EXPECT_EQ(label.Width(), c.labelWidth) << i;
            EXPECT_EQ(label.Height(), c.labelHeight) << i;
            EXPECT_GE(label.top, edge + chart::kLabelSpacing) << i << ": clear of the plot's top edge";
            EXPECT_GE(label.left, edge) << i;
            EXPECT_LE(label.right, c.plotWidth - edge) << i;
            EXPECT_LT(label.left, bars[i].right) << i << ": over its own bar";
            EXPECT_GT(label.right, bars[i].left) << i;
            for (size_t j = 0; j < labels.size(); ++j) {
                if (j != i) {
                    EXPECT_TRUE(Apart(label, labels[j], chart::kLabelGap, chart::kLabelSpacing)) << i << " and " << j;
                }
                if (bars[j].bottom > bars[j].top && c.values[j] <= 100.0) {
                    EXPECT_TRUE(Apart(label, bars[j], 0, 0)) << "label " << i << " over bar " << j;
                }
            }
        }
    }
}

TEST(ChartMath, LabelsThatFitTheirSlotsShareOneRowAndKeepTheRoomTheyNeed)
{
    // 44-pixel slots: a 33-pixel label fits with room to spare, and the bars keep the ten pixels above
    // them that a small label needs; a taller label takes what it needs under a frame.
    EXPECT_EQ(1, chart::LayOutValueLabels(8, 33, 40, 4, 2, false).rows);
    EXPECT_EQ(10, chart::LayOutValueLabels(7, 33, 40, 4, 2, false).reserve);
    EXPECT_EQ(1 + chart::kLabelSpacing + 12, chart::LayOutValueLabels(12, 33, 40, 4, 2, true).reserve);
    EXPECT_EQ(1, chart::LayOutValueLabels(12, 42, 40, 4, 1, true).rows) << "a single bar has no neighbour";
    // 28-pixel slots: two rows, also for the finish chart's 23-pixel labels, which one row would leave five
    // pixels apart (grid lines between them).
    EXPECT_EQ(2, chart::LayOutValueLabels(10, 23, 24, 4, 14, false).rows);
    const chart::ValueLabelRows two = chart::LayOutValueLabels(10, 27, 24, 4, 14, false);
    EXPECT_EQ(2, two.rows);
    EXPECT_EQ(chart::kLabelSpacing + 10 + chart::kLabelSpacing + 10, two.reserve);
}
