// The torture loop every stress-test worker runs: Lucas-Lehmer tests of 2^p - 1 at the transform lengths
// of a fixed list within the launch's range, each compared with a known residue, with the transform's own
// error signals watched after every squaring. The outcome goes to the launch's StressResultCallback.
#ifndef TARNWICK_ENGINE_STRESS_TORTURETEST_H
#define TARNWICK_ENGINE_STRESS_TORTURETEST_H

#include <cstddef>
#include <cstdint>

#include "engine/stress/StressResults.h"
#include "platform/stress/ResidueTable.h"

// The transform lengths in K words, in the order the loop walks them.
constexpr int kTortureLengthCount = 49;
extern const int kTortureLengthsK[kTortureLengthCount];

// The largest round-off a healthy squaring may show.
constexpr double kTortureRoundoffLimit = 0.45;

// What the loop takes from its surroundings; tests replace parts of it. Null members take the defaults:
// the kit's residue table for the processor's speed, a monotonic clock in seconds, the kit's stop check.
struct TortureEnvironment {
    const StressResidueRow* table = nullptr;
    size_t tableRows = 0;
    double (*now)() = nullptr;
    int (*stopCheck)(uint32_t workerNumber) = nullptr;
    uint32_t cpuMhz = 1000;
    bool genericArithmetic = false;  // keep to the SSE2 arithmetic
};

int RunTortureTest(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int minFftK, int maxFftK,
                   StressResultCallback callback, void* context, const TortureEnvironment& env = TortureEnvironment());

int RunSelfTestAtFftLength(uint32_t workerNumber, uint32_t fftLengthWords, int minutes, int* savedPosition,
                           int memoryMb, void* extraMemory, StressResultCallback callback, void* context,
                           const TortureEnvironment& env = TortureEnvironment());

#endif
