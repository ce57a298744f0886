// What the real machine's detection meets on the host that runs the tests under Wine, for the tests that
// start the program without a virtual laptop. Wine answers CPUID with the host's own processor (the
// instruction runs on it; no setting of Wine changes the maker or the model), and its kernel answers every
// MSR read with 0 and faults on every MSR write; without the driver the program's reads fail and read as 0
// and its writes fail. So the detection takes the same way at every run on a host, and which way follows
// from the host's CPUID alone:
//   - another maker, or a signature that a refusing row of the model table names: "not supported";
//   - an Intel processor without Enhanced SpeedStep in CPUID leaf 1: "no Enhanced SpeedStep";
//   - any other Intel processor: IA32_MISC_ENABLE reads 0 (Enhanced SpeedStep off), the write that would
//     switch it on fails, so "Enhanced SpeedStep disabled".
// (IA32_PLATFORM_ID reads 0 as well, so the processor counts as a desktop one in the model table.)
#ifndef TARNWICK_TESTS_COMMON_HOSTPROCESSOR_H
#define TARNWICK_TESTS_COMMON_HOSTPROCESSOR_H

#include <cpuid.h>

#include "engine/cpu/CpuDetection.h"

inline CpuidRegs HostCpuid(uint32_t leaf)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    return CpuidRegs{a, b, c, d};
}

// The verdict with which the real machine's start-up ends under Wine on a host whose CPUID leaves 0 and 1
// read so (never Supported).
inline CpuVerdict RealMachineVerdictUnderWine(const CpuidRegs& leaf0, const CpuidRegs& leaf1)
{
    if (!IsGenuineIntel(leaf0) || SearchModelTable(leaf1.eax, false, false).refused)
        return CpuVerdict::NotSupported;
    if (!HasEnhancedSpeedStep(leaf1))
        return CpuVerdict::NoEist;
    return CpuVerdict::EistDisabled;
}

// The same on this host.
inline CpuVerdict RealMachineVerdictOnThisHost()
{
    return RealMachineVerdictUnderWine(HostCpuid(0), HostCpuid(1));
}

#endif
