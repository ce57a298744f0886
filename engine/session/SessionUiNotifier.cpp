#include "engine/session/SessionUiNotifier.h"

#include "platform/wait/SentMessageWait.h"

namespace {

// Calls under way on this thread (a callback may clear its own registration; it must not wait for itself).
thread_local int t_callDepth = 0;

// How often Set re-checks the count while it waits, in case a pulse was taken by another waiter.
constexpr DWORD kRecheckMs = 50;

}  // namespace

CSessionUiNotifier::CSessionUiNotifier()
{
    InitializeCriticalSection(&m_lock);
    m_callEnded = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CSessionUiNotifier::~CSessionUiNotifier()
{
    if (m_callEnded != nullptr)
        CloseHandle(m_callEnded);
    DeleteCriticalSection(&m_lock);
}

void CSessionUiNotifier::Set(SessionUiCallback callback, void* context)
{
    EnterCriticalSection(&m_lock);
    m_callback = callback;
    m_context = context;
    LeaveCriticalSection(&m_lock);
    for (;;) {
        EnterCriticalSection(&m_lock);
        const bool othersCalling = m_inFlight > t_callDepth;
        LeaveCriticalSection(&m_lock);
        if (!othersCalling)
            return;
        if (m_callEnded == nullptr) {
            Sleep(1);
            continue;
        }
        WaitDispatchingSentMessages(m_callEnded, kRecheckMs);
    }
}

bool CSessionUiNotifier::IsSet() const
{
    EnterCriticalSection(&m_lock);
    const bool set = m_callback != nullptr;
    LeaveCriticalSection(&m_lock);
    return set;
}

void CSessionUiNotifier::Notify(int code, const wchar_t* text, int a, int b, float x)
{
    EnterCriticalSection(&m_lock);
    const SessionUiCallback callback = m_callback;
    void* const context = m_context;
    if (callback != nullptr)
        ++m_inFlight;
    LeaveCriticalSection(&m_lock);
    if (callback == nullptr)
        return;

    ++t_callDepth;
    callback(context, code, text, a, b, x);
    --t_callDepth;

    EnterCriticalSection(&m_lock);
    --m_inFlight;
    LeaveCriticalSection(&m_lock);
    if (m_callEnded != nullptr)
        SetEvent(m_callEnded);
}
