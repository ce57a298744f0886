/*
 * Keeps the process-wide atomics that a launch, its workers and a stop share, and passes thread
 * priority work on to stresskit. InitStressKit zeroes the enable flags, so PrepareStressWorkers
 * returns false until the flags a launch needs are set.
 */
#include "platform/stress/StressWords.h"

#include "platform/stress/FftPlan.h"
#include "platform/stress/StressWorkerPriority.h"

std::atomic<int> g_stressLaunchType{0};
std::atomic<uint8_t> g_stressWorkerEnabled[kStressMaxWorkers];
std::atomic<int> g_stressWorkersActive{0};
std::atomic<int> g_stressWorkersStopping{0};

void InitStressKit() {
    for (std::atomic<uint8_t>& flag : g_stressWorkerEnabled) {
        flag.store(0);
    }
    g_stressWorkersActive.store(0);
    g_stressWorkersStopping.store(0);
    // Deciding the instruction set here keeps the processor query off the workers' first squaring.
    (void)stresskit::Avx2Kernels();
}

bool PrepareStressWorkers(uint32_t workerCount) {
    if (workerCount == 0 || workerCount > static_cast<uint32_t>(kStressMaxWorkers)) {
        return false;
    }
    // A count of 4 needs flags 0 to 3; later flags are not looked at.
    for (uint32_t i = 0; i < workerCount; ++i) {
        if (!g_stressWorkerEnabled[i].load()) {
            return false;
        }
    }
    return true;
}

void StopStressWorkers() {
    // Set before the raise, so that a worker that wakes with higher priority already finds the
    // stop at its next check.
    g_stressWorkersStopping.store(1);
    stresskit::RaiseStressWorkersForStop();
}

int StressStopCheck(uint32_t workerNumber) {
    if (g_stressWorkersStopping.load(std::memory_order_acquire) != 0) {
        return 1;
    }
    return 0;
}

void BeginStressWorker(uint32_t workerNumber, uint32_t workerCount) {
    stresskit::SetStressWorkerPriority(workerNumber, workerCount);
}

void EndStressWorker(uint32_t workerNumber) { stresskit::ForgetStressWorker(workerNumber); }
