// The history graph's arithmetic: storing, the visible count and trimming, scaling, the grid's scroll.
#include "controls/charts/PushGraphMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using pushgraph::Samples;

TEST(PushGraphMath, StoredSampleIsClampedOffsetAndBasedOnTheMinimum)
{
    const struct {
        int value, minimum, maximum, offset, stored;
    } cases[] = {
        {50, 0, 100, 0, 50},
        {150, 0, 100, 0, 100},    // above the maximum: the top edge
        {-20, 0, 100, 0, 0},      // below the minimum: the bottom edge
        {30, 20, 60, 0, 10},      // based on the minimum
        {10, 20, 60, 0, 0},
        {99, 20, 60, 0, 40},
        {50, 0, 100, 5, 55},      // the value offset is added after the clamp
        {INT_MAX, 0, 100, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pushgraph::StoredSample(c.value, c.minimum, c.maximum, c.offset), c.stored)
            << c.value << " in " << c.minimum << ".." << c.maximum;
}

TEST(PushGraphMath, VisibleCountAndTheSamplesADrawingKeeps)
{
    const struct {
        int width, spacing, visible;
    } cases[] = {
        {300, 3, 102},  // a 300-pixel plot at spacing 3 shows 102 positions and keeps 101 samples
        {301, 3, 103},  // not a multiple: one more
        {300, 2, 152},
        {0, 3, 2},
        {-10, 3, 1},  // never below one
        {10, 0, 12},  // a spacing of 0 counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(pushgraph::VisibleCount(c.width, c.spacing), c.visible) << c.width << "/" << c.spacing;

    Samples line;
    for (int i = 0; i < 500; ++i)
        line.push_back(i);
    std::vector<Samples*> lines{&line};
    EXPECT_EQ(pushgraph::PrepareLines(lines, 0, 102), 500u);
    ASSERT_EQ(line.size(), 101u);
    EXPECT_EQ(line.front(), 399) << "the oldest samples go";
    EXPECT_EQ(line.back(), 499);
}

TEST(PushGraphMath, PushingKeepsAtMostTheVisibleCountWhetherOrNotTheGraphIsDrawn)
{
    // The limit between drawings: the known visible count, else the count for the client width, else a
    // fixed bound before the graph has a width.
    EXPECT_EQ(pushgraph::PushLimit(102, 600, 3), 102u);
    EXPECT_EQ(pushgraph::PushLimit(-1, 300, 3), 102u);
    EXPECT_EQ(pushgraph::PushLimit(-1, -1, 3), pushgraph::kUnsizedSampleLimit);

    Samples line;
    for (int i = 0; i < 100000; ++i)
        pushgraph::Append(line, i, 102);
    ASSERT_EQ(line.size(), 102u);
    EXPECT_EQ(line.front(), 100000 - 102);
    EXPECT_EQ(line.back(), 99999);
    // Drawing then keeps one fewer, so the next push is seen as a full graph again.
    std::vector<Samples*> lines{&line};
    pushgraph::PrepareLines(lines, 0, 102);
    EXPECT_EQ(line.size(), 101u);
}

TEST(PushGraphMath, ALineAddedLaterStartsAtTheMinimumFieldAndIsPaddedWithItsLastSample)
{
    Samples first{10, 20, 30, 40};
    Samples later;         // added after the others got their samples
    Samples shorter{7, 8};  // pushed into less often
    std::vector<Samples*> lines{&first, &later, &shorter};
    EXPECT_EQ(pushgraph::PrepareLines(lines, 5, 102), 4u);
    EXPECT_EQ(later, (Samples{5, 5, 5, 5}));
    EXPECT_EQ(shorter, (Samples{7, 8, 8, 8}));
    EXPECT_EQ(first, (Samples{10, 20, 30, 40}));

    Samples a, b;
    std::vector<Samples*> empty{&a, &b};
    EXPECT_EQ(pushgraph::PrepareLines(empty, 0, 102), 0u) << "nothing pushed: nothing drawn";
    EXPECT_TRUE(a.empty());
}

TEST(PushGraphMath, ScaleTopBottomAndAFlatRange)
{
    const struct {
        int sample, height, maximum, minimum, y;
    } cases[] = {
        {100, 120, 100, 0, 0},    // the maximum at the top edge
        {0, 120, 100, 0, 120},    // the minimum at the bottom edge
        {50, 120, 100, 0, 60},
        {33, 120, 100, 0, 81},    // 120 - 3960 / 100 = 120 - 39 (truncated)
        {10, 80, 60, 20, 60},     // stored samples are based on the minimum: 80 - 800 / 40
        {5, 120, 40, 40, 120},    // maximum = minimum: drawn at the bottom, no division
        {0, 120, 0, 0, 120},
        {3000, 500, 3000, 0, 0},  // no overflow on large ranges
    };
    for (const auto& c : cases)
        EXPECT_EQ(pushgraph::SampleY(c.sample, c.height, c.maximum, c.minimum), c.y)
            << c.sample << " in " << c.minimum << ".." << c.maximum;
}

TEST(PushGraphMath, GridMovesLeftByTheSpacingForEverySampleOfAFullGraph)
{
    const struct {
        int offset, spacing, step;
        size_t n;
        int visible, next;
    } cases[] = {
        {0, 3, 15, 102, 102, -3},    // one sample beyond what stays after a drawing
        {-12, 3, 15, 102, 102, 0},   // wraps into (-15, 0]
        {-9, 3, 15, 102, 102, -12},
        {-6, 3, 15, 50, 102, -6},    // not full yet: stays
        {0, 3, 15, 101, 102, 0},     // what a drawing leaves: stays
        {0, 3, 15, 2, -1, -12},      // -1: not computed yet; moves by (n + 2) * spacing
        {0, 3, 0, 102, 102, 0},      // a grid step of 0 counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(pushgraph::NextGridOffset(c.offset, c.spacing, c.step, c.n, c.visible), c.next)
            << c.offset << " n=" << c.n << " visible=" << c.visible;
    // Repeated pushes into a full graph walk the grid left by 3 each time.
    int offset = 0;
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        offset = pushgraph::NextGridOffset(offset, 3, 15, 102, 102);
        seen.push_back(offset);
    }
    EXPECT_EQ(seen, (std::vector<int>{-3, -6, -9, -12, 0, -3}));
}

TEST(PushGraphMath, GridLinesScrollWithTheOffsetAndStayInsideThePlot)
{
    EXPECT_EQ(pushgraph::VerticalGridLines(0, 50, 0, 15), (std::vector<int>{0, 15, 30, 45}));
    EXPECT_EQ(pushgraph::VerticalGridLines(0, 50, -6, 15), (std::vector<int>{9, 24, 39}));
    EXPECT_EQ(pushgraph::VerticalGridLines(40, 80, -6, 15), (std::vector<int>{49, 64, 79}));
    EXPECT_EQ(pushgraph::HorizontalGridLines(40, 15), (std::vector<int>{39, 24, 9}));
    EXPECT_TRUE(pushgraph::HorizontalGridLines(0, 15).empty());
}

TEST(PushGraphMath, BarEdgesAreLighterAndDarkerButZeroChannelsStay)
{
    const unsigned green = 0x00FF00;
    EXPECT_EQ(pushgraph::LighterEdge(green), 0x00FF00u);
    EXPECT_EQ(pushgraph::DarkerEdge(green), 0x00D700u);
    const unsigned mixed = 0x10800A;  // blue 0x10, green 0x80, red 0x0A
    EXPECT_EQ(pushgraph::LighterEdge(mixed), 0x38A832u);
    EXPECT_EQ(pushgraph::DarkerEdge(mixed), 0x005800u);
}
