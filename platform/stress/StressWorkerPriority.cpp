/*
 * Lowers and pins the calling worker thread, and keeps a handle to it by worker number so that a
 * stop on another thread can raise it. Each filled slot owns its handle, and g_workerLock guards
 * the table. Outside Windows the same functions are empty.
 */
#include "platform/stress/StressWorkerPriority.h"

#ifdef _WIN32

#include <windows.h>

#include <mutex>

#include "platform/stress/StressWords.h"

namespace stresskit {
namespace {

// Handles of the running workers' threads, by worker number, so that a stop can raise them.
std::mutex g_workerLock;
HANDLE g_workerThreads[kStressMaxWorkers] = {};

}  // namespace

void SetStressWorkerPriority(uint32_t workerNumber, uint32_t workerCount) {
    // Below normal: the user interface stays responsive while every core is loaded.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) &&
        workerNumber < sizeof(DWORD_PTR) * 8) {
        // Worker 5 gets mask 0x20; if the process may not use processor 5, the thread keeps its
        // affinity.
        const DWORD_PTR mask = DWORD_PTR(1) << workerNumber;
        if (processMask & mask) {
            SetThreadAffinityMask(GetCurrentThread(), mask);
        }
    }
    if (workerNumber >= static_cast<uint32_t>(kStressMaxWorkers)) {
        return;
    }
    HANDLE self = nullptr;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so a stop needs
    // this real one.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                         THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE, 0)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_workerLock);
    // A slot still filled by an earlier worker is closed first, or its handle would leak.
    if (g_workerThreads[workerNumber]) {
        CloseHandle(g_workerThreads[workerNumber]);
    }
    g_workerThreads[workerNumber] = self;
}

void ForgetStressWorker(uint32_t workerNumber) {
    if (workerNumber >= static_cast<uint32_t>(kStressMaxWorkers)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_workerLock);
    if (g_workerThreads[workerNumber]) {
        CloseHandle(g_workerThreads[workerNumber]);
        g_workerThreads[workerNumber] = nullptr;
    }
}

void RaiseStressWorkersForStop() {
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    // Held through the loop so that ForgetStressWorker cannot close a handle while it is in use.
    std::lock_guard<std::mutex> lock(g_workerLock);
    for (HANDLE thread : g_workerThreads) {
        if (thread) {
            SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
        }
    }
}

}  // namespace stresskit

#else

namespace stresskit {

void SetStressWorkerPriority(uint32_t, uint32_t) {}
void ForgetStressWorker(uint32_t) {}
void RaiseStressWorkersForStop() {}

}  // namespace stresskit

#endif
