// Finding Tarnwick's main window from a test, a benchmark or a tool: a top-level window of the dialog class
// with the program's caption.
#ifndef TARNWICK_TESTS_COMMON_MAINWINDOWSEARCH_H
#define TARNWICK_TESTS_COMMON_MAINWINDOWSEARCH_H

#include <windows.h>

#include "app/AppTexts.h"

// The main window of that process (of any process when processId is 0), shown or hidden; null when there
// is none. FindWindowEx compares the caption itself: no window is sent a message, so a busy one cannot hold
// the search up.
inline HWND FindMainWindow(DWORD processId = 0)
{
    HWND window = nullptr;
    while ((window = ::FindWindowExW(nullptr, window, kDialogClassName, kMainWindowTitle)) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (processId == 0 || owner == processId)
            return window;
    }
    return nullptr;
}

#endif
