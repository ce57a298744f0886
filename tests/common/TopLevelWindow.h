// Finding another process's top-level window by class and caption, and the one bounded wait for one to
// show. FindWindowEx compares the class and the caption itself: no window is sent a message, so a busy one
// cannot hold the search up.
#ifndef TARNWICK_TESTS_COMMON_TOPLEVELWINDOW_H
#define TARNWICK_TESTS_COMMON_TOPLEVELWINDOW_H

#include <windows.h>

#include "tests/common/PollUntil.h"

// A top-level window of the process with this class (any class for null) and caption, shown or hidden
// (only a shown one when `shown`); null when there is none.
inline HWND FindTopLevel(DWORD processId, const wchar_t* className, const wchar_t* caption, bool shown = false)
{
    HWND window = nullptr;
    while ((window = ::FindWindowExW(nullptr, window, className, caption)) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId && (!shown || ::IsWindowVisible(window)))
            return window;
    }
    return nullptr;
}

// Waits (at most timeoutMs) for a visible top-level window of the process with this class (any class for
// null) and caption. Null when none showed in time, or when the process (if its handle is given) ended
// first.
inline HWND WaitForTopLevel(DWORD processId, const wchar_t* className, const wchar_t* caption, DWORD timeoutMs,
                            HANDLE process = nullptr)
{
    HWND window = nullptr;
    const auto shown = [&] { return (window = FindTopLevel(processId, className, caption, true)) != nullptr; };
    const auto ended = [&] { return process != nullptr && ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; };
    return PollUntil([&] { return shown() || ended(); }, timeoutMs, 20) && shown() ? window : nullptr;
}

#endif
