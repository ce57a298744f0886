// One bound shared by several waits in a row: each wait gets what the earlier ones have left of it.
#ifndef TARNWICK_PLATFORM_WAIT_WAITBUDGET_H
#define TARNWICK_PLATFORM_WAIT_WAITBUDGET_H

#include <windows.h>

class WaitBudget {
public:
    explicit WaitBudget(DWORD totalMs) : m_start(GetTickCount()), m_totalMs(totalMs) {}

    // What is left of the bound now, in milliseconds; 0 once it has passed. GetTickCount, not
    // GetTickCount64: the program runs on Windows XP too; unsigned subtraction survives the counter's wrap.
    DWORD LeftMs() const
    {
        const DWORD spent = GetTickCount() - m_start;
        return spent >= m_totalMs ? 0 : m_totalMs - spent;
    }

private:
    DWORD m_start;
    DWORD m_totalMs;
};

#endif
