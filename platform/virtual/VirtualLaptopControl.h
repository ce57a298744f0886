// Steering a virtual laptop through its control block, from the process it runs in or from another one:
// the power source, each core's load, failures of MSR reads and device opens, the time scale, the hidden
// stability thresholds and how the processor fails below them, and a consistent copy of its state. One controller at a time is assumed.
#ifndef TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPCONTROL_H
#define TARNWICK_PLATFORM_VIRTUAL_VIRTUALLAPTOPCONTROL_H

#include <windows.h>

#include "platform/virtual/VirtualLaptopShared.h"

class CVirtualLaptopControl {
public:
    CVirtualLaptopControl() = default;
    // Steers a block this process already has (a laptop of its own).
    explicit CVirtualLaptopControl(VirtualLaptopBlock* block) : m_block(block) {}

    // Opens the control block of the laptop running in that process; false when it has none.
    bool Open(DWORD processId);
    bool IsOpen() const { return m_block != nullptr; }
    const VirtualLaptopBlock* Block() const { return m_block; }

    // kPowerOnAc, kPowerOnBattery or kPowerUnknown (any other value is passed on as the line status).
    void SetPowerSource(int32_t acLineStatus);
    // 0..100, or kRealLoad; false for a core the laptop does not have or a load outside those.
    bool SetCoreLoad(uint32_t core, int32_t percent);
    // The next count reads of the MSR (or of every MSR: kAnyMsr) fail; false when every slot is in use.
    bool FailMsrReads(uint32_t msr, uint32_t count);
    // The next count opens of the device fail.
    void FailDeviceOpens(uint32_t count);
    // Model seconds per real second (0 counts as 1).
    void SetTimeScale(uint32_t scale);
    // The lowest stable VID (cold) of a FID byte the processor runs, from now on; false for a FID byte the
    // laptop has no threshold of or a VID above 63.
    bool SetStableVid(uint32_t fid, uint32_t vid);
    // kStabilityRandom or kStabilityStrict; false for another value.
    bool SetStabilityModel(uint32_t model);
    // VID steps below the stable VID from which the machine crashes, 1..kCrashVidDistance; false for
    // another value.
    bool SetCrashVidDistance(uint32_t distance);

    bool ReadState(VirtualLaptopState* state) const;

private:
    CSharedLaptopBlock m_opened;
    VirtualLaptopBlock* m_block = nullptr;
};

#endif
