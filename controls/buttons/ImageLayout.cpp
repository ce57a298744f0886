#include "controls/buttons/ImageLayout.h"

namespace imagebtn {

namespace {

constexpr uint32_t kDtCenter = 0x1;
constexpr uint32_t kDtRight = 0x2;
constexpr uint32_t kDtVCenter = 0x4;
constexpr uint32_t kDtBottom = 0x8;

// One axis of the text rectangle (left and right, or top and bottom) and its alignment flags: centred,
// or at the far side (right, bottom), else at the near side.
struct Axis {
    int nearEdge, farEdge;
    uint32_t centre, farSide;
};

// The image alone on this axis, aligned like the text.
int Align(const Axis& a, uint32_t flags, int size)
{
    if (flags & a.centre)
        return a.nearEdge + (a.farEdge - a.nearEdge - size) / 2;
    if (flags & a.farSide)
        return a.farEdge - size;
    return a.nearEdge;
}

// The image before the text (left of it, above it): the image and the text are aligned together, and the
// text then starts past the image, aligned to the near side.
int ImageBeforeText(Axis& a, uint32_t flags, uint32_t* textFlags, int size, int textSize, int gap)
{
    const int total = gap + textSize + size;
    int at = a.nearEdge;
    if (flags & a.centre)
        at = a.nearEdge + (a.farEdge - total - a.nearEdge) / 2;
    else if (flags & a.farSide)
        at = a.farEdge - total;
    a.nearEdge = at + size + gap;
    *textFlags &= ~(a.centre | a.farSide);
    return at;
}

// The image after the text (right of it, below it): the text ends before the image, aligned to the far
// side.
int ImageAfterText(Axis& a, uint32_t flags, uint32_t* textFlags, int size, int textSize, int gap)
{
    const int total = gap + textSize + size;
    int at = a.nearEdge + textSize + gap;
    if (flags & a.centre)
        at = a.farEdge - (a.farEdge - total - a.nearEdge) / 2 - size;
    else if (flags & a.farSide)
        at = a.farEdge - size;
    a.farEdge = at - gap;
    *textFlags = (*textFlags & ~a.centre) | a.farSide;
    return at;
}

}  // namespace

Layout PlaceImage(const LayoutInput& in)
{
    Layout out;
    out.text = in.text;
    out.textFlags = in.textFlags;
    Axis across{in.text.left, in.text.right, kDtCenter, kDtRight};
    Axis down{in.text.top, in.text.bottom, kDtVCenter, kDtBottom};
    const uint32_t flags = in.textFlags;
    const int w = in.imageWidth;
    const int h = in.imageHeight;

    if (in.textWidth == 0) {
        out.x = Align(across, flags, w);
        out.y = Align(down, flags, h);
        return out;
    }
    switch (in.position) {
    case kImageLeft:
        out.x = ImageBeforeText(across, flags, &out.textFlags, w, in.textWidth, in.gapH);
        out.y = Align(down, flags, h);
        break;
    case kImageRight:
        out.x = ImageAfterText(across, flags, &out.textFlags, w, in.textWidth, in.gapH);
        out.y = Align(down, flags, h);
        break;
    case kImageAbove:
        out.y = ImageBeforeText(down, flags, &out.textFlags, h, in.textHeight, in.gapV);
        out.x = Align(across, flags, w);
        break;
    case kImageBelow:
        out.y = ImageAfterText(down, flags, &out.textFlags, h, in.textHeight, in.gapV);
        out.x = Align(across, flags, w);
        break;
    default:
        return out;  // the image at (0, 0)
    }
    out.text = {across.nearEdge, down.nearEdge, across.farEdge, down.farEdge};
    return out;
}

}  // namespace imagebtn
