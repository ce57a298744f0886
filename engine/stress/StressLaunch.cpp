#include "engine/stress/StressLaunch.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/stress/TortureTest.h"
#include "platform/stress/StressWords.h"
#include "platform/wait/SentMessageWait.h"

// Launches are numbered. A stop applies to every launch registered before it, even one whose launcher has
// not started its workers yet; a new launch stops the one before it and then waits for it to end, so only
// one launch's workers ever run. g_stateLock guards the numbers together with the shared words' updates:
// g_stressWorkersActive is non-zero exactly while some registered launch has not finished, and
// g_stressWorkersStopping is cleared only when the last of them finishes or when a newer launch begins
// after the older ones have ended.

namespace {

std::mutex g_stateLock;
uint32_t g_lastSerial = 0;  // the newest launch
uint32_t g_stopSerial = 0;  // launches up to this one are to stop
int g_pending = 0;          // registered launches that have not finished
bool g_running = false;     // a launcher is past its start and may have workers

std::mutex g_launchLock;    // held by a launcher from its start to its end

// The workers of the running pass of launch g_begunSerial: how many have begun, and when the last did.
uint32_t g_begunSerial = 0;
uint32_t g_begun = 0;
bool g_allBegun = false;
std::chrono::steady_clock::time_point g_allBegunAt;

void* DefaultAllocate(size_t bytes) { return std::malloc(bytes); }

int DefaultTorture(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int minFftK, int maxFftK,
                   StressResultCallback callback, void* context) {
    return RunTortureTest(memoryMb, workerNumber, minutes, workerCount, minFftK, maxFftK, callback, context);
}

StressLaunchSeams g_seams = {DefaultAllocate, DefaultTorture};

void Register(StressLaunchRecord* record) {
    std::lock_guard<std::mutex> lock(g_stateLock);
    record->launchSerial = ++g_lastSerial;
    ++g_pending;
    const int count = record->workerCount > 0 ? static_cast<int>(record->workerCount) : 1;
    g_stressWorkersActive.store(count);
}

void Finish() {
    std::lock_guard<std::mutex> lock(g_stateLock);
    g_running = false;
    if (--g_pending == 0) {
        g_stressWorkersActive.store(0);
        g_stressWorkersStopping.store(0);
    }
}

void Report(const StressLaunchRecord* record, int code) {
    if (record->callback) {
        record->callback(record->context, code);
    }
}

DWORD WINAPI WorkerThread(LPVOID argument) {
    DispatchStressWorker(static_cast<StressLaunchRecord*>(argument));
    return 0;
}

// One pass of steps 3 to 5: set up, start the workers, run worker 0 here, wait, combine.
// Returns the combined result, or -1 when the launch could not run (already reported as failed).
int RunWorkers(StressLaunchRecord* record) {
    const uint32_t count = record->workerCount;
    if (!PrepareStressWorkers(count)) {
        // Nothing can be tested; the caller waits for a result, and an untested voltage is no pass.
        Report(record, kStressReportFailed);
        return -1;
    }
    StressLaunchRecord* copies[kStressMaxWorkers] = {};
    HANDLE threads[kStressMaxWorkers] = {};
    uint32_t started = 1;
    bool missing = false;
    for (uint32_t i = 1; i < count; ++i) {
        StressLaunchRecord* copy = static_cast<StressLaunchRecord*>(g_seams.allocate(sizeof(StressLaunchRecord)));
        if (!copy) {
            missing = true;
            break;
        }
        *copy = *record;
        copy->workerNumber = i;
        copy->result = 0;
        HANDLE thread = CreateThread(nullptr, 0, WorkerThread, copy, 0, nullptr);
        if (!thread) {
            std::free(copy);
            missing = true;
            break;
        }
        copies[i] = copy;
        threads[i] = thread;
        started = i + 1;
    }
    if (missing) {
        // A core without its worker would go untested: stop those already running (they end without a
        // report) and report the launch as failed once.
        StopStressWorkers();
    } else {
        record->workerNumber = 0;
        DispatchStressWorker(record);
    }
    int results[kStressMaxWorkers] = {};
    results[0] = missing ? kTortureStopped : record->result;
    for (uint32_t i = 1; i < started; ++i) {
        WaitForSingleObject(threads[i], INFINITE);
        CloseHandle(threads[i]);
        results[i] = copies[i]->result;
        std::free(copies[i]);
    }
    if (missing) {
        Report(record, kStressReportFailed);
        return -1;
    }
    return CombineStressResults(results, started);
}

}  // namespace

void InitStressEngine() { InitStressKit(); }

StressLaunchRecord* AllocateStressLaunchRecord(uint32_t workerCount, int minutes, StressResultCallback callback,
                                               void* context) {
    void* memory = g_seams.allocate(sizeof(StressLaunchRecord));
    if (!memory) {
        return nullptr;
    }
    StressLaunchRecord* record = static_cast<StressLaunchRecord*>(memory);
    *record = StressLaunchRecord{};
    record->workerCount = workerCount;
    record->minutes = minutes;
    record->minFftK = 128;
    record->maxFftK = 1024;
    record->memoryMb = 8;
    record->callback = callback;
    record->context = context;
    return record;
}

void FreeStressLaunchRecord(StressLaunchRecord* record) { std::free(record); }

int StartStressTest(uint32_t workerCount, int minutes, StressResultCallback callback, void* context) {
    StressLaunchRecord* record = AllocateStressLaunchRecord(workerCount, minutes, callback, context);
    if (!record) {
        return 2;
    }
    g_stressLaunchType.store(kStressLaunchTorture);
    for (int i = 0; i < kStressMaxWorkers; ++i) {
        g_stressWorkerEnabled[i].store(static_cast<uint32_t>(i) < workerCount ? 1 : 0);
    }
    Register(record);
    HANDLE thread = CreateThread(nullptr, 0, StressLauncherThread, record, 0, nullptr);
    if (!thread) {
        Finish();
        FreeStressLaunchRecord(record);
        return 2;
    }
    CloseHandle(thread);
    return 0;
}

DWORD WINAPI StressLauncherThread(LPVOID argument) {
    StressLaunchRecord* record = static_cast<StressLaunchRecord*>(argument);
    if (record->launchSerial == 0) {
        Register(record);
    }
    const uint32_t serial = record->launchSerial;
    {
        // A launch still running is stopped before this one's workers start.
        std::lock_guard<std::mutex> lock(g_stateLock);
        if (g_running) {
            if (g_stopSerial < serial - 1) {
                g_stopSerial = serial - 1;
            }
            StopStressWorkers();
        }
    }
    std::lock_guard<std::mutex> launch(g_launchLock);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_stateLock);
            if (serial <= g_stopSerial) {
                break;  // stopped before it began: no workers, no report
            }
            g_running = true;
            g_begunSerial = serial;
            g_begun = 0;
            g_allBegun = false;
            g_stressWorkersActive.store(record->workerCount > 0 ? static_cast<int>(record->workerCount) : 1);
            g_stressWorkersStopping.store(0);
        }
        const int combined = RunWorkers(record);
        if (!IsStressRestartRequest(combined)) {
            break;
        }
    }
    Finish();
    FreeStressLaunchRecord(record);
    return 0;
}

void DispatchStressWorker(StressLaunchRecord* record) {
    {
        std::lock_guard<std::mutex> lock(g_stateLock);
        if (record->launchSerial == g_begunSerial && !g_allBegun && ++g_begun >= record->workerCount) {
            g_allBegun = true;
            g_allBegunAt = std::chrono::steady_clock::now();
        }
    }
    if (g_stressLaunchType.load() == kStressLaunchTorture) {
        record->result = g_seams.torture(record->memoryMb, record->workerNumber, record->minutes, record->workerCount,
                                         record->minFftK, record->maxFftK, record->callback, record->context);
        return;
    }
    // The kit's other launch types (its own number tests) do not exist here; such a launch tests nothing.
    record->result = kTortureHardwareError;
    Report(record, kStressReportFailed);
}

void StopStressTest(bool dispatchMessages) {
    {
        std::lock_guard<std::mutex> lock(g_stateLock);
        if (g_stressWorkersActive.load() == 0) {
            return;
        }
        g_stopSerial = g_lastSerial;
        StopStressWorkers();
    }
    while (g_stressWorkersStopping.load() != 0) {
        if (dispatchMessages) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(50);
    }
}

namespace {

DWORD WINAPI StopperThread(LPVOID) {
    StopStressTest(false);
    return 0;
}

}  // namespace

bool StopStressTestWithin(DWORD waitMs) {
    HANDLE stopper = CreateThread(nullptr, 0, StopperThread, nullptr, 0, nullptr);
    if (stopper == nullptr) {
        if (waitMs == INFINITE) {
            StopStressTest(true);
            return true;
        }
        // No thread to wait for: the workers are asked to stop and not waited for.
        std::lock_guard<std::mutex> lock(g_stateLock);
        if (g_stressWorkersActive.load() != 0) {
            g_stopSerial = g_lastSerial;
            StopStressWorkers();
        }
        return g_stressWorkersActive.load() == 0;
    }
    const bool ended = WaitDispatchingSentMessages(stopper, waitMs) == WAIT_OBJECT_0;
    CloseHandle(stopper);
    return ended;
}

bool StressWorkersRunning() {
    return g_stressWorkersActive.load() != 0;
}

uint64_t StressTestRunningMs() {
    std::lock_guard<std::mutex> lock(g_stateLock);
    if (g_stressWorkersActive.load() == 0 || !g_allBegun || g_begunSerial != g_lastSerial ||
        g_begunSerial <= g_stopSerial) {
        return 0;
    }
    const auto ran = std::chrono::steady_clock::now() - g_allBegunAt;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ran).count());
}

void SetStressLaunchSeams(const StressLaunchSeams& seams) {
    g_seams.allocate = seams.allocate ? seams.allocate : DefaultAllocate;
    g_seams.torture = seams.torture ? seams.torture : DefaultTorture;
}
