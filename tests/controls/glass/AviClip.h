// Small uncompressed AVI clips made in memory for the animation tests: one video stream of 8-bit frames
// with a full palette (written with biClrUsed 0, so the table's size follows from the depth) or of 24-bit
// frames, each frame one colour with a square of another in its middle.
#ifndef TARNWICK_TESTS_CONTROLS_AVICLIP_H
#define TARNWICK_TESTS_CONTROLS_AVICLIP_H

#include <cstdint>
#include <vector>

namespace avi {

struct Square {
    int left, top, right, bottom;  // top-down pixel coordinates
};

struct ClipShape {
    int width = 40;
    int height = 30;
    int bitCount = 8;                      // 8 or 24
    uint32_t microsecondsPerFrame = 20000;
    uint32_t background = 0xFF00FF;        // 0xRRGGBB, the colour of the frames' first pixel
    std::vector<uint32_t> squareColours;   // 0xRRGGBB, one frame each
    Square square{10, 8, 30, 22};
};

// The whole file.
std::vector<uint8_t> MakeClip(const ClipShape& shape);

}  // namespace avi

#endif
