// The decisions of the library's themed buttons, apart from their painting: which theme state a button
// shows, how long the cross-fade to a new state lasts, how the default button pulses, how a button's
// style becomes text-drawing flags, and what a click does to the check state. Pure code over plain values
// (no windows.h); the Win32 numbers it needs are named here once.
#ifndef TARNWICK_CONTROLS_BUTTONSTATES_H
#define TARNWICK_CONTROLS_BUTTONSTATES_H

#include <cstdint>

namespace buttonve {

// The push-button states of the theme's "Button" class (part BP_PUSHBUTTON).
enum ThemeState : int {
    kNoState = -1,  // no themed paint yet
    kNormal = 1,
    kHot = 2,
    kPressed = 3,
    kDisabled = 4,
    kDefaulted = 5,
};

// The BUTTON-based button (a subclassed control) or the window-based one (a window of its own class);
// they differ in a few rules.
enum class ButtonKind { Control, Window };

struct StateInputs {
    bool enabled = true;
    bool pressed = false;
    bool hot = false;
    bool isDefault = false;
    bool focused = false;  // counts only for the window-based button, which pulses while it has the focus
};

// Disabled wins over pressed, pressed over hot, hot over default, default over normal.
int ThemeStateFor(const StateInputs& in, ButtonKind kind);

// Timer ticks (50 ms each) of the cross-fade from oldState to newState.
int FadeSteps(int newState, int oldState, ButtonKind kind);

// What a button animates: its theme state, the default button's pulse and a running cross-fade.
struct Animation {
    int themeState = kNoState;
    int pulseCounter = 0;   // 0..40, the phase of the pulse
    int fadeStepsLeft = 0;  // 0 when no fade runs
    int alphaStep = 25;     // the snapshot's alpha falls by this much per step
};

// At a themed paint: stores the new state and returns the state the button showed before (the new one
// at the first themed paint).
int TakeState(Animation& animation, int newState);
// A change of state that is animated (Windows Vista and later): the fade of FadeSteps ticks from the old
// look (which the caller has snapshotted) starts.
void StartFade(Animation& animation, int newState, int oldState, ButtonKind kind);

// One tick of the 50 ms timer after the hot poll (Windows Vista and later only): a running fade takes a
// step; otherwise a defaulted button advances its pulse. True when the button must be repainted.
bool AnimationTick(Animation& animation);

// A painted frame of a running fade: the snapshot's constant alpha (0 when no fade runs). While a fade
// runs the pulse waits at its start.
int FadeFrame(Animation& animation);

// The strength of the pulse's hot look, 0..250: rises over counter 0..19, 250 at 20, falls to 0 at 40.
int PulseOpacity(int counter);

// Text-drawing flags (DT_*) from a button's style (BS_*): horizontal and vertical alignment, one line
// unless BS_MULTILINE.
uint32_t TextFormatFromStyle(uint32_t style);

// The check state after a click that ended over the button: a push-like button toggles, any other
// returns to 0.
int CheckStateAfterClick(bool pushLike, int checkState);

// The dialog code (DLGC_*) a button answers: a plain button when disabled, otherwise a default or
// non-default push button, plus "wants this message" when the window-based button sees Enter.
uint32_t DialogCode(bool enabled, bool isDefault, bool wantsEnter);

// Whether a key message (WM_KEYDOWN .. WM_SYSDEADCHAR) carrying this key is Enter.
bool IsEnterMessage(uint32_t message, uintptr_t key);

// BM_SETSTYLE's wParam as passed on to the control: the button stays owner-drawn whatever the dialog
// manager asks for.
uintptr_t OwnerDrawStyle(uintptr_t requested);

// BS_DEFPUSHBUTTON in BM_SETSTYLE's wParam.
bool IsDefaultPushStyle(uintptr_t requested);

// The notification of a completed click: BN_DOUBLECLICKED for a press begun by a double click on a
// BS_NOTIFY button, else BN_CLICKED.
int ClickCode(bool beganWithDoubleClick, bool notifyStyle);

// DrawFrameControl flags of the classic face: a push button, inactive when disabled, else pushed when
// pressed; checked when not pushed and a push-like button's check state is set.
uint32_t ClassicFrameFlags(bool enabled, bool pressed, bool pushed, bool pushLike, int checkState);

// The Win32 numbers these rules speak of.
constexpr uint32_t kBsDefPushButton = 0x1;
constexpr uint32_t kBsOwnerDraw = 0xB;
constexpr uint32_t kBsTypeMask = 0xF;
constexpr uint32_t kBsIcon = 0x40;
constexpr uint32_t kBsBitmap = 0x80;
constexpr uint32_t kBsLeft = 0x100;
constexpr uint32_t kBsRight = 0x200;
constexpr uint32_t kBsHorizontalMask = 0x300;
constexpr uint32_t kBsTop = 0x400;
constexpr uint32_t kBsBottom = 0x800;
constexpr uint32_t kBsVerticalMask = 0xC00;
constexpr uint32_t kBsPushLike = 0x1000;
constexpr uint32_t kBsMultiLine = 0x2000;
constexpr uint32_t kBsNotify = 0x4000;

constexpr uint32_t kDtLeft = 0x0;
constexpr uint32_t kDtCenter = 0x1;
constexpr uint32_t kDtRight = 0x2;
constexpr uint32_t kDtTop = 0x0;
constexpr uint32_t kDtVCenter = 0x4;
constexpr uint32_t kDtBottom = 0x8;
constexpr uint32_t kDtWordBreak = 0x10;
constexpr uint32_t kDtSingleLine = 0x20;
constexpr uint32_t kDtHidePrefix = 0x100000;

constexpr uint32_t kDlgcWantMessage = 0x4;
constexpr uint32_t kDlgcDefPushButton = 0x10;
constexpr uint32_t kDlgcUndefPushButton = 0x20;
constexpr uint32_t kDlgcButton = 0x2000;

constexpr int kBnClicked = 0;
constexpr int kBnDoubleClicked = 5;
constexpr int kBnSetFocus = 6;
constexpr int kBnKillFocus = 7;

constexpr uint32_t kDfcsButtonPush = 0x10;
constexpr uint32_t kDfcsInactive = 0x100;
constexpr uint32_t kDfcsPushed = 0x200;
constexpr uint32_t kDfcsChecked = 0x400;

// The one timer of every button: hot tracking, fades and the pulse.
constexpr unsigned kTimerId = 200;
constexpr unsigned kTimerMs = 50;
constexpr int kPulseLast = 40;

}  // namespace buttonve

#endif
