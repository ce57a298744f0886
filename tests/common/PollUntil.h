// The one bounded poll of the tests, the benchmarks and the tools: a condition is checked until it holds
// or the bound has passed, and between the checks the calling thread's messages are handled, so that its
// windows keep answering what other threads send them.
#ifndef TARNWICK_TESTS_COMMON_POLLUNTIL_H
#define TARNWICK_TESTS_COMMON_POLLUNTIL_H

#include <windows.h>

// A generous bound for what usually happens well within a second. Beside four busy loops per core and a whole
// test run, a thread's first window once took over 15 s to be made.
constexpr DWORD kPollBoundMs = 60000;

// How the poll hands on a message of the thread by default: translated and dispatched.
inline void TranslateAndDispatch(MSG& msg)
{
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

// True as soon as the condition holds; false when it still does not at the bound (it is checked once more
// then). The condition is checked at once, then about every pollMs. Every message of the thread goes to
// dispatch first (a window framework's own, for dialog keys).
template <typename Condition, typename Dispatch = void (*)(MSG&)>
bool PollUntil(Condition condition, DWORD timeoutMs = kPollBoundMs, DWORD pollMs = 10,
               Dispatch dispatch = TranslateAndDispatch)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            dispatch(msg);
        if (condition())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return false;
        const ULONGLONG left = deadline - now;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < pollMs ? left : pollMs), QS_ALLINPUT);
    }
}

#endif
