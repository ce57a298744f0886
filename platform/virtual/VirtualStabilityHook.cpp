#include "platform/virtual/VirtualStabilityHook.h"

#include <windows.h>

#include <atomic>

#include "platform/stress/FaultHook.h"
#include "platform/stress/StressWords.h"
#include "platform/virtual/StabilityModel.h"
#include "platform/virtual/VirtualLaptop.h"

namespace {

// A seed given by SeedVirtualStability (0: none), and each worker's generator under it.
std::atomic<uint64_t> g_seed{0};
uint64_t g_seededState[kStressMaxWorkers];

// Without a seed each worker thread draws from its own generator, seeded once from its thread and the
// clock; with one, each worker draws from its own generator started from the seed and its index, so that
// the same seed gives every worker the same draws again.
uint64_t NextBits(uint32_t workerIndex)
{
    if (g_seed.load() != 0 && workerIndex < static_cast<uint32_t>(kStressMaxWorkers))
        return NextRandomBits(&g_seededState[workerIndex]);
    thread_local uint64_t state = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return (static_cast<uint64_t>(GetCurrentThreadId()) << 32) ^ static_cast<uint64_t>(now.QuadPart);
    }();
    return NextRandomBits(&state);
}

}  // namespace

void SeedVirtualStability(uint64_t seed)
{
    for (int i = 0; i < kStressMaxWorkers; ++i) {
        uint64_t state = seed + static_cast<uint64_t>(i);
        g_seededState[i] = NextRandomBits(&state);
    }
    g_seed.store(seed);
}

void VirtualLaptopFaultHook(void* context, uint32_t workerIndex, double* data, size_t count)
{
    auto* laptop = static_cast<CVirtualLaptop*>(context);
    if (laptop == nullptr)
        return;
    // With a time scale a squaring stands for that many: a shortened stress run finds an instability as
    // often as the full run would.
    const uint32_t scale = LoadShared(&laptop->Control()->timeScale);
    switch (laptop->StabilityOf(workerIndex, ScaledRandomUnit(RandomUnit(NextBits(workerIndex)), scale))) {
    case StabilityVerdict::Stable:
        break;
    case StabilityVerdict::Corrupt:
        CorruptTransformData(data, count, NextBits(workerIndex));
        break;
    case StabilityVerdict::Crash:
        TerminateProcess(GetCurrentProcess(), kMachineCrashExitCode);
        break;
    }
}

void InstallVirtualLaptopFaultHook(CVirtualLaptop* laptop)
{
    SetStressFaultHook(VirtualLaptopFaultHook, laptop);
}
