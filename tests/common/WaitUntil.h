// Polling for a condition in Windows tests: every 10 ms, handling the calling thread's messages meanwhile
// (a worker may be sending it one), for at most a generous bound.
#ifndef TARNWICK_TESTS_COMMON_WAITUNTIL_H
#define TARNWICK_TESTS_COMMON_WAITUNTIL_H

#include <windows.h>

constexpr DWORD kWaitUntilBoundMs = 15000;

template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = kWaitUntilBoundMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

#endif
