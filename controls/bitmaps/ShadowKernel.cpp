/*
 * Blurs the grey silhouette with a weighted 5 × 5 window and darkens the background by the result,
 * pixel by pixel.
 */
#include "controls/bitmaps/ShadowKernel.h"

namespace shadow {

const int kKernel[5][5] = {
    {1, 2, 3, 2, 1},
    {2, 4, 6, 4, 2},
    {3, 6, 8, 6, 3},
    {2, 4, 6, 4, 2},
    {1, 2, 3, 2, 1},
};

void Apply(const uint8_t* silhouette, uint8_t* background, int cx, int cy, size_t strideBytes)
{
    if (cx <= 0 || cy <= 0)
        return;
    for (int i = 0; i <= cy + 3; ++i) {
        for (int j = 0; j <= cx + 3; ++j) {
            int sum = 0;
            // With i at most cy + 3, the row index runs from 0 to cy + 7, exactly the buffer's
            // height; columns likewise.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    sum += kKernel[dy + 2][dx + 2] *
                           silhouette[static_cast<size_t>(i + 2 + dy) * strideBytes + static_cast<size_t>(j + 2 + dx) * 4];
            // All white gives 255 and keeps the background; all 128 gives 128, turning a byte of
            // 200 into 100.
            int u = sum / 80;
            if (u > 255)
                u = 255;
            uint8_t* pixel = background + static_cast<size_t>(i + 2) * strideBytes + static_cast<size_t>(j + 2) * 4;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(pixel[c] * u / 255);
            pixel[3] = 0;
        }
    }
}

}  // namespace shadow
