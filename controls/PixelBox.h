// A rectangle in pixels for the library's pure layout code, which builds without windows.h: left and top
// inside, right and bottom just outside, as a Win32 RECT.
#ifndef TARNWICK_CONTROLS_PIXELBOX_H
#define TARNWICK_CONTROLS_PIXELBOX_H

struct PixelBox {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PixelBox& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

#endif
