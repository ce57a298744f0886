// The firmware's ACPI performance states (_PSS) as WMI's ProcessorBiosInfo publishes them: one record per
// processor instance, in the order WMI returns them. Only the first record takes part in decisions.
#ifndef TARNWICK_ENGINE_CPU_ACPIPSS_H
#define TARNWICK_ENGINE_CPU_ACPIPSS_H

#include <cstdint>
#include <vector>

struct AcpiPssState {
    uint32_t BmLatency;  // microseconds
    uint32_t Control;    // bits 7:0 VID, bits 15:8 FID byte: what the state writes to IA32_PERF_CTL
    uint32_t Frequency;  // MHz
    uint32_t Latency;    // microseconds
    uint32_t Power;      // milliwatts
    uint32_t Status;
};

struct ProcessorPssInfo {
    uint8_t Active = 0;
    int ApicId = 0;
    int NtNumber = 0;
    int Count = 0;                    // states listed; outside 1..255 the record has no state array
    AcpiPssState* State = nullptr;    // Count records, or null
};

struct AcpiPssTable {
    int reserved = 0;
    std::vector<ProcessorPssInfo*> processors;
};

constexpr int kMaxAcpiStates = 255;

// Number of states a record really has: 0 when there is no array or Count is outside 1..255.
inline int AcpiStateCount(const ProcessorPssInfo* info)
{
    if (info == nullptr || info->State == nullptr || info->Count < 1 || info->Count > kMaxAcpiStates)
        return 0;
    return info->Count;
}

#endif
