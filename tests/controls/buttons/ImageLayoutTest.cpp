// Where an image button puts its image and text.
#include "controls/buttons/ImageLayout.h"

#include <gtest/gtest.h>

using namespace imagebtn;

namespace {

// The values match the Win32 DT_ flags. Left and top are both 0, so an expected value of kVCenter
// alone also means left-aligned.
constexpr uint32_t kLeft = 0x0, kCenter = 0x1, kRight = 0x2, kTop = 0x0, kVCenter = 0x4, kBottom = 0x8;
const Rect kText{10, 20, 210, 80};  // 200 × 60

}  // namespace

// Centred, the image starts at 10 + (200 - 14) / 2 = 103 and 20 + (60 - 14) / 2 = 43; right and
// bottom give 210 - 14 = 196 and 80 - 14 = 66. With a text size of 0 x 0 the gaps of 8 and 1 add
// nothing.
TEST(ImageLayout, ImageWithoutTextIsAlignedAlone)
{
    const struct {
        uint32_t flags;
        int x, y;
    } cases[] = {
        {kLeft | kTop, 10, 20},
        {kCenter | kVCenter, 103, 43},
        {kRight | kBottom, 196, 66},
    };
    for (const auto& c : cases) {
        Layout out = PlaceImage({kText, c.flags, kImageLeft, 14, 14, 0, 0, 8, 1});
        EXPECT_EQ(out.x, c.x) << c.flags;
        EXPECT_EQ(out.y, c.y) << c.flags;
        EXPECT_EQ(out.text, kText) << "the text rectangle is not changed";
        EXPECT_EQ(out.textFlags, c.flags);
    }
}

TEST(ImageLayout, ImageBesideAboveOrBelowTheText)
{
    // A 14 × 14 image, a 100 × 16 text, gaps of 16 across and 1 down.
    const struct {
        const char* what;
        int position;
        uint32_t flags;
        // Image and text are aligned as one block. Left and centred, it is 14 + 16 + 100 = 130
        // wide, so the image starts at 10 + (200 - 130) / 2 = 45. Above and centred, it is 14 + 1
        // + 16 = 31 high, and the halved rest is truncated: 20 + 29 / 2 = 34.
        int x, y;
        // Only the edge facing the image moves: 45 + 14 + 16 = 75 for an image on the left, 161 -
        // 16 = 145 for one on the right.
        Rect text;
        // Along the axis the image takes, the text is pushed against it, since centring it again
        // in the reduced rectangle would break the block; the other axis keeps its flag.
        uint32_t textFlags;
    } cases[] = {
        // The command link: image left, text left-aligned after the gap.
        {"left, left-aligned", kImageLeft, kLeft | kVCenter, 10, 43, {40, 20, 210, 80}, kLeft | kVCenter},
        {"left, centred", kImageLeft, kCenter | kVCenter, 45, 43, {75, 20, 210, 80}, kVCenter},
        {"left, right-aligned", kImageLeft, kRight | kTop, 80, 20, {110, 20, 210, 80}, kTop},
        // Right of the text: with left alignment the image follows the text at the gap.
        {"right, left-aligned", kImageRight, kLeft | kBottom, 126, 66, {10, 20, 110, 80}, kRight | kBottom},
        {"right, centred", kImageRight, kCenter | kVCenter, 161, 43, {10, 20, 145, 80}, kRight | kVCenter},
        {"right, right-aligned", kImageRight, kRight | kVCenter, 196, 43, {10, 20, 180, 80}, kRight | kVCenter},
        {"above, centred", kImageAbove, kCenter | kVCenter, 103, 34, {10, 49, 210, 80}, kCenter},
        {"above, top", kImageAbove, kLeft | kTop, 10, 20, {10, 35, 210, 80}, kLeft},
        {"above, bottom", kImageAbove, kRight | kBottom, 196, 49, {10, 64, 210, 80}, kRight},
        {"below, centred", kImageBelow, kCenter | kVCenter, 103, 52, {10, 20, 210, 51}, kCenter | kBottom},
        {"below, top", kImageBelow, kLeft | kTop, 10, 37, {10, 20, 210, 36}, kLeft | kBottom},
        {"below, bottom", kImageBelow, kLeft | kBottom, 10, 66, {10, 20, 210, 65}, kLeft | kBottom},
        {"unknown position", 7, kCenter | kVCenter, 0, 0, kText, kCenter | kVCenter},
    };
    for (const auto& c : cases) {
        // An unknown position must leave rectangle and flags as given, with the image at 0, 0.
        Layout out = PlaceImage({kText, c.flags, c.position, 14, 14, 100, 16, 16, 1});
        EXPECT_EQ(out.x, c.x) << c.what;
        EXPECT_EQ(out.y, c.y) << c.what;
        EXPECT_EQ(out.text, c.text) << c.what;
        EXPECT_EQ(out.textFlags, c.textFlags) << c.what;
    }
}
