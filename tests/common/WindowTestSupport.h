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

// Runs a script on a helper thread while the calling thread runs a modal window. A watchdog timer of the
// calling thread closes every dialog of the thread after watchdogMs, so that a failed script cannot
// leave a modal loop running for ever.
class ModalScript {
public:
    explicit ModalScript(std::function<void()> script, UINT watchdogMs = 20000);
    ~ModalScript();
    void Join();

private:
    std::thread m_thread;
    UINT_PTR m_watchdog;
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
