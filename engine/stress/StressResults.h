// The stress test's result codes and how a launch combines its workers' results.
#ifndef TARNWICK_ENGINE_STRESS_STRESSRESULTS_H
#define TARNWICK_ENGINE_STRESS_STRESSRESULTS_H

#include <cstddef>

// A plain function that receives a stress test's outcome on a stress-test thread: 0 passed, 1 failed
// (receivers also treat 3 as failed). A stop requested from outside produces no call.
using StressResultCallback = void (*)(void* context, int code);

constexpr int kStressReportPassed = 0;
constexpr int kStressReportFailed = 1;

// Results of RunTortureTest and RunSelfTestAtFftLength.
constexpr int kTortureTimeUp = 0;        // the time ran out without an error
constexpr int kTortureStopped = 1;       // a stop was requested
constexpr int kTortureNoMemory = 2;
constexpr int kTortureHardwareError = 4; // also an FFT set-up failure

// Restart requests of the kit's stop check; a launch that ends with one of them starts its workers again.
constexpr int kStressRestart = 100;
constexpr int kStressRestartAll = 101;

// Combines the workers' results in worker order: the first result stands while it is 0 it takes the next
// one; a result that is neither 0 nor 1 becomes 1 when a later worker stopped with 1.
int CombineStressResults(const int* results, size_t count);

bool IsStressRestartRequest(int combined);

#endif
