/*
 * Turns a button's inputs, style bits and messages into theme states, animation values and Win32
 * flags, without calling any window. The animation functions share one Animation: TakeState swaps
 * in the new state, StartFade sets the length and alpha step of a fade, AnimationTick counts it
 * down and FadeFrame turns the remaining steps into an alpha. The pulse moves only when no fade is
 * left and the state is defaulted.
 */
#include "controls/buttons/ButtonStates.h"

namespace buttonve {

namespace {

constexpr uint32_t kWmKeyFirst = 0x100;  // WM_KEYDOWN
constexpr uint32_t kWmKeyLast = 0x109;
constexpr uintptr_t kVkReturn = 13;
constexpr uintptr_t kBsPushBoxFlag = 0x4;  // dropped from BM_SETSTYLE's style before owner-draw is forced
constexpr int kFadeAlphaTotal = 250;

}  // namespace

int ThemeStateFor(const StateInputs& in, ButtonKind kind)
{
    if (!in.enabled)
        return kDisabled;
    if (in.pressed)
        return kPressed;
    if (in.hot)
        return kHot;
    if (in.isDefault || (kind == ButtonKind::Window && in.focused))
        return kDefaulted;
    return kNormal;
}

int FadeSteps(int newState, int oldState, ButtonKind kind)
{
    // Every case gives 2, 4 or 8; the result must not be 0, because StartFade divides by it.
    switch (newState) {
    case kNormal:
        return oldState == kHot ? 8 : 4;
    case kHot:
        return oldState == kPressed ? 4 : 2;
    case kPressed:
        return 2;
    case kDisabled:
        return kind == ButtonKind::Window ? 2 : 4;
    case kDefaulted:
        return oldState == kHot ? 8 : 2;
    default:
        return 2;
    }
}

int TakeState(Animation& animation, int newState)
{
    const int oldState = animation.themeState;
    animation.themeState = newState;
    // At the first paint old and new are equal, so the caller sees no change to animate.
    return oldState == kNoState ? newState : oldState;
}

void StartFade(Animation& animation, int newState, int oldState, ButtonKind kind)
{
    animation.fadeStepsLeft = FadeSteps(newState, oldState, kind);
    // Eight steps give 250 / 8 = 31, so the alpha starts at 248 and falls by 31 each tick.
    animation.alphaStep = kFadeAlphaTotal / animation.fadeStepsLeft;
}

bool AnimationTick(Animation& animation)
{
    if (animation.fadeStepsLeft > 0) {
        // The step that reaches 0 also asks for a repaint, which draws the new look without the
        // snapshot.
        --animation.fadeStepsLeft;
        return true;
    }
    if (animation.themeState != kDefaulted)
        return false;
    ++animation.pulseCounter;
    if (animation.pulseCounter > kPulseLast)
        animation.pulseCounter = 0;
    // Every other tick: the pulsing button repaints every 100 ms.
    return animation.pulseCounter % 2 == 0;
}

int FadeFrame(Animation& animation)
{
    if (animation.fadeStepsLeft <= 0)
        return 0;
    animation.pulseCounter = 0;
    return animation.alphaStep * animation.fadeStepsLeft;
}

int PulseOpacity(int counter)
{
    // counter × 12.5, truncated, in integers.
    int opacity = counter * 25 / 2;
    // Counter 10 gives 125 and 20 gives 250; at 30, 375 becomes 500 - 375 = 125.
    if (counter >= 20)
        opacity = 500 - opacity;
    return opacity;
}

uint32_t TextFormatFromStyle(uint32_t style)
{
    uint32_t flags = 0;
    // Both horizontal bits together, or neither, mean centred; the vertical bits work the same
    // way.
    switch (style & kBsHorizontalMask) {
    case kBsLeft:
        flags |= kDtLeft;
        break;
    case kBsRight:
        flags |= kDtRight;
        break;
    default:
        flags |= kDtCenter;
        break;
    }
    switch (style & kBsVerticalMask) {
    case kBsTop:
        flags |= kDtTop;
        break;
    case kBsBottom:
        flags |= kDtBottom;
        break;
    default:
        flags |= kDtVCenter;
        break;
    }
    if (!(style & kBsMultiLine))
        flags |= kDtSingleLine;
    return flags;
}

int CheckStateAfterClick(bool pushLike, int checkState)
{
    if (!pushLike)
        return 0;
    return checkState != 0 ? 0 : 1;
}

uint32_t DialogCode(bool enabled, bool isDefault, bool wantsEnter)
{
    if (!enabled)
        return kDlgcButton;
    uint32_t code = kDlgcButton | (isDefault ? kDlgcDefPushButton : kDlgcUndefPushButton);
    if (wantsEnter)
        code |= kDlgcWantMessage;
    return code;
}

bool IsEnterMessage(uint32_t message, uintptr_t key)
{
    // The range takes in WM_CHAR, whose character code for Enter is also 13.
    return message >= kWmKeyFirst && message <= kWmKeyLast && key == kVkReturn;
}

uintptr_t OwnerDrawStyle(uintptr_t requested)
{
    // Owner-draw is 0xB, which lacks bit 0x4. If that bit stayed, a requested 0x5 would become
    // type 0xF instead of 0xB.
    return (requested & ~kBsPushBoxFlag) | kBsOwnerDraw;
}

bool IsDefaultPushStyle(uintptr_t requested)
{
    // The whole type field is compared because other types, such as owner-draw 0xB, also have bit
    // 0x1 set.
    return (requested & kBsTypeMask) == kBsDefPushButton;
}

int ClickCode(bool beganWithDoubleClick, bool notifyStyle)
{
    return beganWithDoubleClick && notifyStyle ? kBnDoubleClicked : kBnClicked;
}

uint32_t ClassicFrameFlags(bool enabled, bool pressed, bool pushed, bool pushLike, int checkState)
{
    uint32_t flags = kDfcsButtonPush;
    if (!enabled)
        flags |= kDfcsInactive;
    else if (pressed)
        flags |= kDfcsPushed;
    if (!pushed && pushLike && checkState != 0)
        flags |= kDfcsChecked;
    return flags;
}

}  // namespace buttonve
