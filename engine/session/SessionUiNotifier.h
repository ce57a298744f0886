// The voltage-test session's notification target: a plain function and its context, registered by the
// wizard's run page and called on the session's worker thread (and, for a reloaded log, on the thread that
// opens the log).
//
// A call is made outside the notifier's lock: the callback reaches the page's controls with window
// messages sent to the user-interface thread, and no thread may send a message while it holds a lock that
// thread can want. So that a page never gets a call after it cleared (or replaced) its registration, Set
// and Clear wait until calls of the old registration that are under way have returned, handling the
// messages those calls send meanwhile.
#ifndef TARNWICK_ENGINE_SESSION_SESSIONUINOTIFIER_H
#define TARNWICK_ENGINE_SESSION_SESSIONUINOTIFIER_H

#include <windows.h>

// context, code, text, a, b, x
using SessionUiCallback = void (*)(void* context, int code, const wchar_t* text, int a, int b, float x);

class CSessionUiNotifier {
public:
    CSessionUiNotifier();
    ~CSessionUiNotifier();
    CSessionUiNotifier(const CSessionUiNotifier&) = delete;
    CSessionUiNotifier& operator=(const CSessionUiNotifier&) = delete;

    // Registers a target (null: none) and returns when no call of the previous one is under way on
    // another thread.
    void Set(SessionUiCallback callback, void* context);
    void Clear() { Set(nullptr, nullptr); }
    bool IsSet() const;

    // Calls the target, when one is registered, with the arguments as given; text must stay valid for the
    // call only.
    void Notify(int code, const wchar_t* text, int a, int b, float x);

private:
    mutable CRITICAL_SECTION m_lock;  // guards the four fields below; never held during a call
    SessionUiCallback m_callback = nullptr;
    void* m_context = nullptr;
    int m_inFlight = 0;      // calls under way, on any thread
    HANDLE m_callEnded;      // auto-reset: pulsed whenever a call returns
};

#endif
