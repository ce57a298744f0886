// The glass painting's decisions and arithmetic, natively: glow size, outlines and the client-edge frame,
// static text formats, the theme state of every button kind and state, group box and check box geometry,
// the track bar's parts and layout (horizontal, vertical, both sides), the animation's frame stepping and
// pacing, and the transparent colour of a decoded clip frame.
#include "controls/glass/GlassRules.h"

#include <gtest/gtest.h>

#include <vector>

using glass::Box;
using glass::Outline;

TEST(GlassRules, GlowSizeIsTheCompositedThemesWhenItCanBeRead)
{
    const struct {
        bool opened, read;
        int value, glow;
    } cases[] = {
        {false, false, 0, 12},  // no theme (this Wine): the default
        {true, false, 30, 12},  // the theme lacks the property
        {true, true, 15, 15},
        {true, true, 0, 0},     // a theme without glow gets none
    };
    for (const auto& c : cases)
        EXPECT_EQ(glass::GlassGlowSize(c.opened, c.read, c.value), c.glow) << c.opened << c.read << c.value;
}

TEST(GlassRules, ColorrefsBecomeOpaqueArgb)
{
    EXPECT_EQ(glass::OpaqueArgb(0x00000000), 0xFF000000u);
    EXPECT_EQ(glass::OpaqueArgb(0x00BDCAEA), 0xFFEACABDu);  // RGB(0xEA, 0xCA, 0xBD)
    EXPECT_EQ(glass::OpaqueArgb(0x01123456), 0xFF563412u) << "the top byte of a COLORREF is not alpha";
}

TEST(GlassRules, ClientEdgeFrameLiesOnTheControlsOuterEdgeOnItsParent)
{
    const struct {
        Box window;  // on the screen
        int originX, originY;
        Outline outline;
    } cases[] = {
        {{110, 220, 210, 245}, 100, 200, {10, 20, 99, 24}},
        {{100, 200, 101, 201}, 100, 200, {0, 0, 0, 0}},      // a one-pixel window: one pixel
        {{90, 190, 130, 230}, 100, 200, {-10, -10, 39, 39}},  // partly left of and above the parent's client
    };
    for (const auto& c : cases)
        EXPECT_EQ(glass::ClientEdgeOnParent(c.window, c.originX, c.originY), c.outline);
    EXPECT_EQ(glass::OutlineOf(Box{0, 0, 10, 10}), (Outline{0, 0, 9, 9})) << "a 10 × 10 rectangle fills 9 × 9";
}

TEST(GlassRules, StaticDrawingAndTextFormatByStyle)
{
    EXPECT_EQ(glass::StaticDrawingOf(0x3), glass::StaticDrawing::Image);
    EXPECT_EQ(glass::StaticDrawingOf(0xE), glass::StaticDrawing::Image);
    EXPECT_EQ(glass::StaticDrawingOf(0x5), glass::StaticDrawing::Fill);
    EXPECT_EQ(glass::StaticDrawingOf(0x9), glass::StaticDrawing::Frame);
    EXPECT_EQ(glass::StaticDrawingOf(0x0), glass::StaticDrawing::Text);
    EXPECT_EQ(glass::StaticDrawingOf(0xB), glass::StaticDrawing::Text);  // SS_SIMPLE
    EXPECT_EQ(glass::StaticShapeArgb(0x4), 0xFF000000u);
    EXPECT_EQ(glass::StaticShapeArgb(0x8), 0xFF808080u);
    EXPECT_EQ(glass::StaticShapeArgb(0x6), 0xFFFFFFFFu);

    const struct {
        uint32_t style, exStyle, format;
    } cases[] = {
        {0x0, 0, 0x10},             // SS_LEFT: word breaks
        {0x1, 0, 0x11},             // SS_CENTER
        {0x2, 0, 0x12},             // SS_RIGHT
        {0xC, 0, 0x0},              // SS_LEFTNOWORDWRAP
        {0x200, 0, 0x4},            // SS_CENTERIMAGE: vertically centred, no word breaks
        {0x201, 0, 0x5},
        {0x4000, 0, 0x18010},       // SS_ENDELLIPSIS
        {0x8000, 0, 0x14010},       // SS_PATHELLIPSIS
        {0xC000, 0, 0x50010},       // SS_WORDELLIPSIS
        {0x80, 0, 0x810},           // SS_NOPREFIX
        {0x0, 0x1000, 0x12},        // WS_EX_RIGHT
        {0x4201, 0x1000, 0x18007},  // everything at once
    };
    for (const auto& c : cases)
        EXPECT_EQ(glass::StaticTextFormat(c.style, c.exStyle), c.format) << std::hex << c.style << " " << c.exStyle;
    EXPECT_TRUE(glass::StaticTextBordered(0x00800000));
    EXPECT_TRUE(glass::StaticTextBordered(0x1000));
    EXPECT_FALSE(glass::StaticTextBordered(0x0));
}

TEST(GlassRules, ButtonKindsAndTheirParts)
{
    const struct {
        uint32_t type;
        glass::ButtonDrawing drawing;
    } kinds[] = {
        {0, glass::ButtonDrawing::PushButton},    {1, glass::ButtonDrawing::PushButton},
        {2, glass::ButtonDrawing::CheckOrRadio},  {3, glass::ButtonDrawing::CheckOrRadio},
        {4, glass::ButtonDrawing::CheckOrRadio},  {5, glass::ButtonDrawing::CheckOrRadio},
        {6, glass::ButtonDrawing::CheckOrRadio},  {7, glass::ButtonDrawing::GroupBox},
        {8, glass::ButtonDrawing::Generic},       {9, glass::ButtonDrawing::CheckOrRadio},
        {11, glass::ButtonDrawing::Generic},      {15, glass::ButtonDrawing::Generic},  // a default command link
    };
    for (const auto& k : kinds)
        EXPECT_EQ(glass::ButtonDrawingOf(k.type | 0x50000000), k.drawing) << k.type;
    EXPECT_EQ(glass::CheckPartOf(4), glass::kBpRadioButton);
    EXPECT_EQ(glass::CheckPartOf(9), glass::kBpRadioButton);
    EXPECT_EQ(glass::CheckPartOf(2), glass::kBpCheckBox);
    EXPECT_EQ(glass::CheckPartOf(6), glass::kBpCheckBox);
}

TEST(GlassRules, ButtonThemeStateForEveryKindAndState)
{
    constexpr uint32_t kDisabled = 0x08000000;
    constexpr uint32_t kDefault = 0x1;
    const int push = glass::kBpPushButton, radio = glass::kBpRadioButton, check = glass::kBpCheckBox,
              group = glass::kBpGroupBox;
    const struct {
        uint32_t style;
        bool hot;
        int check;
        bool pressed;
        int part;
        bool captured;
        int state;
    } cases[] = {
        // Push button: disabled, captured under the cursor, captured or hot, default, normal.
        {kDisabled, true, 0, true, push, true, 4},
        {0, true, 0, false, push, true, 3},
        {0, false, 0, false, push, true, 2},
        {0, true, 0, false, push, false, 2},
        {kDefault, false, 0, false, push, false, 5},
        {kDefault, true, 0, false, push, true, 3},
        {0, false, 0, true, push, false, 1},  // the focus (pressed flag) is not consulted
        // Check box, unchecked, checked, mixed: disabled / pressed / hot / normal.
        {kDisabled, true, 0, true, check, false, 4},
        {0, true, 0, true, check, false, 3},  // a focused box shows the pressed look
        {0, true, 0, false, check, false, 2},
        {0, false, 0, false, check, false, 1},
        {kDisabled, false, 1, false, check, false, 8},
        {0, false, 1, true, check, false, 7},
        {0, true, 1, false, check, false, 6},
        {0, false, 1, false, check, false, 5},
        {kDisabled, false, 2, false, check, false, 12},
        {0, false, 2, true, check, false, 11},
        {0, true, 2, false, check, false, 10},
        {0, false, 2, false, check, false, 9},
        {0, false, 3, false, check, false, 0},
        // Radio button: the same for check 0 and 1; a mixed radio button is normal.
        {0, false, 0, false, radio, false, 1},
        {0, false, 1, true, radio, false, 7},
        {kDisabled, false, 1, false, radio, false, 8},
        {0, true, 2, false, radio, false, 1},
        // Group box.
        {0, true, 0, true, group, false, 1},
        {kDisabled, false, 0, false, group, false, 2},
        // Any other part.
        {0, true, 1, true, 5, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glass::GetButtonThemeState(c.style, c.hot, c.check, c.pressed, c.part, c.captured), c.state)
            << "part " << c.part << " check " << c.check << " hot " << c.hot << " pressed " << c.pressed
            << " captured " << c.captured << " style " << std::hex << c.style;
}

TEST(GlassRules, GroupBoxKeepsItsInsideAndStartsItsFrameHalfALetterDown)
{
    const Box client{0, 0, 200, 100};
    EXPECT_EQ(glass::GroupBoxExclusion(client, 13), (Box{1, 13, 199, 87}));
    EXPECT_EQ(glass::OutlineOf(glass::GroupBoxFrame(client, 13)), (Outline{0, 6, 199, 93}));
}

TEST(GlassRules, CheckBoxGlyphSideTextRoomAndFormat)
{
    const Box client{0, 0, 120, 20};
    EXPECT_EQ(glass::CheckGlyphBox(client, 13, 0x3), (Box{-53, 0, 67, 20})) << "glyph centred at the left edge";
    EXPECT_EQ(glass::CheckGlyphBox(client, 13, 0x23), (Box{53, 0, 173, 20})) << "BS_LEFTTEXT: at the right edge";
    EXPECT_EQ(glass::CheckGlyphBox(client, 13, 0x403), (Box{-53, 0, 67, 13})) << "BS_TOP";
    EXPECT_EQ(glass::CheckGlyphBox(client, 13, 0x803), (Box{-53, 7, 67, 20})) << "BS_BOTTOM";
    EXPECT_EQ(glass::CheckGlyphBox(client, 13, 0xC03), (Box{-53, 0, 67, 20})) << "both: full height";
    EXPECT_EQ(glass::CheckGlyphBox(client, 0, 0x3), (Box{-60, 0, 60, 20})) << "no theme bitmap";

    const Box content{2, 2, 118, 18};
    EXPECT_EQ(glass::CheckTextBox(content, 13, 0x3), (Box{21, 2, 118, 18})) << "one and a half glyphs on the left";
    EXPECT_EQ(glass::CheckTextBox(content, 13, 0x23), (Box{2, 2, 99, 18})) << "and on the right with BS_LEFTTEXT";

    const struct {
        uint32_t style, format;
    } formats[] = {
        {0x0, 0x24},     // single line, vertically centred
        {0x2000, 0x14},  // BS_MULTILINE: word breaks
        {0x300, 0x25},   // BS_CENTER
        {0x200, 0x26},   // BS_RIGHT
        {0x100, 0x24},   // BS_LEFT
        {0x400, 0x20},   // BS_TOP: top
        {0x800, 0x28},   // BS_BOTTOM
        {0xC00, 0x24},   // BS_VCENTER
    };
    for (const auto& f : formats)
        EXPECT_EQ(glass::CheckTextFormat(f.style), f.format) << std::hex << f.style;

    const Box text{21, 2, 118, 18};
    EXPECT_EQ(glass::CheckFocusBox(text, Box{21, 2, 61, 15}, 0x24), (Box{21, 2, 61, 15}));
    EXPECT_EQ(glass::CheckFocusBox(text, Box{21, 2, 61, 15}, 0x26), (Box{78, 2, 118, 15})) << "right-aligned";
    EXPECT_EQ(glass::CheckFocusBox(text, Box{21, 2, 161, 25}, 0x24), (Box{21, 2, 118, 18})) << "kept inside";
}

TEST(GlassRules, TrackBarPartsAndThumbStates)
{
    const struct {
        uint32_t style;
        int channel, tic, thumb;
    } cases[] = {
        {0x0, 1, 9, 4},    // horizontal, ticks below
        {0x4, 1, 9, 5},    // TBS_TOP
        {0x8, 1, 9, 3},    // TBS_BOTH
        {0xC, 1, 9, 3},    // both wins over top
        {0x2, 2, 10, 8},   // vertical, ticks right
        {0x6, 2, 10, 7},   // TBS_LEFT
        {0xA, 2, 10, 6},   // vertical, both
    };
    for (const auto& c : cases) {
        const glass::TrackBarParts parts = glass::TrackBarPartsOf(c.style);
        EXPECT_EQ(parts.channelPart, c.channel) << std::hex << c.style;
        EXPECT_EQ(parts.channelState, 1);
        EXPECT_EQ(parts.ticPart, c.tic) << std::hex << c.style;
        EXPECT_EQ(parts.ticState, 1);
        EXPECT_EQ(parts.thumbPart, c.thumb) << std::hex << c.style;
    }
    EXPECT_EQ(glass::TrackBarThumbState(true, true, true), 5);
    EXPECT_EQ(glass::TrackBarThumbState(false, true, true), 2);
    EXPECT_EQ(glass::TrackBarThumbState(false, false, true), 4);
    EXPECT_EQ(glass::TrackBarThumbState(false, false, false), 1);
    EXPECT_EQ(glass::TrackBarTickRoom(0x0, 4), 1);
    EXPECT_EQ(glass::TrackBarTickRoom(0x4, 4), 10);
    EXPECT_EQ(glass::TrackBarTickRoom(0x8, 5), 11);
    EXPECT_EQ(glass::TrackBarTickRoom(0x18, 5), 1) << "TBS_NOTICKS";
}

namespace {

glass::TrackBarInput Horizontal(uint32_t style)
{
    glass::TrackBarInput in;
    in.style = style;
    in.client = Box{0, 0, 200, 40};
    in.channel = Box{13, 20, 187, 24};
    in.thumb = Box{20, 10, 31, 31};  // 11 wide, 21 high
    in.ticExtent = 4;
    return in;
}

}  // namespace

TEST(GlassRules, TrackBarTicksBelowAboveAndOnBothSides)
{
    // Below (the default): the band starts after a room of 1; each tick is 2 wide and the tick height + 2
    // long, starting one pixel below the band: its lower edge is band top + thumb height + tick height + 3.
    const glass::TrackBarLayout below = glass::LayOutTrackBar(Horizontal(0x0));
    EXPECT_EQ(below.tickRoom, 1);
    EXPECT_EQ(below.thumbBand, (Box{13, 2, 187, 23}));
    ASSERT_EQ(below.ticks.size(), 2u);
    EXPECT_EQ(below.ticks[0], (Box{18, 24, 20, 30})) << "first at channel left + thumb width / 2";
    EXPECT_EQ(below.ticks[1], (Box{181, 24, 183, 30})) << "last moved by channel width - thumb width";

    // Above: the room makes place for the ticks, whose lower edge is the band's top.
    const glass::TrackBarLayout above = glass::LayOutTrackBar(Horizontal(0x4));
    EXPECT_EQ(above.tickRoom, 10);
    EXPECT_EQ(above.thumbBand, (Box{13, 11, 187, 32}));
    ASSERT_EQ(above.ticks.size(), 2u);
    EXPECT_EQ(above.ticks[0], (Box{18, 5, 20, 11}));

    const glass::TrackBarLayout both = glass::LayOutTrackBar(Horizontal(0x8));
    ASSERT_EQ(both.ticks.size(), 4u);
    EXPECT_EQ(both.ticks[0], (Box{18, 5, 20, 11}));
    EXPECT_EQ(both.ticks[2], (Box{18, 33, 20, 39}));

    EXPECT_TRUE(glass::LayOutTrackBar(Horizontal(0x10)).ticks.empty()) << "TBS_NOTICKS";
}

TEST(GlassRules, TrackBarInteriorTicksAreOnePixelShorterOutside)
{
    glass::TrackBarInput in = Horizontal(0x1 | 0x8);  // TBS_AUTOTICKS | TBS_BOTH
    in.interiorTicks = {60, 100};
    const glass::TrackBarLayout layout = glass::LayOutTrackBar(in);
    ASSERT_EQ(layout.ticks.size(), 8u);
    EXPECT_EQ(layout.ticks[2], (Box{60, 6, 62, 11})) << "top side: shorter at the top";
    EXPECT_EQ(layout.ticks[3], (Box{100, 6, 102, 11}));
    EXPECT_EQ(layout.ticks[6], (Box{60, 33, 62, 38})) << "bottom side: shorter at the bottom";
}

TEST(GlassRules, TrackBarSelectionBandAndItsTriangles)
{
    glass::TrackBarInput in = Horizontal(0x20);  // TBS_ENABLESELRANGE, ticks below
    in.rangeMin = 0;
    in.rangeMax = 100;
    in.selStart = 25;
    in.selEnd = 50;
    glass::TrackBarLayout layout = glass::LayOutTrackBar(in);
    ASSERT_TRUE(layout.hasSelection);
    // Channel 13..187 (174 wide): 13 + 25 × 174 / 100 = 56, 13 + 50 × 174 / 100 = 100; then one pixel right.
    EXPECT_EQ(layout.selStartEdge, 56);
    EXPECT_EQ(layout.selEndEdge, 100);
    EXPECT_EQ(layout.selectionBand, (Box{57, 23, 101, 22}));
    // Bottom side, Q = 30: corner at Q - 2, going left at the start and right at the end.
    ASSERT_EQ(layout.triangles.size(), 6u);
    EXPECT_EQ(layout.triangles[0], (glass::Line{56, 28, 56, 26}));
    EXPECT_EQ(layout.triangles[1], (glass::Line{56, 28, 54, 28}));
    EXPECT_EQ(layout.triangles[2], (glass::Line{54, 28, 56, 26}));
    EXPECT_EQ(layout.triangles[4], (glass::Line{100, 28, 102, 28}));

    // A start outside [minimum, maximum) fills the whole channel width (one pixel right), no edges.
    in.selStart = -5;
    layout = glass::LayOutTrackBar(in);
    EXPECT_EQ(layout.selectionBand.left, 14);
    EXPECT_EQ(layout.selectionBand.right, 188);
    EXPECT_EQ(layout.selStartEdge, 0);
    EXPECT_EQ(layout.selEndEdge, 0);

    // With TBS_AUTOTICKS a start on a tick takes the tick's position.
    in.style = 0x21;
    in.selStart = 25;
    in.startTicEdge = 58;
    layout = glass::LayOutTrackBar(in);
    EXPECT_EQ(layout.selStartEdge, 58);
    EXPECT_EQ(layout.selectionBand.left, 59);
}

TEST(GlassRules, VerticalTrackBarIsLaidOutTransposed)
{
    // A vertical track bar 40 wide and 200 high, ticks on the left (TBS_LEFT), is the horizontal one with
    // x and y exchanged.
    glass::TrackBarInput in = Horizontal(0x2 | 0x4);
    const glass::TrackBarLayout layout = glass::LayOutTrackBar(in);
    EXPECT_EQ(layout.tickRoom, 10);
    EXPECT_EQ(glass::Transposed(layout.ticks[0]), (Box{5, 18, 11, 20}));
    EXPECT_EQ(glass::Transposed(glass::Transposed(in.channel)), in.channel);
}

TEST(GlassRules, FramesPlayFromFirstToLastForEachPassThenStop)
{
    // Frames 2 to 4 of a 10-frame clip, repetition count 1: two passes.
    glass::PlaybackCursor cursor{10, 2, 0, 2, 4, 1};
    std::vector<uint32_t> drawn;
    for (int tick = 0; tick < 20; ++tick) {
        if (!glass::PrepareFrame(&cursor))
            break;
        drawn.push_back(cursor.currentFrame);
        ++cursor.currentFrame;
    }
    EXPECT_EQ(drawn, (std::vector<uint32_t>{2, 3, 4, 2, 3, 4}));
    EXPECT_EQ(cursor.currentFrame, 2u) << "back at the first frame";
    EXPECT_EQ(cursor.passes, 0u);

    // Repetition count 0 and frames 0 to 0: frame 0 once, then over.
    glass::PlaybackCursor once{10, 0, 0, 0, 0, 0};
    EXPECT_TRUE(glass::PrepareFrame(&once));
    ++once.currentFrame;
    EXPECT_FALSE(glass::PrepareFrame(&once));

    // To the end of a 3-frame clip (last frame 0xFFFF), without end: wraps at the clip's length.
    glass::PlaybackCursor endless{3, 2, 0, 0, 0xFFFF, 0xFFFFFFFF};
    EXPECT_TRUE(glass::PrepareFrame(&endless));
    ++endless.currentFrame;
    EXPECT_TRUE(glass::PrepareFrame(&endless));
    EXPECT_EQ(endless.currentFrame, 0u);
    EXPECT_EQ(endless.passes, 1u);
}

TEST(GlassRules, FramePaceHasAFloorAndAPaceForUnknownRates)
{
    EXPECT_EQ(glass::FrameIntervalOf(10, 1000), 100);
    EXPECT_EQ(glass::FrameIntervalOf(3, 100), 33);
    EXPECT_EQ(glass::FrameIntervalOf(0, 1000), 0) << "an empty stream";
    EXPECT_EQ(glass::FrameIntervalOf(-1, 1000), 0) << "unknown length";
    EXPECT_EQ(glass::FrameIntervalOf(10, -1), 0) << "unknown time";

    EXPECT_EQ(glass::FramePaceMs(66), 66u);
    EXPECT_EQ(glass::FramePaceMs(0), glass::kUnknownRateFramePaceMs) << "no rate: never a spinning thread";
    EXPECT_EQ(glass::FramePaceMs(-5), glass::kUnknownRateFramePaceMs);
    EXPECT_EQ(glass::FramePaceMs(1), glass::kMinimumFramePaceMs);
    EXPECT_GT(glass::kMinimumFramePaceMs, 0u);
}

TEST(GlassRules, CenteredFrameOffsetRoundsTowardZero)
{
    EXPECT_EQ(glass::FrameOffset(101, 40, true), 30);
    EXPECT_EQ(glass::FrameOffset(50, 30, true), 10);
    EXPECT_EQ(glass::FrameOffset(20, 41, true), -10);
    EXPECT_EQ(glass::FrameOffset(101, 40, false), 0);
}

namespace {

// A packed DIB: header, colour table of `table` entries, then the pixel bytes.
std::vector<uint8_t> Dib(uint16_t bits, uint32_t colorsUsed, size_t table, const std::vector<uint8_t>& pixels,
                         uint32_t compression = 0)
{
    std::vector<uint8_t> dib(40, 0);
    auto put32 = [&dib](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    dib[12] = 1;
    dib[14] = static_cast<uint8_t>(bits);
    put32(16, compression);
    put32(32, colorsUsed);
    for (size_t i = 0; i < table; ++i) {
        // Entry i: blue i, green 2i, red 3i.
        dib.push_back(static_cast<uint8_t>(i));
        dib.push_back(static_cast<uint8_t>(2 * i));
        dib.push_back(static_cast<uint8_t>(3 * i));
        dib.push_back(0);
    }
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    return dib;
}

uint32_t Colorref(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

}  // namespace

TEST(GlassRules, TransparentColourOfAFrame)
{
    uint32_t colour = 0xDEAD;
    // 8 bits with biClrUsed 0: the table has 256 entries, the pixels start after them.
    std::vector<uint8_t> full = Dib(8, 0, 256, {7, 1, 1, 1});
    ASSERT_TRUE(glass::TransparentColorOfFrame(full.data(), full.size(), &colour));
    EXPECT_EQ(colour, Colorref(21, 14, 7));
    // 8 bits with a short table of 16 entries.
    std::vector<uint8_t> shortTable = Dib(8, 16, 16, {5, 0, 0, 0});
    ASSERT_TRUE(glass::TransparentColorOfFrame(shortTable.data(), shortTable.size(), &colour));
    EXPECT_EQ(colour, Colorref(15, 10, 5));
    // 4 bits with biClrUsed 0: 16 entries.
    std::vector<uint8_t> four = Dib(4, 0, 16, {3, 0, 0, 0});
    ASSERT_TRUE(glass::TransparentColorOfFrame(four.data(), four.size(), &colour));
    EXPECT_EQ(colour, Colorref(9, 6, 3));
    // 24 and 32 bits: the first pixel's own colour (blue, green, red in memory).
    std::vector<uint8_t> deep = Dib(24, 0, 0, {0x10, 0x20, 0x30, 0, 0, 0});
    ASSERT_TRUE(glass::TransparentColorOfFrame(deep.data(), deep.size(), &colour));
    EXPECT_EQ(colour, Colorref(0x30, 0x20, 0x10));
    std::vector<uint8_t> deepest = Dib(32, 0, 0, {0x40, 0x50, 0x60, 0xFF});
    ASSERT_TRUE(glass::TransparentColorOfFrame(deepest.data(), deepest.size(), &colour));
    EXPECT_EQ(colour, Colorref(0x60, 0x50, 0x40));

    colour = 0xDEAD;
    // An index beyond the table, a frame cut short, a compressed frame, 16 bits, a header that lies.
    std::vector<uint8_t> outside = Dib(8, 16, 16, {200, 0, 0, 0});
    EXPECT_FALSE(glass::TransparentColorOfFrame(outside.data(), outside.size(), &colour));
    EXPECT_FALSE(glass::TransparentColorOfFrame(full.data(), 40 + 256 * 4, &colour)) << "no pixels";
    EXPECT_FALSE(glass::TransparentColorOfFrame(full.data(), 39, &colour));
    std::vector<uint8_t> rle = Dib(8, 0, 256, {1, 2, 0, 0}, 1);
    EXPECT_FALSE(glass::TransparentColorOfFrame(rle.data(), rle.size(), &colour));
    std::vector<uint8_t> sixteen = Dib(16, 0, 0, {1, 2, 3, 4});
    EXPECT_FALSE(glass::TransparentColorOfFrame(sixteen.data(), sixteen.size(), &colour));
    std::vector<uint8_t> lying = Dib(8, 0, 256, {1});
    lying[0] = 0xFF;  // biSize 65535: larger than the frame
    lying[1] = 0xFF;
    EXPECT_FALSE(glass::TransparentColorOfFrame(lying.data(), 100, &colour));
    EXPECT_EQ(colour, 0xDEADu) << "a refused frame leaves the colour alone";
}
