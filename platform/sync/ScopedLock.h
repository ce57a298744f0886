// Holds a critical section for the lifetime of a scope: entered at construction, left at destruction, so
// that no early return or exception leaves a lock held. The one scoped lock of the program.
#ifndef TARNWICK_PLATFORM_SYNC_SCOPEDLOCK_H
#define TARNWICK_PLATFORM_SYNC_SCOPEDLOCK_H

#include <windows.h>

class ScopedLock {
public:
    explicit ScopedLock(CRITICAL_SECTION& section) : m_section(section) { ::EnterCriticalSection(&m_section); }
    ~ScopedLock() { ::LeaveCriticalSection(&m_section); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

#endif
