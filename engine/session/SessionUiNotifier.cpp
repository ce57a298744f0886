#include "engine/session/SessionUiNotifier.h"

#include "platform/sync/ScopedLock.h"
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
    {
        ScopedLock hold(m_lock);
        m_callback = callback;
        m_context = context;
    }
    for (;;) {
        bool othersCalling;
        {
            ScopedLock hold(m_lock);
            othersCalling = m_inFlight > t_callDepth;
        }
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
    ScopedLock hold(m_lock);
    return m_callback != nullptr;
}

void CSessionUiNotifier::Notify(int code, const wchar_t* text, int a, int b, float x)
{
    SessionUiCallback callback;
    void* context;
    {
        ScopedLock hold(m_lock);
        callback = m_callback;
        context = m_context;
        if (callback != nullptr)
            ++m_inFlight;
    }
    if (callback == nullptr)
        return;

    ++t_callDepth;
    callback(context, code, text, a, b, x);
    --t_callDepth;

    {
        ScopedLock hold(m_lock);
        --m_inFlight;
    }
    if (m_callEnded != nullptr)
        SetEvent(m_callEnded);
}
