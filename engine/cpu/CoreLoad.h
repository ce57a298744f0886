// The arithmetic of core sampling: load from the system's per-processor times, and the readings taken
// from IA32_PERF_STATUS and IA32_THERM_STATUS. Pure; the engine's workers gather the inputs.
#ifndef TARNWICK_ENGINE_CPU_CORELOAD_H
#define TARNWICK_ENGINE_CPU_CORELOAD_H

#include <cstdint>

#include "engine/cpu/CpuModelTable.h"
#include "engine/cpu/PStateTable.h"

// One SystemProcessorPerformanceInformation record as NtQuerySystemInformation fills it: times in 100 ns
// units. Kernel time includes idle time.
struct ProcessorTimes {
    int64_t idle;
    int64_t kernel;
    int64_t user;
    int64_t dpc;
    int64_t interrupt;
    uint32_t interruptCount;
    uint32_t reserved;
};
static_assert(sizeof(ProcessorTimes) == 48, "the system's record is 48 bytes");

constexpr unsigned long kSystemProcessorPerformanceInformation = 8;

struct LoadSnapshot {
    int64_t idle = 0;
    int64_t kernelBusy = 0;   // kernel time minus idle time
    int64_t user = 0;
};

LoadSnapshot SnapshotOf(const ProcessorTimes& times);

// Load in percent between two snapshots: 100 - idle * 100 / (idle + busy) over the advances, 0 when
// nothing was busy, within 0..100. Each advance is a signed 64-bit difference; a counter that went
// backwards (a reset, a wrapped or damaged value) advanced by nothing.
float LoadBetween(const LoadSnapshot& previous, const LoadSnapshot& current);

// TJmax for temperatures: the user's value when switched on, else the matched row's, else 105.
int EffectiveTjMax(uint8_t customTjMaxOn, int customTjMax, const CpuModelEntry* row);

// Whole degrees: TJmax minus the digital readout (IA32_THERM_STATUS bits 22:16).
int CoreTemperature(uint32_t thermStatusLow, int tjMax);

struct CoreReadings {
    int fid;             // IA32_PERF_STATUS bits 15:8
    int vid;             // bits 5:0
    float multiplier;
    uint32_t frequencyKhz;
    float voltage;
};

CoreReadings DecodeCoreReadings(uint64_t perfStatus, uint32_t busClockKhz, const VidScale& scale);

#endif
