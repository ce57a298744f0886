// The virtual processor's model-specific registers, one bank per core: what each register reads, which
// writes take effect, and the P-state the cores run as a result of their IA32_PERF_CTL requests. Pure;
// the caller serialises access and supplies the temperature that IA32_THERM_STATUS reports.
#ifndef TARNWICK_PLATFORM_VIRTUAL_MSRBANKMODEL_H
#define TARNWICK_PLATFORM_VIRTUAL_MSRBANKMODEL_H

#include <cstdint>

#include "platform/virtual/LaptopProfileModel.h"

// IA32_PERF_CTL bit 32: set, opportunistic acceleration is disengaged on that core.
constexpr uint64_t kPerfCtlIdaDisengage = 1ull << 32;
// IA32_MISC_ENABLE bits the bank acts on.
constexpr uint64_t kMiscEnableEist = 1ull << 16;
constexpr uint64_t kMiscEnableEistLock = 1ull << 20;
constexpr uint64_t kMiscEnableIdaDisable = 1ull << 38;
// IA32_THERM_STATUS: reading valid, resolution 1 degree.
constexpr uint32_t kThermStatusValid = 1u << 31;
constexpr uint32_t kThermStatusResolution1C = 1u << 27;

// The FID byte and VID a core runs.
struct RunningState {
    uint32_t fid;
    uint32_t vid;
};

class CMsrBankModel {
public:
    explicit CMsrBankModel(const LaptopProfile& profile);

    // Reads a register of a core; false when the register does not exist (the access faults).
    bool Read(uint32_t core, uint32_t msr, uint64_t* value) const;
    // Writes a register of a core; false when the register does not exist or is read-only.
    bool Write(uint32_t core, uint32_t msr, uint64_t value);

    // What a core runs now: its own request, or with package coordination the highest request of all
    // cores, held within the processor's ratios and VIDs.
    RunningState Running(uint32_t core) const;

    // Clock modulation's share of the clock a core gets: 1.0 when off, duty/8 when on.
    double DutyFraction(uint32_t core) const;

    // The temperature IA32_THERM_STATUS reports for a core.
    void SetTemperature(uint32_t core, double celsius);

    uint32_t CoreCount() const { return m_profile.coreCount; }
    const LaptopProfile& Profile() const { return m_profile; }

private:
    uint32_t HeldFid(uint32_t fid) const;
    uint32_t HeldVid(uint32_t vid) const;
    bool IdaEngaged(uint32_t core) const;
    uint64_t PerfStatus(uint32_t core) const;

    const LaptopProfile& m_profile;
    uint64_t m_miscEnable;                         // one per package
    uint64_t m_perfCtl[kMaxVirtualCores];
    uint64_t m_clockModulation[kMaxVirtualCores];
    double m_temperature[kMaxVirtualCores];
};

// IA32_THERM_STATUS for a temperature: the digital readout (bits 22:16) is TJmax minus the temperature,
// rounded, from 0 (at or above TJmax) to 127.
uint32_t ThermStatusFor(uint32_t tjMax, double celsius);

#endif
