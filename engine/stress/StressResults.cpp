/*
 * Folds worker results from left to right into one launch code, and recognises the two codes that
 * ask for a restart.
 */
#include "engine/stress/StressResults.h"

int CombineStressResults(const int* results, size_t count) {
    if (count == 0) {
        // With no workers nothing was tested, which must not count as a pass.
        return kTortureHardwareError;
    }
    int combined = results[0];
    for (size_t i = 1; i < count; ++i) {
        if (combined == 0) {
            combined = results[i];
        } else if (combined != 1 && results[i] == 1) {
            // {0, 4, 1} goes 0, 4, 1, while {1, 4} stays 1.
            combined = 1;
        }
    }
    return combined;
}

bool IsStressRestartRequest(int combined) { return combined == kStressRestart || combined == kStressRestartAll; }
