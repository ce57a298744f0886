// The decisions and the arithmetic of the glass painting, apart from the window procedures that apply
// them: the glass text's glow, the static's text format, the one-pixel outlines, the theme state of each
// button kind, the track bar's parts and layout, the animation's frame stepping and pacing, and the
// transparent colour of an animation clip. Pure code; styles, flags, part and state numbers are the
// Win32 values.
#ifndef TARNWICK_CONTROLS_GLASS_GLASSRULES_H
#define TARNWICK_CONTROLS_GLASS_GLASSRULES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/PixelBox.h"

namespace glass {

using Box = PixelBox;

// The rectangle with x and y exchanged: a vertical track bar is laid out as a horizontal one.
Box Transposed(const Box& box);

// ---- Glass text -------------------------------------------------------------------------------------
// DTT_COMPOSITED | DTT_GLOWSIZE, the text colour that the options carry (not enabled by the flags) and the
// glow size used when the composited-window theme does not give one.
constexpr uint32_t kGlassTextOptionFlags = 0x2800;
constexpr uint32_t kGlassTextColor = 0xFFFFFF;
constexpr int kDefaultGlowSize = 12;

// The glass text's glow: the "CompositedWindow::Window" theme's TMT_TEXTGLOWSIZE when that theme opened
// and the value could be read, else 12.
int GlassGlowSize(bool themeOpened, bool valueRead, int themeValue);

// ---- Colours and outlines ---------------------------------------------------------------------------
// A COLORREF (0x00BBGGRR) as opaque ARGB (0xFFRRGGBB).
uint32_t OpaqueArgb(uint32_t colorref);

// What a one-pixel GDI+ outline or fill of a rectangle covers: x = left, y = top, width and height one
// pixel less than the rectangle's.
struct Outline {
    int x, y, width, height;
    bool operator==(const Outline& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
Outline OutlineOf(const Box& box);

// The frame that a control with a client edge gets on its parent: its window rectangle (screen) in the
// parent's client coordinates (the parent's client origin on the screen), drawn as an outline there.
Outline ClientEdgeOnParent(const Box& windowOnScreen, int parentOriginX, int parentOriginY);

// ---- Static controls --------------------------------------------------------------------------------
enum class StaticDrawing { Image, Fill, Frame, Text };
StaticDrawing StaticDrawingOf(uint32_t style);
// Opaque black, grey or white for the black, grey and white rectangles and frames.
uint32_t StaticShapeArgb(uint32_t style);
// The DrawText flags of a text static: alignment, word breaks, vertical centring, ellipsis (with
// DT_MODIFYSTRING), WS_EX_RIGHT, SS_NOPREFIX.
uint32_t StaticTextFormat(uint32_t style, uint32_t exStyle);
// WS_BORDER or SS_SUNKEN: the text static draws its client rectangle in black after the text.
bool StaticTextBordered(uint32_t style);

// ---- Buttons ----------------------------------------------------------------------------------------
constexpr int kBpPushButton = 1;
constexpr int kBpRadioButton = 2;
constexpr int kBpCheckBox = 3;
constexpr int kBpGroupBox = 4;

enum class ButtonDrawing { GroupBox, PushButton, CheckOrRadio, Generic };
ButtonDrawing ButtonDrawingOf(uint32_t style);
// The theme part of a check box or radio button type: BP_RADIOBUTTON for types 4 and 9, else BP_CHECKBOX.
int CheckPartOf(uint32_t style);
// The theme state of the part (WS_DISABLED read from the style); 0 for an unknown part.
int GetButtonThemeState(uint32_t style, bool hot, int check, bool pressed, int part, bool captured);

// Group box: the area that the buffer leaves untouched (the inside), and the rectangle whose outline is the
// frame (it starts half a letter down); letterHeight is the height of "A" in the control's font.
Box GroupBoxExclusion(const Box& client, int letterHeight);
Box GroupBoxFrame(const Box& client, int letterHeight);

// Check box and radio button: where the glyph (glyphSize square, 0 when the theme gives no bitmap) is drawn,
// what is left of the content rectangle for the text, and the text's DrawText flags.
Box CheckGlyphBox(const Box& client, int glyphSize, uint32_t style);
Box CheckTextBox(const Box& content, int glyphSize, uint32_t style);
uint32_t CheckTextFormat(uint32_t style);
// The focus rectangle of a check box's caption measured (DT_CALCRECT) from the text box's top-left corner:
// moved to end at the text box's right edge with DT_RIGHT, and kept inside the text box.
Box CheckFocusBox(const Box& textBox, const Box& measured, uint32_t format);

// ---- Track bars -------------------------------------------------------------------------------------
struct TrackBarParts {
    int channelPart, channelState;
    int ticPart, ticState;
    int thumbPart;
};
TrackBarParts TrackBarPartsOf(uint32_t style);
// 5 disabled, else 2 under the cursor, else 4 focused, else 1.
int TrackBarThumbState(bool disabled, bool hot, bool focused);
// The space between the client edge and the thumb band for ticks on the top (left) side: 1, or the tick
// part's height (width when vertical) + 6 with TBS_TOP or TBS_BOTH, unless TBS_NOTICKS.
int TrackBarTickRoom(uint32_t style, int ticExtent);

// The layout of a track bar in horizontal terms (a vertical one is transposed before and after).
struct TrackBarInput {
    uint32_t style = 0;
    Box client{};
    Box channel{};     // TBM_GETCHANNELRECT, along the track
    Box thumb{};       // TBM_GETTHUMBRECT
    int ticExtent = 0; // the tick part's height
    // Selection (TBS_ENABLESELRANGE): start, end and range; an edge taken from a tick's position instead
    // (TBM_GETTICPOS plus the client's left edge) where start or end falls on a tick, else kNoEdge.
    int selStart = 0, selEnd = 0, rangeMin = 0, rangeMax = 0;
    int startTicEdge = kNoEdge, endTicEdge = kNoEdge;
    // TBM_GETTICPOS of the interior ticks (TBS_AUTOTICKS).
    std::vector<int> interiorTicks;
    static constexpr int kNoEdge = -0x7FFFFFFF;
};

struct Line {
    int x1, y1, x2, y2;
    bool operator==(const Line& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

struct TrackBarLayout {
    int tickRoom = 1;
    Box thumbBand{};
    bool hasSelection = false;
    Box selectionBand{};          // filled blue
    int selStartEdge = 0, selEndEdge = 0;
    std::vector<Box> ticks;       // filled in the line colour (FillRectGdiplus boxes)
    std::vector<Line> triangles;  // drawn in black, three lines per triangle
};
TrackBarLayout LayOutTrackBar(const TrackBarInput& in);

// ---- Animation --------------------------------------------------------------------------------------
// Where a play request stands: frames of the clip, the frame to draw next, completed passes, and the
// request's first and last frame and repetition count (0xFFFFFFFF: without end).
struct PlaybackCursor {
    uint32_t frameCount = 0;
    uint32_t currentFrame = 0;
    uint32_t passes = 0;
    uint32_t fromFrame = 0;
    uint32_t toFrame = 0;
    uint32_t repeatCount = 0;
};
// Before a frame is drawn: a completed pass starts again at the first frame; after repeatCount + 1 passes
// the request is over (false), and the cursor is back at its first frame with no passes.
bool PrepareFrame(PlaybackCursor* cursor);

// Milliseconds per frame from the stream's length and the time after its last sample; 0 when either is
// unknown (-1) or the stream is empty.
int32_t FrameIntervalOf(int64_t length, int64_t endTimeMs);
// The frame thread's wait: the clip's interval, never so short that the thread spins; a clip whose rate
// cannot be read is paced at 10 frames a second.
constexpr uint32_t kMinimumFramePaceMs = 10;
constexpr uint32_t kUnknownRateFramePaceMs = 100;
uint32_t FramePaceMs(int32_t frameInterval);

// The frame's offset in the control: (client - frame) / 2 toward zero with ACS_CENTER, else 0.
int FrameOffset(int clientExtent, int frameExtent, bool centered);

// The colour (COLORREF) that ACS_TRANSPARENT makes transparent: the colour of the first pixel of a decoded
// frame given as a packed, uncompressed DIB: the colour-table entry that its first byte selects (a table of
// biClrUsed entries, or 2^bits when that is 0) for 1 to 8 bits, its own colour for 24 and 32 bits. False
// when the frame is too short, compressed, of another depth, or the index lies outside the table.
bool TransparentColorOfFrame(const uint8_t* dib, size_t size, uint32_t* colorref);

}  // namespace glass

#endif
