#include "platform/virtual/VirtualStabilityHook.h"

#include <windows.h>

#include "platform/stress/FaultHook.h"
#include "platform/virtual/StabilityModel.h"
#include "platform/virtual/VirtualLaptop.h"

namespace {

// Each worker thread draws from its own generator, seeded once from its thread and the clock.
uint64_t NextBits()
{
    thread_local uint64_t state = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return (static_cast<uint64_t>(GetCurrentThreadId()) << 32) ^ static_cast<uint64_t>(now.QuadPart);
    }();
    return NextRandomBits(&state);
}

}  // namespace

void VirtualLaptopFaultHook(void* context, uint32_t workerIndex, double* data, size_t count)
{
    auto* laptop = static_cast<CVirtualLaptop*>(context);
    if (laptop == nullptr)
        return;
    // With a time scale a squaring stands for that many: a shortened stress run finds an instability as
    // often as the full run would.
    const uint32_t scale = LoadShared(&laptop->Control()->timeScale);
    switch (laptop->StabilityOf(workerIndex, ScaledRandomUnit(RandomUnit(NextBits()), scale))) {
    case StabilityVerdict::Stable:
        break;
    case StabilityVerdict::Corrupt:
        CorruptTransformData(data, count, NextBits());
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
