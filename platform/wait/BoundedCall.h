// Work that may hang (a power call, a driver call, a lock held across one) run on a thread of its own, so
// that whoever must not hang with it waits for it only within a bound. A thread that outlives the wait is
// never killed: it ends when its call returns, and may be waited for again.
#ifndef TARNWICK_PLATFORM_WAIT_BOUNDEDCALL_H
#define TARNWICK_PLATFORM_WAIT_BOUNDEDCALL_H

#include <windows.h>

#include <functional>

class CBoundedCall {
public:
    // Starts the work on a new thread. The work must own (by value, or by a shared pointer) all it uses
    // that may go before the thread ends. When no thread can be made, the work runs here, unbounded: it is
    // still done.
    explicit CBoundedCall(std::function<void()> work);
    // Only the handle goes; the thread runs on.
    ~CBoundedCall();
    CBoundedCall(const CBoundedCall&) = delete;
    CBoundedCall& operator=(const CBoundedCall&) = delete;

    // Waits at most waitMs (INFINITE: to the end) for the work, handling what other threads send to this
    // one meanwhile (the end of the log-on among them); true once it has ended.
    bool WaitWithin(DWORD waitMs);

private:
    HANDLE m_thread = nullptr;
};

#endif
