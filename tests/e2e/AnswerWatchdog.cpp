/*
 * A worker thread alternates between asking the windows and sleeping on a stop event. Run
 * enumerates the top-level windows through Visit, which filters them by process and records the
 * failures. Readers on other threads see atomic counters and a caption guarded by a mutex.
 */
#include "tests/e2e/AnswerWatchdog.h"

namespace e2e {

// The thread is the last member declared, so the event, counters and lock exist before Run uses
// them.
AnswerWatchdog::AnswerWatchdog(DWORD processId, DWORD boundMs, DWORD periodMs)
    : m_processId(processId), m_boundMs(boundMs), m_periodMs(periodMs),
      m_stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this] { Run(); })
{
}

AnswerWatchdog::~AnswerWatchdog()
{
    // Joining comes first because Run still waits on the handle closed next.
    Stop();
    ::CloseHandle(m_stop);
}

void AnswerWatchdog::Stop()
{
    ::SetEvent(m_stop);
    // False on a second Stop, such as the destructor's after an explicit one.
    if (m_thread.joinable())
        m_thread.join();
}

std::wstring AnswerWatchdog::LastStuck() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastStuck;
}

void AnswerWatchdog::Run()
{
    do {
        m_askedThisRound = 0;
        ::EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
        if (m_askedThisRound > 0)
            ++m_rounds;
    } while (::WaitForSingleObject(m_stop, m_periodMs) == WAIT_TIMEOUT);
}

BOOL CALLBACK AnswerWatchdog::Visit(HWND window, LPARAM param)
{
    auto* self = reinterpret_cast<AnswerWatchdog*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != self->m_processId || !::IsWindowVisible(window))
        return TRUE;
    ++self->m_askedThisRound;
    DWORD_PTR result = 0;
    // Zero may also mean the window was destroyed meanwhile, which does not count as stuck.
    if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, self->m_boundMs, &result) == 0 &&
        ::IsWindow(window)) {
        wchar_t caption[128] = {};
        ::GetWindowTextW(window, caption, 128);  // another process's caption is read without a message
        // Counts failures, not distinct windows: one stuck for three rounds adds three.
        ++self->m_stuck;
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_lastStuck = caption;
    }
    return TRUE;
}

}  // namespace e2e
