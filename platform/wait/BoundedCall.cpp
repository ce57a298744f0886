/*
 * Runs a heap-owned copy of the work on its own thread, which frees it afterwards, and waits on
 * the thread's handle while still handling sent messages.
 */
#include "platform/wait/BoundedCall.h"

#include "platform/wait/SentMessageWait.h"

namespace {

DWORD WINAPI RunWork(LPVOID param)
{
    auto* work = static_cast<std::function<void()>*>(param);
    (*work)();
    delete work;
    return 0;
}

}  // namespace

CBoundedCall::CBoundedCall(std::function<void()> work)
{
    auto* owned = new std::function<void()>(std::move(work));
    m_thread = CreateThread(nullptr, 0, &RunWork, owned, 0, nullptr);
    if (m_thread == nullptr)
        RunWork(owned);
}

CBoundedCall::~CBoundedCall()
{
    if (m_thread != nullptr)
        CloseHandle(m_thread);
}

bool CBoundedCall::WaitWithin(DWORD waitMs)
{
    // A null handle means the constructor already ran the work itself.
    return m_thread == nullptr || WaitDispatchingSentMessages(m_thread, waitMs) == WAIT_OBJECT_0;
}
