#include "app/voltage/ManualTestRules.h"

const ManualTestLength& ManualTestLengthAt(int item)
{
    if (item < 0 || static_cast<size_t>(item) >= kManualTestLengthCount)
        return kManualTestLengths[0];
    return kManualTestLengths[item];
}

namespace {

uint64_t ScaledElapsedMs(uint64_t elapsedMs, uint32_t scale)
{
    const uint64_t s = scale < 1 ? 1 : scale;
    // A test is hours at most and a scale a few thousand: no product comes near the limit, but a wild
    // scale must not wrap around to an early end.
    if (elapsedMs > UINT64_MAX / s)
        return UINT64_MAX;
    return elapsedMs * s;
}

}  // namespace

int ManualTestProgress(uint64_t elapsedMs, int durationSeconds, uint32_t scale)
{
    if (durationSeconds <= 0)
        return 0;
    const uint64_t durationMs = static_cast<uint64_t>(durationSeconds) * 1000u;
    const uint64_t elapsed = ScaledElapsedMs(elapsedMs, scale);
    if (elapsed >= durationMs)
        return 100;
    return static_cast<int>(elapsed * 100u / durationMs);
}

bool ManualTestTimeUp(uint64_t elapsedMs, int durationSeconds, uint32_t scale)
{
    return durationSeconds > 0 &&
           ScaledElapsedMs(elapsedMs, scale) >= static_cast<uint64_t>(durationSeconds) * 1000u;
}

int TemperatureGraphPercent(int celsius, int tjMax)
{
    if (tjMax == 0)
        return 0;
    return static_cast<int>(static_cast<float>(celsius) / static_cast<float>(tjMax) * 100.0f);
}
