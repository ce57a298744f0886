// Identifying the processor from its CPUID words and a few MSR values, and the rules that refuse a
// processor the engine cannot manage. Pure decisions: CCpuEngine::DetectCpu reads the processor in the
// order the checks need and acts on what these functions say.
#ifndef TARNWICK_ENGINE_CPU_CPUDETECTION_H
#define TARNWICK_ENGINE_CPU_CPUDETECTION_H

#include <cstdint>

#include "engine/cpu/CpuModelTable.h"

// Per-core arrays of the engine hold this many cores.
constexpr unsigned kMaxCores = 32;

struct CpuidRegs {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// What detection concluded; every value but Supported ends the process with its message.
enum class CpuVerdict {
    Supported,
    NotSupported,   // another vendor, or a processor older than Core 2
    NoEist,         // Enhanced SpeedStep missing
    EistDisabled,   // Enhanced SpeedStep switched off and it would not switch on
};

// The vendor string of leaf 0 (EBX, EDX, ECX) reads "GenuineIntel".
bool IsGenuineIntel(const CpuidRegs& leaf0);

// 2 for family 6 with a model of 16 or more (extended model counted), else 1; selects the VID rule.
int CpuTypeOf(uint32_t signature);

// Family 6, model 0x1A: each core is governed from its own load.
bool HasPerCoreControl(uint32_t signature);

// Cores from CPUID: leaf 1 EBX bits 23:16, replaced by leaf 4 EAX bits 31:26 plus 1 when leaf 4 exists.
unsigned CoreCountFromCpuid(uint32_t highestLeaf, const CpuidRegs& leaf1, const CpuidRegs& leaf4);

// The cores the engine manages: at most what its per-core arrays hold and, when the system's count is
// known (non-zero), at most the processors the system has. 0 stays 0 (the caller falls back).
unsigned ClampCoreCount(unsigned cores, unsigned processors);

// True when some supported (class-7) row carries the signature: MSR 0xEE is read only then, and only on
// mobile processors.
bool SignatureHasSupportedRow(uint32_t signature);

struct ModelSearch {
    bool refused;                 // the signature belongs to a processor older than Core 2
    const CpuModelEntry* row;     // the last matching row, or null
};

// The model-table search: rows are tried in table order; the platform flag comes from IA32_PLATFORM_ID
// bit 28 and the 0xEE flag from MSR 0xEE bit 30 on a mobile processor.
ModelSearch SearchModelTable(uint32_t signature, bool platformBit28, bool msrEeBit30);

constexpr uint64_t kMiscEnableSpeedStepBit = 1ull << 16;
constexpr uint64_t kPlatformIdMobileBit = 1ull << 28;
constexpr uint64_t kMsrEeLowTjMaxBit = 1ull << 30;

// IA32_MISC_ENABLE bit 16: Enhanced SpeedStep switched on.
inline bool EistEnabledIn(uint64_t miscEnable) { return (miscEnable & kMiscEnableSpeedStepBit) != 0; }

// CPUID leaf 1 ECX bit 7.
bool HasEnhancedSpeedStep(const CpuidRegs& leaf1);

// IDA: when IA32_MISC_ENABLE bit 33 or 34 is set, bit 0 of CPUID leaf 6 EAX; else 0. A processor whose
// highest leaf is below 6 has no leaf 6 to ask (its answer would be another leaf's), so it gets 0.
uint8_t IdaFlagFrom(uint64_t miscEnable, uint32_t highestLeaf, const CpuidRegs& leaf6);

#endif
