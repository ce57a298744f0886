// Where an image button puts its image and its text: the image beside (left or right of), above or below
// the text, or alone, aligned by the button's text flags. Pure code; flags are the DT_* values.
#ifndef TARNWICK_CONTROLS_IMAGELAYOUT_H
#define TARNWICK_CONTROLS_IMAGELAYOUT_H

#include <cstdint>

#include "controls/PixelBox.h"

namespace imagebtn {

// The image's place relative to the text (the values of BS_LEFT, BS_RIGHT, BS_TOP and BS_BOTTOM).
constexpr int kImageLeft = 256;
constexpr int kImageRight = 512;
constexpr int kImageAbove = 1024;
constexpr int kImageBelow = 2048;

using Rect = PixelBox;

struct Layout {
    int x = 0, y = 0;        // the image's top-left corner
    Rect text{};             // where the text goes
    uint32_t textFlags = 0;  // how it is aligned there
};

struct LayoutInput {
    Rect text;              // the button's text rectangle
    uint32_t textFlags;     // DT_* alignment of the button's style
    int position;           // kImageLeft .. kImageBelow
    int imageWidth, imageHeight;
    int textWidth, textHeight;  // the measured text, (0, 0) without text
    int gapH, gapV;         // between image and text
};

// The image (imageWidth ≥ 1) and the text beside it. Without text the image is aligned in the text
// rectangle alone; an unknown position puts the image at (0, 0).
Layout PlaceImage(const LayoutInput& in);

}  // namespace imagebtn

#endif
