// The themed buttons' decisions: theme state, cross-fade, pulse, text flags, clicks and dialog codes.
#include "controls/buttons/ButtonStates.h"

#include <gtest/gtest.h>

using namespace buttonve;

TEST(ButtonStates, ThemeStateByPrecedence)
{
    const struct {
        const char* what;
        // The flags are, in order: enabled, pressed, hot, default, focused. The rows that set
        // several at once fix the precedence: disabled, then pressed, hot and default. Focus
        // counts for the window kind alone, and there it ranks below hot.
        StateInputs in;
        ButtonKind kind;
        int state;
    } cases[] = {
        {"nothing", {true, false, false, false, false}, ButtonKind::Control, kNormal},
        {"hot", {true, false, true, false, false}, ButtonKind::Control, kHot},
        {"pressed", {true, true, false, false, false}, ButtonKind::Control, kPressed},
        {"default", {true, false, false, true, false}, ButtonKind::Control, kDefaulted},
        {"disabled wins over all", {false, true, true, true, true}, ButtonKind::Control, kDisabled},
        {"disabled wins over all (window)", {false, true, true, true, true}, ButtonKind::Window, kDisabled},
        {"pressed wins over hot and default", {true, true, true, true, false}, ButtonKind::Control, kPressed},
        {"hot wins over default", {true, false, true, true, false}, ButtonKind::Control, kHot},
        {"focus alone: control stays normal", {true, false, false, false, true}, ButtonKind::Control, kNormal},
        {"focus alone: window looks defaulted", {true, false, false, false, true}, ButtonKind::Window, kDefaulted},
        {"hot wins over focus (window)", {true, false, true, false, true}, ButtonKind::Window, kHot},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThemeStateFor(c.in, c.kind), c.state) << c.what;
}

TEST(ButtonStates, FadeStepsAndAlphaStepForEveryChange)
{
    const struct {
        int to, from;
        ButtonKind kind;
        // The alpha step is 250 divided by the step count, truncated: 250 / 8 gives 31, 250 / 4
        // gives 62 and 250 / 2 gives 125. The count depends on both ends of the change, so hot to
        // normal takes 8 steps but normal to hot takes 2. The button kind matters too: normal to
        // disabled takes 4 steps for a control and 2 for a window.
        int steps, alphaStep;
    } cases[] = {
        {kNormal, kHot, ButtonKind::Control, 8, 31},
        {kNormal, kPressed, ButtonKind::Control, 4, 62},
        {kNormal, kDefaulted, ButtonKind::Control, 4, 62},
        {kHot, kPressed, ButtonKind::Control, 4, 62},
        {kHot, kNormal, ButtonKind::Control, 2, 125},
        {kHot, kDefaulted, ButtonKind::Control, 2, 125},
        {kPressed, kHot, ButtonKind::Control, 2, 125},
        {kPressed, kNormal, ButtonKind::Control, 2, 125},
        {kDisabled, kNormal, ButtonKind::Control, 4, 62},
        {kDisabled, kNormal, ButtonKind::Window, 2, 125},
        {kDefaulted, kHot, ButtonKind::Control, 8, 31},
        {kDefaulted, kNormal, ButtonKind::Control, 2, 125},
        {kDefaulted, kPressed, ButtonKind::Window, 2, 125},
    };
    for (const auto& c : cases) {
        Animation animation;
        animation.themeState = c.from;
        // TakeState stores the new state and hands back the one it replaces, which StartFade then
        // needs as its starting point. The old state can't be read from the animation afterwards.
        EXPECT_EQ(TakeState(animation, c.to), c.from);
        EXPECT_EQ(animation.themeState, c.to);
        StartFade(animation, c.to, c.from, c.kind);
        EXPECT_EQ(animation.fadeStepsLeft, c.steps) << c.to << " from " << c.from;
        EXPECT_EQ(animation.alphaStep, c.alphaStep) << c.to << " from " << c.from;
    }
}

TEST(ButtonStates, TheFirstPaintHasNoOldLookAndAFadeRunsOutTickByTick)
{
    Animation first;
    // With no earlier state to return, TakeState gives back the new one, so old and new are equal
    // and the caller sees no change to fade.
    EXPECT_EQ(TakeState(first, kHot), kHot) << "the first paint has no old look";
    EXPECT_EQ(first.fadeStepsLeft, 0);
    EXPECT_EQ(FadeFrame(first), 0);
    EXPECT_FALSE(AnimationTick(first)) << "no fade, no pulse: nothing to repaint";

    // The first frame's alpha is 248, 248 and 250 for fades of 8, 4 and 2 steps, falling to 0.
    const struct {
        int to, from, firstAlpha;
    } fades[] = {{kNormal, kHot, 248}, {kNormal, kPressed, 248}, {kHot, kNormal, 250}};
    for (const auto& f : fades) {
        Animation a;
        a.themeState = f.from;
        // A counter that is already running makes the zero expected below prove a reset, not just
        // an untouched default.
        a.pulseCounter = 13;
        StartFade(a, f.to, TakeState(a, f.to), ButtonKind::Control);
        EXPECT_EQ(FadeFrame(a), f.firstAlpha);
        EXPECT_EQ(a.pulseCounter, 0) << "the pulse waits while a fade runs";
        int previous = f.firstAlpha;
        int ticks = 0;
        // Each tick takes one step off the fade, and the frame's alpha falls with it: a 2-step
        // fade goes 250, 125, 0. The last tick must repaint as well, or a trace of the old look
        // would stay on screen.
        while (a.fadeStepsLeft > 0) {
            EXPECT_TRUE(AnimationTick(a)) << "every step repaints";
            const int alpha = FadeFrame(a);
            EXPECT_LT(alpha, previous);
            previous = alpha;
            ++ticks;
        }
        EXPECT_EQ(previous, 0);
        // Alpha has to reach 0 in whole steps with no remainder: 8 * 31 and 4 * 62 are 248, 2 *
        // 125 is 250.
        EXPECT_EQ(ticks * a.alphaStep, f.firstAlpha);
    }
}

TEST(ButtonStates, TheDefaultButtonPulsesOverFortyOneTicksRepaintingEveryOther)
{
    Animation a;
    a.themeState = kDefaulted;
    int repaints = 0;
    // Repaints fall on even counter values: 2 to 40 give 20, and the wrap to 0 at tick 41 gives
    // one more. Ticks 40 and 41 therefore both repaint, the one place where two repaints follow
    // each other.
    for (int tick = 1; tick <= 41; ++tick) {
        const bool repaint = AnimationTick(a);
        EXPECT_EQ(a.pulseCounter, tick % 41);
        EXPECT_EQ(repaint, a.pulseCounter % 2 == 0) << tick;
        repaints += repaint ? 1 : 0;
    }
    EXPECT_EQ(a.pulseCounter, 0) << "wraps after 40";
    EXPECT_EQ(repaints, 21);

    Animation normal;
    normal.themeState = kNormal;
    EXPECT_FALSE(AnimationTick(normal));
    EXPECT_EQ(normal.pulseCounter, 0) << "only a defaulted button pulses";

    // The opacity climbs by 12.5 a count to 250 at 20, then falls back to 0 at 40. The two sides
    // round differently: count 1 gives 12, the truncated 12.5, while count 39 gives 13, which is
    // 250 less the truncated 237.5.
    const struct {
        int counter, opacity;
    } opacity[] = {{0, 0}, {1, 12}, {19, 237}, {20, 250}, {21, 238}, {39, 13}, {40, 0}};
    for (const auto& o : opacity)
        EXPECT_EQ(PulseOpacity(o.counter), o.opacity) << o.counter;
}

TEST(ButtonStates, TextFlagsFromTheButtonStyle)
{
    // Style 0 means centred both ways on a single line. A multi-line style drops the single-line
    // flag but keeps the vertical centring flag.
    const struct {
        uint32_t style;
        uint32_t flags;
    } cases[] = {
        {0, kDtCenter | kDtVCenter | kDtSingleLine},
        {kBsLeft, kDtLeft | kDtVCenter | kDtSingleLine},
        {kBsRight, kDtRight | kDtVCenter | kDtSingleLine},
        {kBsLeft | kBsRight, kDtCenter | kDtVCenter | kDtSingleLine},  // BS_CENTER
        {kBsTop, kDtCenter | kDtTop | kDtSingleLine},
        {kBsBottom, kDtCenter | kDtBottom | kDtSingleLine},
        {kBsLeft | kBsMultiLine, kDtLeft | kDtVCenter},
        {kBsOwnerDraw | kBsMultiLine | kBsLeft, kDtLeft | kDtVCenter},  // the question dialog's command link
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormatFromStyle(c.style), c.flags) << std::hex << c.style;
}

TEST(ButtonStates, ClicksChecksAndDialogCodes)
{
    EXPECT_EQ(CheckStateAfterClick(true, 0), 1);
    EXPECT_EQ(CheckStateAfterClick(true, 1), 0);
    // The third check state goes back to 0 as well, so a click never leads into it.
    EXPECT_EQ(CheckStateAfterClick(true, 2), 0);
    EXPECT_EQ(CheckStateAfterClick(false, 1), 0) << "a plain button returns to 0 at every click";

    // A double click is reported only when both arguments are true; either one alone still gives
    // an ordinary click.
    EXPECT_EQ(ClickCode(false, true), kBnClicked);
    EXPECT_EQ(ClickCode(true, false), kBnClicked);
    EXPECT_EQ(ClickCode(true, true), kBnDoubleClicked);

    // A disabled button reports neither default nor undefault and doesn't ask for the message,
    // even with both other arguments true.
    EXPECT_EQ(DialogCode(false, true, true), kDlgcButton) << "disabled: a plain button";
    EXPECT_EQ(DialogCode(true, true, false), kDlgcButton | kDlgcDefPushButton);
    EXPECT_EQ(DialogCode(true, false, false), kDlgcButton | kDlgcUndefPushButton);
    EXPECT_EQ(DialogCode(true, false, true), kDlgcButton | kDlgcUndefPushButton | kDlgcWantMessage);

    EXPECT_TRUE(IsEnterMessage(0x100, 13));   // WM_KEYDOWN
    EXPECT_TRUE(IsEnterMessage(0x102, 13));   // WM_CHAR
    EXPECT_FALSE(IsEnterMessage(0x100, 32));  // space
    EXPECT_FALSE(IsEnterMessage(0x200, 13));  // not a key message

    // Whatever the dialog manager asks for, the control stays owner-drawn.
    EXPECT_EQ(OwnerDrawStyle(0x0), kBsOwnerDraw);
    EXPECT_EQ(OwnerDrawStyle(kBsDefPushButton), kBsOwnerDraw);
    // The button type is replaced while the layout bits beside it survive. Adding the owner-draw
    // bits without clearing the old type would not do in general, because Win32 button types are
    // numbers in the low bits, not separate flags.
    EXPECT_EQ(OwnerDrawStyle(kBsDefPushButton | kBsMultiLine | kBsLeft), kBsOwnerDraw | kBsMultiLine | kBsLeft);
    EXPECT_TRUE(IsDefaultPushStyle(kBsDefPushButton | kBsMultiLine));
    EXPECT_FALSE(IsDefaultPushStyle(0));
    // Owner-draw is 0xB in Win32 and the default push button is 1, so testing that single bit
    // would wrongly match here. The whole type has to be compared.
    EXPECT_FALSE(IsDefaultPushStyle(kBsOwnerDraw));

    EXPECT_EQ(ClassicFrameFlags(true, false, false, false, 0), kDfcsButtonPush);
    EXPECT_EQ(ClassicFrameFlags(true, true, true, false, 0), kDfcsButtonPush | kDfcsPushed);
    EXPECT_EQ(ClassicFrameFlags(false, false, false, false, 0), kDfcsButtonPush | kDfcsInactive);
    EXPECT_EQ(ClassicFrameFlags(true, true, false, true, 1), kDfcsButtonPush | kDfcsPushed | kDfcsChecked)
        << "a checked push-like button shows pressed and checked";
    // This differs from the case before it only in the third argument, which takes the checked
    // flag away and leaves the pushed one.
    EXPECT_EQ(ClassicFrameFlags(true, true, true, true, 1), kDfcsButtonPush | kDfcsPushed);
}
