// Helpers of the window tests: a host window to put controls on, bounded waits for windows that another
// thread shows, reading controls, and reading a window's pixels into memory.
#ifndef TARNWICK_TESTS_COMMON_WINDOWTESTSUPPORT_H
#define TARNWICK_TESTS_COMMON_WINDOWTESTSUPPORT_H

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/PollUntil.h"

namespace wintest {

// Waits (at most timeoutMs) for a visible top-level dialog with this caption; null when none came.
HWND WaitForDialog(const wchar_t* caption, DWORD timeoutMs = kPollBoundMs);
// This process's top-level windows, one a line (handle, class, caption, shown or hidden, owner, thread):
// for the message of a wait that failed, to tell a window that never came from one that was hidden,
// another one with the same caption, or one left over from an earlier test.
std::string TopLevelWindows();
// Waits (at most timeoutMs) until the window is gone.
bool WaitForGone(HWND hwnd, DWORD timeoutMs = kPollBoundMs);
// The text of a control of another thread's window (WM_GETTEXT).
std::wstring ControlText(HWND dialog, int id);
// The control's rectangle in its dialog's client coordinates.
RECT ControlRect(HWND dialog, int id);

// The bound of a modal script's whole run, counted from its start (ModalScript): well past what any script
// takes with each of its waits bounded by kPollBoundMs, and within the time limit of an entry.
constexpr UINT kModalScriptRunBoundMs = 5 * kPollBoundMs;

// Runs a script on a helper thread while the calling thread runs a modal window (Join once it has ended). So
// that a failed script cannot leave the modal loop running for ever, the calling thread's dialogs get
// closeAfterMs to close once the script has ended (its last step usually closes them); then every dialog of
// that thread is closed, and again after every further closeAfterMs. Counted from the script's end, not its
// start, that bound only stops a hang: the script's own waits, each bounded by kPollBoundMs, may all take long
// on a busy machine without a dialog being closed under them. A script stuck in a send whose handler waits for
// a dialog of the calling thread (a nested message box) never ends, though: a second watchdog, counted from
// the script's start, fails the test once the script has run for runBoundMs and closes the calling thread's
// dialogs then, and again after every further closeAfterMs, until the script has ended. Join handles what is
// sent to the calling thread's windows while it waits for the script, so a script's send to one of them (a
// dialog that has ended but is still a window) is answered, not left waiting on a thread that waits for it.
class ModalScript {
public:
    explicit ModalScript(std::function<void()> script, UINT closeAfterMs = kPollBoundMs,
                         UINT runBoundMs = kModalScriptRunBoundMs);
    ~ModalScript();
    void Join();

private:
    HANDLE m_ended;   // set by the script's thread: the script has returned
    HANDLE m_joined;  // set by Join: the modal loop has ended
    std::thread m_script;
    std::thread m_watchdog;
};

// Client-area pixels of a window as COLORREF values, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> data;
    COLORREF At(int x, int y) const { return data[static_cast<size_t>(y * width + x)]; }
};
Pixels Capture(HWND hwnd);
// Pixels of what a drawing function paints into a fresh 32-bit bitmap filled with background first.
Pixels Render(int width, int height, COLORREF background, const std::function<void(HDC)>& draw);

// Processes the calling thread's pending messages (painting included).
void PumpMessages();

}  // namespace wintest

#endif
