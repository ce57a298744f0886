#include "controls/labels/LabelLayout.h"

#include <gtest/gtest.h>

TEST(LabelLayout, IconAloneIsCentredInTheWholeLabel)
{
    label::Box area{0, 0, 40, 30};
    label::Box column = label::TakeIconColumn(area, 16, false);
    EXPECT_EQ(column, (label::Box{0, 0, 40, 30}));
    int x = 0, y = 0;
    label::CenterIcon(column, 16, 16, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 7);
}

TEST(LabelLayout, IconWithTextTakesALeftColumn)
{
    label::Box area{2, 0, 100, 21};
    label::Box column = label::TakeIconColumn(area, 16, true);
    EXPECT_EQ(column, (label::Box{2, 0, 26, 21}));
    EXPECT_EQ(area, (label::Box{26, 0, 100, 21}));
    int x = 0, y = 0;
    label::CenterIcon(column, 16, 16, &x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 2);
}

TEST(LabelLayout, AnIconIsLoadedNoLargerThanItsLabel)
{
    const struct {
        label::Box client;
        int side;
    } cases[] = {
        {{0, 0, 33, 36}, 32},  // a label that holds the icon: its own size, not blown up
        {{0, 0, 32, 32}, 32},
        {{0, 0, 24, 26}, 24},  // 16 × 16 dialog units: the narrower side
        {{0, 0, 30, 20}, 20},
        {{4, 4, 28, 40}, 24},  // a client area that does not start at 0
        {{0, 0, 0, 0}, 1},     // a label not laid out yet
        {{0, 0, -3, 10}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.side, label::WholeIconSide(c.client, 32)) << c.client.Width() << " x " << c.client.Height();
}

TEST(LabelLayout, TextPlacementByStyle)
{
    const label::Box area{4, 4, 96, 36};      // a 100 × 40 label with a text margin of 4
    const label::Box measured{4, 4, 44, 17};  // DT_CALCRECT keeps the left and top
    const struct {
        uint32_t style;
        label::Box placed;
    } cases[] = {
        {0x0, {4, 4, 44, 17}},
        {label::kSsCenter, {30, 4, 70, 17}},
        {label::kSsRight, {54, 4, 94, 17}},  // ends 2 pixels inside the margin
        {label::kSsCenterImage, {4, 13, 44, 26}},
        {label::kSsRight | label::kSsCenterImage, {54, 13, 94, 26}},
        {0x3 /* SS_ICON has both low bits: neither centred nor right */, {4, 4, 44, 17}},
    };
    for (const auto& c : cases) {
        label::Box placed = label::PlaceText(area, measured, c.style);
        EXPECT_EQ(placed, c.placed) << std::hex << c.style;
    }
}

TEST(LabelLayout, TextFormatFollowsTheStyle)
{
    EXPECT_EQ(label::TextFormat(0), label::kDtExpandTabs | label::kDtWordBreak);
    EXPECT_EQ(label::TextFormat(label::kSsLeftNoWordWrap), label::kDtExpandTabs);
    EXPECT_EQ(label::TextFormat(label::kSsNoPrefix | label::kSsCenter),
              label::kDtExpandTabs | label::kDtNoPrefix | label::kDtWordBreak);
}
