// The virtual laptop's control block: a named shared-memory block that tests, tools and a person exploring
// use to steer a running virtual laptop (power source, core loads, injected failures, time scale, the
// hidden stability thresholds and how the processor fails below them) and to read its state (what each
// core runs, temperatures, how often the program has sampled each core). Every field is
// a fixed-width 32-bit word so that 32-bit and 64-bit processes share the layout.
//
// Name: "Local\TarnwickVirtualLaptop-<process id>" (decimal), one block per process that runs on the
// virtual laptop, created when the laptop is installed and gone when that process ends.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPBLOCK_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPBLOCK_H

#include <cstdint>

#include "platform/virtual/LaptopProfileModel.h"
#include "platform/virtual/StabilityModel.h"

#define TARNWICK_VIRTUAL_LAPTOP_BLOCK_PREFIX L"Local\\TarnwickVirtualLaptop-"

constexpr uint32_t kVirtualLaptopMagic = 0x4C565754u;  // "TWVL"
constexpr uint32_t kVirtualLaptopBlockVersion = 4;
constexpr int kMaxMsrFailures = 8;
constexpr int kMaxStableVidEntries = 64;
constexpr int kProfileNameLength = 32;

// acLineStatus values, as GetSystemPowerStatus reports them.
constexpr int32_t kPowerOnBattery = 0;
constexpr int32_t kPowerOnAc = 1;
constexpr int32_t kPowerUnknown = 255;

// A core load of -1: the core's times follow the busy time of the host processor it stands on.
constexpr int32_t kRealLoad = -1;

// An MSR failure entry for every register.
constexpr uint32_t kAnyMsr = 0xFFFFFFFFu;

struct VirtualMsrFailure {
    uint32_t msr;        // the register, or kAnyMsr; 0 with remaining 0 is a free slot
    uint32_t remaining;  // reads that still fail
};

// What one core does, as the laptop last published it.
struct VirtualCoreState {
    uint32_t fid;               // FID byte the core runs (IA32_PERF_STATUS bits 15:8)
    uint32_t vid;               // VID it runs
    uint32_t requestedFid;      // IA32_PERF_CTL bits 15:8
    uint32_t requestedVid;      // IA32_PERF_CTL bits 7:0
    uint32_t clockModulation;   // IA32_CLOCK_MODULATION, low half
    int32_t temperatureMilliC;
    uint32_t loadPermille;      // busy share over the last model step
    uint32_t stableVid;         // lowest stable VID of the running FID byte at the current temperature
    uint32_t thermalReads;      // reads of IA32_THERM_STATUS on the core so far: the engine's worker of
                                // the core reads it once in every tick, after the core's load and before
                                // it governs, so a count that has grown by n+1 spans n whole ticks
    uint32_t perfCtlWrites;     // writes of IA32_PERF_CTL on the core so far, whether or not they took
};

struct VirtualLaptopBlock {
    // Identity, written once by the laptop.
    uint32_t magic;
    uint32_t version;
    uint32_t size;
    uint32_t processId;
    uint32_t coreCount;
    uint32_t tjMax;
    char profile[kProfileNameLength];

    // Controls, written by anyone with 32-bit interlocked stores; the laptop reads them at every step.
    int32_t acLineStatus;                       // kPowerOnBattery, kPowerOnAc or kPowerUnknown
    uint32_t timeScale;                         // model seconds per real second, at least 1 (default 1):
                                                // temperatures move that much faster and each stress
                                                // iteration counts for that many; the voltage test
                                                // shortens its waits by the same factor
    int32_t coreLoadPercent[kMaxVirtualCores];  // 0..100, or kRealLoad
    uint32_t failDeviceOpens;                   // the next opens of the device that fail
    VirtualMsrFailure msrFailures[kMaxMsrFailures];
    uint32_t stabilityModel;                    // kStabilityRandom (default) or kStabilityStrict
    uint32_t crashVidDistance;                  // VID steps below the stable VID from which the machine
                                                // crashes: 1..kCrashVidDistance (default kCrashVidDistance)

    // State, published by the laptop. sequence is odd while the laptop writes; a reader copies the state
    // and accepts the copy when sequence was even and unchanged around it.
    uint32_t sequence;
    uint32_t deviceOpenCount;
    VirtualCoreState cores[kMaxVirtualCores];
    // The cold thresholds of every FID byte the processor runs, filled from the profile when the laptop is
    // installed. The laptop reads them at every step, so a controller may give a ratio another threshold
    // by storing a new vid (interlocked) into its entry; the entries and their FID bytes stay as they are.
    uint32_t stableVidCount;
    StableVidEntry stableVids[kMaxStableVidEntries];
    // How often the program has removed its driver service (interlocked; the laptop needs no service, so
    // this count is all there is of it).
    uint32_t driverServiceRemovals;
};

static_assert(sizeof(StableVidEntry) == 8, "fixed layout");
static_assert(sizeof(VirtualCoreState) == 40, "fixed layout");
static_assert(sizeof(VirtualLaptopBlock) == 24 + 32 + 8 + 32 + 4 + 64 + 8 + 8 + 320 + 4 + 512 + 4, "fixed layout");

#endif
