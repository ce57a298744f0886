/*
 * Computes where a button's image goes and which rectangle and alignment flags remain for its
 * text, without drawing anything. PlaceImage treats image, gap and text as one block, aligns that
 * block by the text flags, then cuts the image and gap off the text rectangle. The text flags are
 * rewritten so that the text stays against the image when it is drawn.
 */
#include "controls/ImageLayout.h"

namespace imagebtn {

namespace {

// These equal the Win32 DT_ values of the same names, so the flags can be passed to DrawText.
constexpr uint32_t kDtCenter = 0x1;
constexpr uint32_t kDtRight = 0x2;
constexpr uint32_t kDtVCenter = 0x4;
constexpr uint32_t kDtBottom = 0x8;

// Centring wins when both flags are set. An image wider than the rectangle overhangs both sides:
// width 16 in 0..10 gives -3.
int AlignX(const Rect& r, uint32_t flags, int w)
{
    if (flags & kDtCenter)
        return r.left + (r.right - r.left - w) / 2;
    if (flags & kDtRight)
        return r.right - w;
    return r.left;
}

int AlignY(const Rect& r, uint32_t flags, int h)
{
    if (flags & kDtVCenter)
        return r.top + (r.bottom - r.top - h) / 2;
    if (flags & kDtBottom)
        return r.bottom - h;
    return r.top;
}

}  // namespace

Layout PlaceImage(const LayoutInput& in)
{
    Layout out;
    out.text = in.text;
    out.textFlags = in.textFlags;
    Rect& t = out.text;
    const uint32_t flags = in.textFlags;
    const int w = in.imageWidth;
    const int h = in.imageHeight;

    // Without text the image is aligned alone: gaps and position are ignored, and the text
    // rectangle is returned unchanged.
    if (in.textWidth == 0) {
        out.x = AlignX(t, flags, w);
        out.y = AlignY(t, flags, h);
        return out;
    }
    const int totalH = in.gapH + in.textWidth + w;
    const int totalV = in.gapV + in.textHeight + h;
    switch (in.position) {
    case kImageLeft:
        // For a rectangle 0..100, text 40, image 16 and gap 4, the block is 60 wide: the image
        // starts at 20 and the text at 40.
        if (flags & kDtCenter)
            out.x = t.left + (t.right - totalH - t.left) / 2;
        else if (flags & kDtRight)
            out.x = t.right - totalH;
        else
            out.x = t.left;
        t.left = out.x + w + in.gapH;
        // The text must now start at the rectangle's left edge; centring it again in what is left
        // would pull it away from the image.
        out.textFlags &= ~(kDtCenter | kDtRight);
        out.y = AlignY(t, flags, h);
        break;
    case kImageRight:
        // The mirror case: with the same numbers the image starts at 64 and the text ends at 60,
        // right-aligned so that it touches the gap.
        if (flags & kDtCenter)
            out.x = t.right - (t.right - totalH - t.left) / 2 - w;
        else if (flags & kDtRight)
            out.x = t.right - w;
        else
            out.x = t.left + in.textWidth + in.gapH;
        t.right = out.x - in.gapH;
        out.textFlags = (out.textFlags & ~kDtCenter) | kDtRight;
        out.y = AlignY(t, flags, h);
        break;
    case kImageAbove:
        if (flags & kDtVCenter)
            out.y = t.top + (t.bottom - totalV - t.top) / 2;
        else if (flags & kDtBottom)
            out.y = t.bottom - totalV;
        else
            out.y = t.top;
        t.top = out.y + h + in.gapV;
        out.textFlags &= ~(kDtVCenter | kDtBottom);
        out.x = AlignX(t, flags, w);
        break;
    case kImageBelow:
        // For a height of 100, text 20, image 30 and gap 6, the image starts at 48 and the text
        // rectangle ends at 42.
        if (flags & kDtVCenter)
            out.y = t.bottom - (t.bottom - totalV - t.top) / 2 - h;
        else if (flags & kDtBottom)
            out.y = t.bottom - h;
        else
            out.y = t.top + in.textHeight + in.gapV;
        t.bottom = out.y - in.gapV;
        out.textFlags = (out.textFlags & ~kDtVCenter) | kDtBottom;
        out.x = AlignX(t, flags, w);
        break;
    default:
        out.x = 0;
        out.y = 0;
        break;
    }
    return out;
}

}  // namespace imagebtn
