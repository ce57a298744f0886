// Glass auto-subclassing: a window whose bottom band is glass hands itself to AeroAutoSubclass, which
// binds dwmapi and uxtheme by name, starts buffered painting and puts a glass window procedure on each
// untagged direct child whose window class it knows. While the desktop is composed those procedures repaint
// their controls through buffers with an explicit alpha channel and draw their text as composited theme
// text with a glow, so that the controls stay visible on glass; while it is not, they step aside.
//
// Every attached window (the entry's window and each subclassed control) carries its AeroSubclassState in
// the window property "AeroAutoSubclass". Failures are reported as BOOL results with the thread's last error.
#ifndef TARNWICK_CONTROLS_GLASS_AEROSUBCLASS_H
#define TARNWICK_CONTROLS_GLASS_AEROSUBCLASS_H

#include <windows.h>

#include "controls/glass/ModuleHolder.h"

struct AnimationPlayback;

// Bits of AeroSubclassState::flags.
constexpr DWORD ASF_EDIT_REPAINT = 0x01;    // an edit's buffered repaint is pending
constexpr DWORD ASF_FRAME = 0x02;           // the generic repaint frames the painted rectangle in black
constexpr DWORD ASF_CAPTURE_FIRST = 0x04;   // the animation control is captured for the first time
constexpr DWORD ASF_CAPTURE_SECOND = 0x08;  // ... and for the second
constexpr DWORD ASF_PLAYING = 0x10;         // between an animation's play and stop requests
constexpr DWORD ASF_CARET_HIDDEN = 0x40;    // the edit procedure hid the caret
constexpr DWORD ASF_AVIFILE_INIT = 0x80;    // the animation procedure initialised the AVIFile library

// The per-window state, zero-filled from LocalAlloc. A control's state starts as a copy of its parent's,
// so it points at the same module holders without owning them; only the entry's window owns them.
struct AeroSubclassState {
    DWORD flags;
    WNDPROC previousProc;      // 0 in the entry's window
    ModuleHolder* dwmapi;
    ModuleHolder* uxtheme;
    UINT redrawMessage;        // "AeroAutoSubclassRedraw"
    LONG cachedFirst;          // -1 in a control: an edit's selection start, a track bar's thumb position
    LONG cachedSecond;         // -1 in a control: an edit's selection end
    AnimationPlayback* animation;  // owned; the animation procedure's playback, null elsewhere
};

// The window property that holds the state, and the name registered for the redraw message.
extern const wchar_t kAeroSubclassProperty[];
extern const wchar_t kAeroRedrawMessageName[];
// The user data with which a window is passed over by the enumeration.
constexpr LONG_PTR kAeroPassOverTag = 0x11223344;

// The entry. TRUE when the window is attached and its children were enumerated; FALSE with the last error
// otherwise, and then nothing is left on the window and no module stays loaded. The state stays on the
// window for its life.
BOOL AeroAutoSubclass(HWND window);

// The state that a window carries, or null.
AeroSubclassState* AeroStateOf(HWND window);

// Puts procedure on the control with a copy of the parent's state (flag ORed into its flags). FALSE with
// the last error: ERROR_INVALID_PARAMETER, ERROR_ALREADY_INITIALIZED when the control is attached, or the
// error of the call that failed; a failed attach leaves nothing on the control and frees what it allocated.
BOOL AttachAeroSubclass(HWND control, const AeroSubclassState* parentState, WNDPROC procedure, DWORD flag);
// Puts the previous procedure back, removes the property and frees the state. TRUE.
BOOL DetachAeroSubclass(AeroSubclassState* state, HWND control);

// The class installers: each attaches its procedure to a control whose parent is attached, and the four
// with a follow-up then attach the matching direct children of the control (see the class table).
// FALSE with ERROR_INVALID_PARAMETER (no such control, or no parent), ERROR_FILE_NOT_FOUND (the parent is
// not attached) or the attach's error.
BOOL AeroSubclassComboBox(HWND control);
BOOL AeroSubclassComboBoxEx(HWND control);
BOOL AeroSubclassAnimate(HWND control);
BOOL AeroSubclassEdit(HWND control);
BOOL AeroSubclassListBox(HWND control);
BOOL AeroSubclassStatic(HWND control);
BOOL AeroSubclassListView(HWND control);
BOOL AeroSubclassHeader(HWND control);
BOOL AeroSubclassButton(HWND control);
BOOL AeroSubclassTrackBar(HWND control);
BOOL AeroSubclassUpDown(HWND control);
BOOL AeroSubclassIPAddress(HWND control);
BOOL AeroSubclassDateTimePick(HWND control);
BOOL AeroSubclassTreeView(HWND control);
BOOL AeroSubclassProgress(HWND control);

#endif
