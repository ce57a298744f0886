/*
 * Turns Win32 style bits, theme readings and rectangles into the part numbers, states, flags,
 * colours and boxes that glass painting needs, without drawing or calling the system. Nothing is
 * remembered here: the state that lasts from call to call is the playback cursor, which the caller
 * owns and PrepareFrame updates. The longest path is the track bar's, where LayOutTrackBar takes
 * the tick room first, places the thumb band below it, and positions ticks and selection triangles
 * from that band. CheckFocusBox reads DT_RIGHT from format flags such as those CheckTextFormat
 * returns.
 */
#include "controls/glass/GlassRules.h"

namespace glass {

namespace {

// Window, static, button and track bar styles, and DrawText flags used here.
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsDisabled = 0x08000000;
constexpr uint32_t kWsExRight = 0x1000;
// The low five bits hold one type number, not separate flags, so they must be masked and compared
// as a whole: SS_BITMAP (14) shares bits with SS_CENTER, SS_RIGHT and others.
constexpr uint32_t kSsTypeMask = 0x1F;
constexpr uint32_t kSsCenter = 1, kSsRight = 2, kSsIcon = 3, kSsBlackRect = 4, kSsGrayRect = 5, kSsWhiteRect = 6,
                   kSsBlackFrame = 7, kSsGrayFrame = 8, kSsWhiteFrame = 9, kSsLeftNoWordWrap = 12, kSsBitmap = 14;
constexpr uint32_t kSsNoPrefix = 0x80;
constexpr uint32_t kSsCenterImage = 0x200;
constexpr uint32_t kSsSunken = 0x1000;
// A two-bit field as well: the word ellipsis value is the end and path values together, so testing
// single bits would mistake it for either.
constexpr uint32_t kSsEllipsisMask = 0xC000;
constexpr uint32_t kSsEndEllipsis = 0x4000, kSsPathEllipsis = 0x8000, kSsWordEllipsis = 0xC000;
constexpr uint32_t kBsTypeMask = 0xF;
constexpr uint32_t kBsDefPushButton = 0x1;
constexpr uint32_t kBsLeftText = 0x20;
constexpr uint32_t kBsLeft = 0x100, kBsRight = 0x200, kBsTop = 0x400, kBsBottom = 0x800;
constexpr uint32_t kBsMultiLine = 0x2000;
constexpr uint32_t kTbsAutoTicks = 0x1, kTbsVert = 0x2, kTbsTop = 0x4, kTbsBoth = 0x8, kTbsNoTicks = 0x10,
                   kTbsEnableSelRange = 0x20;
constexpr uint32_t kDtCenter = 0x1, kDtRight = 0x2, kDtVCenter = 0x4, kDtBottom = 0x8, kDtWordBreak = 0x10,
                   kDtSingleLine = 0x20, kDtNoPrefix = 0x800;
constexpr uint32_t kDtPathEllipsis = 0x4000, kDtEndEllipsis = 0x8000, kDtModifyString = 0x10000,
                   kDtWordEllipsis = 0x40000;

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kOpaqueGrey = 0xFF808080;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// Builds the value byte by byte in little-endian order, so the pointer needs no alignment. The
// caller must have checked that four bytes are there.
uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Takes the channels in the order a DIB stores them and packs them as a COLORREF: blue 0x10, green
// 0x20, red 0x30 give 0x102030.
uint32_t ColorrefOf(uint8_t blue, uint8_t green, uint8_t red)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

}  // namespace

// Applying it twice gives the original box back, so the same function serves before and after a
// vertical layout.
Box Transposed(const Box& box)
{
    return Box{box.top, box.left, box.bottom, box.right};
}

// The theme value counts only when both flags are true; it is then used as it stands, even when it
// is 0.
int GlassGlowSize(bool themeOpened, bool valueRead, int themeValue)
{
    return themeOpened && valueRead ? themeValue : kDefaultGlowSize;
}

// Swaps red and blue and ignores the top byte of the input: 0x00112233 becomes 0xFF332211.
uint32_t OpaqueArgb(uint32_t colorref)
{
    const uint32_t red = colorref & 0xFF;
    const uint32_t green = (colorref >> 8) & 0xFF;
    const uint32_t blue = (colorref >> 16) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// A one-pixel pen also covers the end coordinate, hence the one pixel less: a box from 0 to 10
// gives width 9 and touches pixels 0 to 9. An empty box gives -1.
Outline OutlineOf(const Box& box)
{
    return Outline{box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1};
}

Outline ClientEdgeOnParent(const Box& windowOnScreen, int parentOriginX, int parentOriginY)
{
    return OutlineOf(Box{windowOnScreen.left - parentOriginX, windowOnScreen.top - parentOriginY,
                         windowOnScreen.right - parentOriginX, windowOnScreen.bottom - parentOriginY});
}

StaticDrawing StaticDrawingOf(uint32_t style)
{
    switch (style & kSsTypeMask) {
    case kSsIcon:
    case kSsBitmap:
        return StaticDrawing::Image;
    case kSsBlackRect:
    case kSsGrayRect:
    case kSsWhiteRect:
        return StaticDrawing::Fill;
    case kSsBlackFrame:
    case kSsGrayFrame:
    case kSsWhiteFrame:
        return StaticDrawing::Frame;
    default:
        return StaticDrawing::Text;
    }
}

uint32_t StaticShapeArgb(uint32_t style)
{
    switch (style & kSsTypeMask) {
    case kSsGrayRect:
    case kSsGrayFrame:
        return kOpaqueGrey;
    case kSsWhiteRect:
    case kSsWhiteFrame:
        return kOpaqueWhite;
    default:
        return kOpaqueBlack;
    }
}

// Starts from left-aligned, wrapped text, lets the type replace that, and then adds the modifiers.
// The order matters: SS_CENTERIMAGE has to come after the type switch because it removes the word
// break that the switch may have set.
uint32_t StaticTextFormat(uint32_t style, uint32_t exStyle)
{
    uint32_t format = kDtWordBreak;
    switch (style & kSsTypeMask) {
    case kSsCenter:
        format = kDtCenter | kDtWordBreak;
        break;
    case kSsRight:
        format = kDtRight | kDtWordBreak;
        break;
    case kSsLeftNoWordWrap:
        format = 0;
        break;
    default:
        break;
    }
    if (style & kSsCenterImage)
        format = (format & ~kDtWordBreak) | kDtVCenter;
    // DT_MODIFYSTRING lets DrawText write the shortened text back, so with an ellipsis style the
    // caller must pass a writable string.
    switch (style & kSsEllipsisMask) {
    case kSsEndEllipsis:
        format |= kDtModifyString | kDtEndEllipsis;
        break;
    case kSsPathEllipsis:
        format |= kDtModifyString | kDtPathEllipsis;
        break;
    case kSsWordEllipsis:
        format |= kDtModifyString | kDtWordEllipsis;
        break;
    default:
        break;
    }
    if (exStyle & kWsExRight)
        format |= kDtRight;
    if (style & kSsNoPrefix)
        format |= kDtNoPrefix;
    return format;
}

bool StaticTextBordered(uint32_t style)
{
    return (style & kWsBorder) != 0 || (style & kSsSunken) != 0;
}

ButtonDrawing ButtonDrawingOf(uint32_t style)
{
    // The type is again a number: 2, 3, 5 and 6 are the two- and three-state check boxes, 4 and 9
    // the radio buttons. Owner-drawn buttons (11) are among those that end in Generic.
    switch (style & kBsTypeMask) {
    case 7:
        return ButtonDrawing::GroupBox;
    case 0:
    case 1:
        return ButtonDrawing::PushButton;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
        return ButtonDrawing::CheckOrRadio;
    default:
        return ButtonDrawing::Generic;
    }
}

int CheckPartOf(uint32_t style)
{
    const uint32_t type = style & kBsTypeMask;
    return type == 4 || type == 9 ? kBpRadioButton : kBpCheckBox;
}

// Tests run from strongest to weakest, so a disabled control ignores the mouse. Push buttons use
// captured and the default style but not check or pressed; check boxes and radio buttons use check
// and pressed but not captured.
int GetButtonThemeState(uint32_t style, bool hot, int check, bool pressed, int part, bool captured)
{
    const bool disabled = (style & kWsDisabled) != 0;
    switch (part) {
    case kBpPushButton:
        if (disabled)
            return 4;
        // Pressed needs both the capture and the cursor over the button; dragging off while the
        // mouse is held falls through to the hot state 2.
        if (captured && hot)
            return 3;
        if (captured || hot)
            return 2;
        return (style & kBsDefPushButton) ? 5 : 1;
    case kBpRadioButton:
    case kBpCheckBox: {
        // States come in groups of four (normal, hot, pressed, disabled) for unchecked, checked
        // and mixed. A checked, disabled box is 4 + 4 = 8, a mixed hot one 8 + 2 = 10. Radio
        // buttons have no mixed group, so any other check value gives them plain state 1.
        int base;
        if (check == 0)
            base = 0;
        else if (check == 1)
            base = 4;
        else if (check == 2 && part == kBpCheckBox)
            base = 8;
        else
            return part == kBpRadioButton ? 1 : 0;
        if (disabled)
            return base + 4;
        if (pressed)
            return base + 3;
        if (hot)
            return base + 2;
        return base + 1;
    }
    case kBpGroupBox:
        return disabled ? 2 : 1;
    default:
        return 0;
    }
}

// The top and bottom are both drawn in by a full letter height, the sides by one pixel: a 100 by
// 80 client with letter height 13 gives 1, 13, 99, 67.
Box GroupBoxExclusion(const Box& client, int letterHeight)
{
    return Box{client.left + 1, client.top + letterHeight, client.right - 1, client.bottom - letterHeight};
}

Box GroupBoxFrame(const Box& client, int letterHeight)
{
    return Box{client.left, client.top + letterHeight / 2, client.right, client.bottom};
}

Box CheckGlyphBox(const Box& client, int glyphSize, uint32_t style)
{
    // The theme centres the glyph in the box it is given; moving the client box by half the space that the
    // glyph leaves puts it at the left edge (or the right edge with BS_LEFTTEXT).
    const int shift = (client.Width() - glyphSize) / 2;
    Box box = client;
    const int dx = (style & kBsLeftText) ? shift : -shift;
    box.left += dx;
    box.right += dx;
    // With both bits or neither the box keeps its full height, which leaves the vertical centring
    // to the theme.
    const uint32_t vertical = style & (kBsTop | kBsBottom);
    if (vertical == kBsTop)
        box.bottom = box.top + glyphSize;
    else if (vertical == kBsBottom)
        box.top = box.bottom - glyphSize;
    return box;
}

Box CheckTextBox(const Box& content, int glyphSize, uint32_t style)
{
    Box box = content;
    // Half a glyph is the gap between glyph and text: 13 + 6 = 19 pixels. With glyph size 0 the
    // text gets the whole content box.
    const int room = glyphSize + glyphSize / 2;
    if (style & kBsLeftText)
        box.right -= room;
    else
        box.left += room;
    return box;
}

uint32_t CheckTextFormat(uint32_t style)
{
    uint32_t format = (style & kBsMultiLine) ? kDtWordBreak : kDtSingleLine;
    // Setting both opposite bits means centred, so that pair is compared before the single bit.
    // Left and top add nothing because DT_LEFT and DT_TOP are 0.
    const uint32_t horizontal = style & (kBsLeft | kBsRight);
    if (horizontal == (kBsLeft | kBsRight))
        format |= kDtCenter;
    else if (horizontal == kBsRight)
        format |= kDtRight;
    const uint32_t vertical = style & (kBsTop | kBsBottom);
    if (vertical == (kBsTop | kBsBottom) || vertical == 0)
        format |= kDtVCenter;
    else if (vertical == kBsBottom)
        format |= kDtBottom;
    return format;
}

Box CheckFocusBox(const Box& textBox, const Box& measured, uint32_t format)
{
    Box box = measured;
    // The measured box starts at the left, so right-aligned text needs it moved with its width
    // kept: 19 to 59 in a text box ending at 100 becomes 60 to 100.
    if (format & kDtRight) {
        const int width = box.Width();
        box.right = textBox.right;
        box.left = box.right - width;
    }
    // Intersects the two boxes; when nothing is left, the result is the zero box rather than one
    // with negative extents.
    Box inside{box.left > textBox.left ? box.left : textBox.left, box.top > textBox.top ? box.top : textBox.top,
               box.right < textBox.right ? box.right : textBox.right,
               box.bottom < textBox.bottom ? box.bottom : textBox.bottom};
    if (inside.right <= inside.left || inside.bottom <= inside.top)
        return Box{0, 0, 0, 0};
    return inside;
}

TrackBarParts TrackBarPartsOf(uint32_t style)
{
    const bool vertical = (style & kTbsVert) != 0;
    TrackBarParts parts{};
    parts.channelPart = vertical ? 2 : 1;
    parts.channelState = 1;
    parts.ticPart = vertical ? 10 : 9;
    parts.ticState = 1;
    // TBS_BOTH is tested before TBS_TOP, so it wins when both are set; with neither, the thumb is
    // the one for ticks below, or to the right when vertical.
    if (style & kTbsBoth)
        parts.thumbPart = vertical ? 6 : 3;
    else if (style & kTbsTop)
        parts.thumbPart = vertical ? 7 : 5;
    else
        parts.thumbPart = vertical ? 8 : 4;
    return parts;
}

// Hot is tested before focused, so a focused thumb under the cursor shows state 2, not 4.
int TrackBarThumbState(bool disabled, bool hot, bool focused)
{
    if (disabled)
        return 5;
    if (hot)
        return 2;
    if (focused)
        return 4;
    return 1;
}

int TrackBarTickRoom(uint32_t style, int ticExtent)
{
    if (style & kTbsNoTicks)
        return 1;
    return (style & (kTbsTop | kTbsBoth)) ? ticExtent + 6 : 1;
}

// Only the sizes of the thumb rectangle are used, not its position. Out-of-range selections skip
// the proportional step, and TBS_NOTICKS ends the layout before ticks and triangles while keeping
// the selection band.
TrackBarLayout LayOutTrackBar(const TrackBarInput& in)
{
    TrackBarLayout out;
    out.tickRoom = TrackBarTickRoom(in.style, in.ticExtent);
    const int thumbWidth = in.thumb.Width();
    const int thumbHeight = in.thumb.Height();
    const int bandTop = in.client.top + out.tickRoom + 1;
    out.thumbBand = Box{in.channel.left, bandTop, in.channel.right, bandTop + thumbHeight};

    if (in.style & kTbsEnableSelRange) {
        out.hasSelection = true;
        Box band{in.channel.left, in.channel.top + 3, in.channel.right, in.channel.bottom - 2};
        // The first two comparisons imply rangeMin < rangeMax, so the span divided by below is
        // greater than zero.
        const bool inRange = in.rangeMin <= in.selStart && in.selStart < in.rangeMax && in.rangeMin < in.selEnd &&
                             in.selEnd <= in.rangeMax;
        if (inRange) {
            const int64_t width = in.channel.Width();
            const int64_t span = static_cast<int64_t>(in.rangeMax) - in.rangeMin;
            // Proportional position along the channel, in 64 bits so the product cannot overflow
            // an int. With range 0 to 100, channel left 10 and width 200, a start of 25 gives 10 +
            // 50 = 60.
            band.left = in.channel.left + static_cast<int>((in.selStart - static_cast<int64_t>(in.rangeMin)) * width / span);
            band.right = in.channel.left + static_cast<int>((in.selEnd - static_cast<int64_t>(in.rangeMin)) * width / span);
            if (in.startTicEdge != TrackBarInput::kNoEdge)
                band.left = in.startTicEdge;
            if (in.endTicEdge != TrackBarInput::kNoEdge)
                band.right = in.endTicEdge;
            // Stored before the one-pixel shift below, so the triangles stand on the unshifted
            // edges while the filled band lies one pixel further right.
            out.selStartEdge = band.left;
            out.selEndEdge = band.right;
        }
        band.left += 1;
        band.right += 1;
        out.selectionBand = band;
    }

    if (in.style & kTbsNoTicks)
        return out;
    const int length = in.ticExtent + 2;
    // The end ticks mark the thumb's centre at both ends of its travel: channel 10 to 110 and
    // thumb width 11 give 15 and 15 + 100 - 11 = 104.
    const int firstX = in.channel.left + thumbWidth / 2;
    const int lastX = firstX + in.channel.Width() - thumbWidth;
    const bool both = (in.style & kTbsBoth) != 0;
    const bool top = both || (in.style & kTbsTop) != 0;
    const bool bottom = both || !(in.style & kTbsTop);
    for (int side = 0; side < 2; ++side) {
        const bool topSide = side == 0;
        if ((topSide && !top) || (!topSide && !bottom))
            continue;
        // Top ticks end where the thumb band starts; bottom ticks begin one pixel below it. With
        // client top 0, tick extent 4, thumb height 21 and TBS_BOTH, the band is 11 to 32, the top
        // ticks 5 to 11 and the bottom ticks 33 to 39.
        const int tickBottom = topSide ? bandTop : bandTop + thumbHeight + in.ticExtent + 3;
        const int tickTop = tickBottom - length;
        out.ticks.push_back(Box{firstX, tickTop, firstX + 2, tickBottom});
        out.ticks.push_back(Box{lastX, tickTop, lastX + 2, tickBottom});
        if (in.style & kTbsAutoTicks) {
            // Interior ticks are one pixel shorter at their outer end.
            for (int x : in.interiorTicks)
                out.ticks.push_back(topSide ? Box{x, tickTop + 1, x + 2, tickBottom} : Box{x, tickTop, x + 2, tickBottom - 1});
        }
        if (out.hasSelection) {
            // The two end ticks pushed above guarantee that back() exists. The last box pushed
            // sets the height, so on the bottom side an interior tick, being shorter, raises the
            // triangles by one pixel.
            const int q = out.ticks.back().bottom;
            const int corner = topSide ? q - 4 : q - 2;
            const int other = topSide ? q - 2 : q - 4;
            const int edges[2] = {out.selStartEdge, out.selEndEdge};
            // The flat side runs outward, left from the start edge and right from the end edge,
            // and the point faces the thumb. On the top side with q = 11 and x = 60 the corners
            // are (60, 9), (60, 7) and (58, 7).
            const int directions[2] = {-2, 2};
            for (int i = 0; i < 2; ++i) {
                const int x = edges[i];
                const int tip = x + directions[i];
                out.triangles.push_back(Line{x, q - 2, x, q - 4});
                out.triangles.push_back(Line{x, corner, tip, corner});
                out.triangles.push_back(Line{tip, corner, x, other});
            }
        }
    }
    return out;
}

// Call it before drawing; the caller advances currentFrame itself afterwards. With frames 0 to 2
// of a 3-frame clip and repeatCount 0, frame 3 ends the pass, passes becomes 1 and the result is
// false. A repeatCount of 0xFFFFFFFF can never be exceeded, so it plays without end.
bool PrepareFrame(PlaybackCursor* cursor)
{
    // The frame count is checked as well as toFrame, so a toFrame beyond the clip, such as
    // 0xFFFFFFFF, still ends the pass at the clip's last frame.
    if (cursor->currentFrame == cursor->frameCount || cursor->currentFrame > cursor->toFrame) {
        ++cursor->passes;
        cursor->currentFrame = cursor->fromFrame;
    }
    if (cursor->passes > cursor->repeatCount) {
        cursor->currentFrame = cursor->fromFrame;
        cursor->passes = 0;
        return false;
    }
    return true;
}

int32_t FrameIntervalOf(int64_t length, int64_t endTimeMs)
{
    if (length <= 0 || endTimeMs < 0)
        return 0;
    // 75 samples ending at 3000 ms give 40. The division rounds down, so a clip with more samples
    // than milliseconds gives 0, which FramePaceMs treats as an unknown rate.
    const int64_t interval = endTimeMs / length;
    return interval > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(interval);
}

uint32_t FramePaceMs(int32_t frameInterval)
{
    // Must come before the cast to unsigned, which would turn a negative interval into a huge
    // wait. Results: 0 gives 100, 5 gives 10, 40 stays 40.
    if (frameInterval <= 0)
        return kUnknownRateFramePaceMs;
    return static_cast<uint32_t>(frameInterval) < kMinimumFramePaceMs ? kMinimumFramePaceMs
                                                                      : static_cast<uint32_t>(frameInterval);
}

int FrameOffset(int clientExtent, int frameExtent, bool centered)
{
    // Negative when the frame is larger than the control, which crops it on both sides: (100 -
    // 120) / 2 = -10.
    return centered ? (clientExtent - frameExtent) / 2 : 0;
}

bool TransparentColorOfFrame(const uint8_t* dib, size_t size, uint32_t* colorref)
{
    constexpr size_t kInfoHeaderSize = 40;
    constexpr uint32_t kBiRgb = 0;
    // The 40 bytes checked here cover the header fields read below, the last of which ends at
    // offset 36.
    if (dib == nullptr || colorref == nullptr || size < kInfoHeaderSize)
        return false;
    const uint32_t headerSize = Read32(dib);
    const uint16_t bitCount = Read16(dib + 14);
    const uint32_t compression = Read32(dib + 16);
    const uint32_t colorsUsed = Read32(dib + 32);
    if (headerSize < kInfoHeaderSize || headerSize > size || compression != kBiRgb)
        return false;
    // The colour table holds biClrUsed entries; 0 means the full table of the depth (2^bits up to 8 bits).
    uint64_t tableEntries = colorsUsed;
    if (tableEntries == 0 && bitCount >= 1 && bitCount <= 8)
        tableEntries = 1ull << bitCount;
    // Computed in 64 bits, so a huge biClrUsed cannot wrap round and pass the size checks. An
    // 8-bit frame with a 40-byte header and a full table has its pixels at 40 + 256 * 4 = 1064.
    const uint64_t pixels = headerSize + tableEntries * 4;
    if (bitCount >= 1 && bitCount <= 8) {
        if (pixels >= size)
            return false;
        const uint8_t index = dib[pixels];
        // An index inside the table also keeps the entry read below inside the buffer, since the
        // table ends where the pixels start.
        if (index >= tableEntries)
            return false;
        const uint8_t* entry = dib + headerSize + static_cast<size_t>(index) * 4;
        *colorref = ColorrefOf(entry[0], entry[1], entry[2]);
        return true;
    }
    if (bitCount == 24 || bitCount == 32) {
        // Three bytes are enough for both depths, as the fourth byte of a 32-bit pixel is not
        // read.
        if (pixels + 3 > size)
            return false;
        const uint8_t* first = dib + pixels;
        *colorref = ColorrefOf(first[0], first[1], first[2]);
        return true;
    }
    return false;
}

}  // namespace glass
