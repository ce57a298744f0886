#include <ntddk.h>

#include "driver/KernelOps.h"
#include "driver/SafeMsr.h"

/* One timer per processor for the wait after a clock-modulation write; concurrent requests for the same
 * processor share its timer (a notification timer wakes every waiter). */
static KTIMER g_cpuTimers[KM_MAX_PROCESSORS];
static uint32_t g_activeProcessorCount;

void KmInitializeKernelOps(void)
{
    KAFFINITY active = KeQueryActiveProcessors();
    uint32_t count = 0;
    for (; active != 0; active &= active - 1)
        ++count;
    for (uint32_t i = 0; i < count; ++i)
        KeInitializeTimer(&g_cpuTimers[i]);
    g_activeProcessorCount = count;
}

static int ReadMsr(void* context, uint32_t msr, uint64_t* value)
{
    return KmSafeReadMsr(msr, value);
}

static int WriteMsr(void* context, uint32_t msr, uint64_t value)
{
    return KmSafeWriteMsr(msr, value);
}

/* The Ex form: mingw's inline KeGetCurrentProcessorNumber reads a fixed offset of the processor block that
 * does not exist under every kernel. */
static uint32_t CurrentProcessor(void* context)
{
    return KeGetCurrentProcessorNumberEx(NULL);
}

/* The thread keeps the new affinity: the program's governor restores its own mask. */
static void MoveToProcessor(void* context, uint32_t processor)
{
    KAFFINITY mask = (KAFFINITY)1 << (processor & 63u);
    ZwSetInformationThread(ZwCurrentThread(), ThreadAffinityMask, &mask, sizeof mask);
}

static uint8_t RaiseIrqlToHigh(void* context)
{
    KIRQL previous;
    KeRaiseIrql(HIGH_LEVEL, &previous);
    return previous;
}

static void LowerIrql(void* context, uint8_t previous)
{
    KeLowerIrql(previous);
}

/* 10 ms relative, in 100 ns units; no DPC. */
static void WaitAfterModulation(void* context, uint32_t processor)
{
    LARGE_INTEGER due;
    due.QuadPart = -100000;
    KeSetTimer(&g_cpuTimers[processor], due, NULL);
    KeWaitForSingleObject(&g_cpuTimers[processor], Executive, KernelMode, FALSE, NULL);
}

static uint32_t ActiveProcessorCount(void* context)
{
    return g_activeProcessorCount;
}

static const KmOps g_kernelOps = {
    NULL,
    ReadMsr,
    WriteMsr,
    CurrentProcessor,
    MoveToProcessor,
    RaiseIrqlToHigh,
    LowerIrql,
    WaitAfterModulation,
    ActiveProcessorCount,
};

const KmOps* KmKernelOps(void)
{
    return &g_kernelOps;
}
