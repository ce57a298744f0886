// Watches that a running program keeps answering: from a thread of its own it sends WM_NULL with a bound
// (SendMessageTimeout, across processes) to every visible top-level window of the process, over and over
// while a scenario runs. A window whose thread does not handle it within the bound is stuck: a deadlock
// or a wait that handles no sent messages. The bound only stops a hang (kPollBoundMs by default): a thread
// that is only slow on a busy machine is not stuck.
#ifndef TARNWICK_TESTS_E2E_ANSWERWATCHDOG_H
#define TARNWICK_TESTS_E2E_ANSWERWATCHDOG_H

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/common/PollUntil.h"

namespace e2e {

class AnswerWatchdog {
public:
    explicit AnswerWatchdog(DWORD processId, DWORD boundMs = kPollBoundMs, DWORD periodMs = 200);
    ~AnswerWatchdog();
    AnswerWatchdog(const AnswerWatchdog&) = delete;
    AnswerWatchdog& operator=(const AnswerWatchdog&) = delete;

    void Stop();
    // Windows that did not answer in time, and the caption of the last of them.
    int Stuck() const { return m_stuck.load(); }
    std::wstring LastStuck() const;
    // Rounds made with at least one window asked.
    int Rounds() const { return m_rounds.load(); }

private:
    void Run();
    static BOOL CALLBACK Visit(HWND window, LPARAM self);

    DWORD m_processId;
    DWORD m_boundMs;
    DWORD m_periodMs;
    HANDLE m_stop;
    std::atomic<int> m_stuck{0};
    std::atomic<int> m_rounds{0};
    int m_askedThisRound = 0;
    mutable std::mutex m_lock;
    std::wstring m_lastStuck;
    std::thread m_thread;
};

}  // namespace e2e

#endif
