/*
 * Checks the shadow blending on small images of four bytes per pixel, whose results can be worked
 * out by hand. Apply takes a silhouette and a background of equal size and rewrites the background
 * in place, scaling its colours by the kernel-weighted silhouette around each pixel. Uniform
 * silhouettes pin down the scale and the written area, and a single black pixel shows the kernel's
 * reach.
 */
#include "controls/bitmaps/ShadowKernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pixels {
    // bytes is sized from width and height, so it must stay declared after them.
    Pixels(int cx, int cy, uint8_t fill) : width(cx + 8), height(cy + 8), bytes(static_cast<size_t>(width * height * 4), fill) {}
    uint8_t* At(int row, int col) { return &bytes[static_cast<size_t>((row * width + col) * 4)]; }
    size_t Stride() const { return static_cast<size_t>(width * 4); }
    int width, height;
    std::vector<uint8_t> bytes;
};

}  // namespace

TEST(ShadowKernel, KernelSumsToEighty)
{
    int sum = 0;
    for (const auto& row : shadow::kKernel)
        for (int v : row)
            sum += v;
    EXPECT_EQ(sum, 80);
}

TEST(ShadowKernel, WhiteSilhouetteLeavesTheBackgroundAndGreyHalvesIt)
{
    const int cx = 6, cy = 5;
    Pixels white(cx, cy, 255), background(cx, cy, 200);
    shadow::Apply(white.bytes.data(), background.bytes.data(), cx, cy, white.Stride());
    EXPECT_EQ(background.At(5, 5)[0], 200);
    EXPECT_EQ(background.At(5, 5)[3], 0) << "the fourth byte is cleared";

    Pixels grey(cx, cy, 128), under(cx, cy, 200);
    shadow::Apply(grey.bytes.data(), under.bytes.data(), cx, cy, grey.Stride());
    // The image is 14 by 13, so rows 2 to 10 and columns 2 to 11 are all but the border; 200 * 128
    // / 255 truncates to 100.
    for (int row = 2; row <= cy + 5; ++row)
        for (int col = 2; col <= cx + 5; ++col)
            ASSERT_EQ(under.At(row, col)[1], 200 * 128 / 255) << row << "," << col;
    EXPECT_EQ(under.At(0, 0)[0], 200) << "the 2-pixel border is not written";
    EXPECT_EQ(under.At(cy + 6, cx + 6)[0], 200);
}

TEST(ShadowKernel, OneGreyPixelDarkensOnlyItsNeighbourhood)
{
    const int cx = 8, cy = 8;
    Pixels silhouette(cx, cy, 255), background(cx, cy, 255);
    for (int c = 0; c < 4; ++c)
        silhouette.At(8, 8)[c] = 0;
    shadow::Apply(silhouette.bytes.data(), background.bytes.data(), cx, cy, silhouette.Stride());
    // At the pixel itself the kernel's centre (8 of 80) is dark: u = 255 * 72 / 80.
    EXPECT_EQ(background.At(8, 8)[2], 255 * (255 * 72 / 80) / 255);
    EXPECT_LT(background.At(8, 10)[0], 255) << "two pixels away still darkened";
    EXPECT_EQ(background.At(8, 11)[0], 255) << "three pixels away untouched";
    EXPECT_EQ(background.At(5, 8)[0], 255);
}
