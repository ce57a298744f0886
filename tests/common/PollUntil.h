// The one bounded poll of the tests, the benchmarks and the tools: a condition is checked until it holds
// or the bound has passed, and between the checks the calling thread's messages are handled, so that its
// windows keep answering what other threads send them.
#ifndef TARNWICK_TESTS_COMMON_POLLUNTIL_H
#define TARNWICK_TESTS_COMMON_POLLUNTIL_H

#include <windows.h>

// A generous bound for what usually happens well within a second.
constexpr DWORD kPollBoundMs = 15000;

// True as soon as the condition holds; false when it still does not at the bound (it is checked once more
// then). The condition is checked at once, then about every pollMs.
template <typename Condition>
bool PollUntil(Condition condition, DWORD timeoutMs = kPollBoundMs, DWORD pollMs = 10)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        if (::GetTickCount64() >= deadline)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, pollMs, QS_ALLINPUT);
    }
}

#endif
