// The program's launch layer of the stress test: start-up initialisation, the launch record, the
// launcher thread that runs one torture worker per core, the per-worker dispatcher and the stop protocol.
// Results reach the program only through the workers' StressResultCallback calls.
#ifndef TARNWICK_ENGINE_STRESS_STRESSLAUNCH_H
#define TARNWICK_ENGINE_STRESS_STRESSLAUNCH_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/stress/StressResults.h"

// Allocated by the starter (AllocateStressLaunchRecord), owned by the launcher thread from then on.
struct StressLaunchRecord {
    uint32_t workerNumber;  // set by the launcher: 0 for the record it runs itself, 1..n-1 for the copies
    uint32_t workerCount;   // n: the engine's core count
    uint32_t exponent;      // not set; used only by a launch type the program does not use
    uint32_t iterations;    // not set; same
    int result;             // the worker's result, written by the dispatcher
    int minutes;            // test length
    int minFftK;            // 128
    int maxFftK;            // 1024
    int memoryMb;           // 8
    StressResultCallback callback;
    void* context;
    // Set when the launch is registered (by StartStressTest, or by the launcher for a record started
    // directly); a starter leaves it 0.
    uint32_t launchSerial;
};

// Once at start-up, after the driver is open and before the engine is created.
void InitStressEngine();

// A record filled with the program's launch values (128K..1024K, 8 MB); null when there is no memory.
// The launcher frees it with FreeStressLaunchRecord.
StressLaunchRecord* AllocateStressLaunchRecord(uint32_t workerCount, int minutes, StressResultCallback callback,
                                               void* context);
void FreeStressLaunchRecord(StressLaunchRecord* record);

// Starts a torture test on workerCount workers (1..32) for `minutes`. Returns 0 when the launcher runs
// (the launch counts as active before this returns, so a stop right after it is not lost), 2 when there was
// no memory or no thread for it (nothing runs, no result arrives). A running launch is stopped first.
int StartStressTest(uint32_t workerCount, int minutes, StressResultCallback callback, void* context);

// Thread procedure; the argument is a record from AllocateStressLaunchRecord. A caller that starts it
// itself sets g_stressLaunchType and g_stressWorkerEnabled first, as StartStressTest does.
DWORD WINAPI StressLauncherThread(LPVOID record);

// Runs one worker on the calling thread and stores its result in the record.
void DispatchStressWorker(StressLaunchRecord* record);

// The stop protocol: when a launch is active, stops its workers and waits (polling every 50 ms) until they
// have ended. Returns at once when no launch is active. With dispatchMessages the calling user-interface
// thread keeps dispatching its window messages while it waits. Callers serialise it under their own lock.
void StopStressTest(bool dispatchMessages);

// The stop protocol on a short-lived thread of its own while the calling user-interface thread waits for it
// at most waitMs (INFINITE: without a bound), handling the messages other threads send it meanwhile. True
// when every worker has ended; otherwise the stop goes on by itself.
bool StopStressTestWithin(DWORD waitMs);

// True while some launch has not finished: its workers run, or have been asked to stop and not yet ended.
bool StressWorkersRunning();

// How long every worker of the newest launch has been running, in milliseconds, counted from the moment
// the last of them began: 0 while no launch runs, while some of its workers have not begun yet (a launcher
// that starts late on a busy machine), and once a stop was asked for it.
uint64_t StressTestRunningMs();

// Replaceable parts of the launch, for tests: the record allocator and the torture routine the
// dispatcher runs. Null members restore the defaults.
struct StressLaunchSeams {
    void* (*allocate)(size_t bytes);
    int (*torture)(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int minFftK, int maxFftK,
                   StressResultCallback callback, void* context);
};
void SetStressLaunchSeams(const StressLaunchSeams& seams);

#endif
