// Finding a message box that another process shows, reading it and answering it, with bounded waits.
// Another process's controls are read with WM_GETTEXT (GetWindowText does not reach them).
#ifndef TARNWICK_TESTS_COMMON_MESSAGEBOXWATCHER_H
#define TARNWICK_TESTS_COMMON_MESSAGEBOXWATCHER_H

#include <windows.h>

#include <string>

struct MessageBoxSeen {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;   // the message, from the box's text control
};

// Waits at most timeoutMs for a top-level window of that caption owned by the process. False when the
// time is up or the process ended first.
bool WaitForMessageBox(DWORD processId, HANDLE process, const wchar_t* caption, DWORD timeoutMs,
                       MessageBoxSeen* seen);

// Text of a window of any process (WM_GETTEXT, bounded); empty when it does not answer.
std::wstring WindowText(HWND window);

// Presses the box's first button (OK on a box with one button). False when it has none.
bool PressFirstButton(HWND box);

#endif
