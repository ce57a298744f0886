/*
 * Answers register reads and writes from a laptop profile plus a little stored state. Write keeps
 * a P-state request as it came; the limits are applied later, when Running derives the state from
 * the stored requests. IA32_PERF_CTL therefore reads back the request while IA32_PERF_STATUS shows
 * what the core runs. The profile is held by reference and must outlive the bank.
 */
#include "platform/virtual/MsrBankModel.h"

#include <cmath>

#include "engine/cpu/CpuCodes.h"
#include "driver/DeviceProtocol.h"

namespace {

constexpr uint64_t kPlatformIdMobile = 1ull << 28;
constexpr uint64_t kMsrEeBit30 = 1ull << 30;
constexpr uint64_t kClockModulationBits = 0x1Eull;  // bit 4 on, bits 3:1 duty
constexpr uint64_t kClockModulationOn = 1ull << 4;

uint64_t LimitsRegister(const LaptopProfile& p)
{
    return (static_cast<uint64_t>(p.lowVid & kVidMask) << 48) | (static_cast<uint64_t>(p.maxVid & kVidMask) << 32);
}

}  // namespace

uint32_t ThermStatusFor(uint32_t tjMax, double celsius)
{
    double readout = std::floor(static_cast<double>(tjMax) - celsius + 0.5);
    // The negated test also turns a NaN into 0. With tjMax 100, a temperature of 45.3 gives
    // floor(55.2) = 55.
    if (!(readout > 0.0))
        readout = 0.0;
    if (readout > 127.0)
        readout = 127.0;
    return kThermStatusValid | kThermStatusResolution1C | (static_cast<uint32_t>(readout) << 16);
}

CMsrBankModel::CMsrBankModel(const LaptopProfile& profile)
    : m_profile(profile),
      m_miscEnable((static_cast<uint64_t>(profile.miscEnableHigh) << 32) | profile.miscEnableLow)
{
    for (int c = 0; c < kMaxVirtualCores; ++c) {
        m_perfCtl[c] = (static_cast<uint64_t>(profile.startFid) << 8) | profile.startVid;
        m_clockModulation[c] = 0;
        m_temperature[c] = profile.thermal.ambientC;
    }
}

// Drops the flags this processor lacks, then clamps by ratio in tenths rather than by raw byte,
// because flag bits share the byte with the ratio. The Super LFM flag is put back on a clamped
// result, so an out-of-range request stays in that mode.
uint32_t CMsrBankModel::HeldFid(uint32_t fid) const
{
    fid &= static_cast<uint32_t>(kFidFieldMask);
    if (!m_profile.halfRatios)
        fid &= ~static_cast<uint32_t>(kFidHalfRatio);
    if (!m_profile.superLfm)
        fid &= ~static_cast<uint32_t>(kFidSuperLfm);
    const uint32_t superLfm = fid & kFidSuperLfm;
    const int tenths = FidRatioTenths(static_cast<int>(fid));
    if (tenths > FidRatioTenths(m_profile.maxFid))
        return superLfm | m_profile.maxFid;
    if (tenths < FidRatioTenths(m_profile.minFid))
        return superLfm | m_profile.minFid;
    return fid;
}

uint32_t CMsrBankModel::HeldVid(uint32_t vid) const
{
    vid &= kVidMask;
    // Only the upper end is held. A VID below the profile's lowest passes through, which is what
    // lets an undervolted state exist in the model.
    return vid > m_profile.maxVid ? m_profile.maxVid : vid;
}

// Acceleration needs a ratio in the profile, no disengage bit in this core's own request and no
// package-wide disable bit.
bool CMsrBankModel::IdaEngaged(uint32_t core) const
{
    return m_profile.idaFid != 0 && (m_perfCtl[core] & kPerfCtlIdaDisengage) == 0 &&
           (m_miscEnable & kMiscEnableIdaDisable) == 0;
}

// On a shared plane the highest ratio and the highest VID are found independently, so they may
// come from different cores: ratio 6 at VID 40 and ratio 11 at VID 20, both within limits, run as
// ratio 11 at VID 40.
RunningState CMsrBankModel::Running(uint32_t core) const
{
    const uint32_t bus = ProfileBusClockKhz(m_profile);
    RunningState s{HeldFid(static_cast<uint32_t>(m_perfCtl[core] >> 8) & 0xFFu),
                   HeldVid(static_cast<uint32_t>(m_perfCtl[core]) & 0xFFu)};
    if (!m_profile.perCoreState) {
        // One clock and one voltage plane for the package: the fastest request and the highest VID win.
        for (uint32_t c = 0; c < m_profile.coreCount; ++c) {
            const uint32_t fid = HeldFid(static_cast<uint32_t>(m_perfCtl[c] >> 8) & 0xFFu);
            const uint32_t vid = HeldVid(static_cast<uint32_t>(m_perfCtl[c]) & 0xFFu);
            // Clocks are compared instead of FID bytes, whose flag bits would upset the numeric
            // order.
            if (FidToKhz(bus, static_cast<int>(fid)) > FidToKhz(bus, static_cast<int>(s.fid)))
                s.fid = fid;
            if (vid > s.vid)
                s.vid = vid;
        }
    }
    // The accelerated ratio replaces the top ratio only, and this core's own disengage bit decides
    // even when another core's request won. The VID is left as it was.
    if (s.fid == m_profile.maxFid && IdaEngaged(core))
        s.fid = m_profile.idaFid;
    return s;
}

double CMsrBankModel::DutyFraction(uint32_t core) const
{
    const uint64_t m = m_clockModulation[core];
    if ((m & kClockModulationOn) == 0)
        return 1.0;
    // A duty code of 4 gives 4/8 = 0.5. Code 0 with modulation on counts as 1, so the share does
    // not fall below 0.125.
    const uint64_t duty = (m >> 1) & 7u;
    return static_cast<double>(duty == 0 ? 1 : duty) / 8.0;
}

void CMsrBankModel::SetTemperature(uint32_t core, double celsius)
{
    if (core < static_cast<uint32_t>(kMaxVirtualCores))
        m_temperature[core] = celsius;
}

uint64_t CMsrBankModel::PerfStatus(uint32_t core) const
{
    const RunningState s = Running(core);
    // Bits 44:40 and 46: the highest ratio, which reads as the accelerated one while acceleration is
    // engaged on the core.
    const uint32_t maxFid = IdaEngaged(core) ? m_profile.idaFid : m_profile.maxFid;
    const uint64_t maxField = static_cast<uint64_t>(maxFid & kFidRatioMask) << 40 |
                              ((maxFid & kFidHalfRatio) ? 1ull << 46 : 0);
    return maxField | (static_cast<uint64_t>(s.fid) << 8) | s.vid;
}

bool CMsrBankModel::Read(uint32_t core, uint32_t msr, uint64_t* value) const
{
    // A refused access leaves the caller's value untouched, so callers that ignore the result must
    // initialise it.
    if (!m_profile.intelMsrs || core >= m_profile.coreCount)
        return false;
    switch (msr) {
    case MSR_IA32_PLATFORM_ID:
        *value = m_profile.mobile ? kPlatformIdMobile : 0;
        return true;
    case MSR_FSB_FREQ:
        *value = m_profile.busCode & 7u;
        return true;
    case MSR_PLATFORM_INFO_CE:
        *value = LimitsRegister(m_profile);
        return true;
    case MSR_EE:
        *value = m_profile.msrEeBit30 ? kMsrEeBit30 : 0;
        return true;
    case MSR_IA32_PERF_STATUS:
        *value = PerfStatus(core);
        return true;
    case MSR_IA32_PERF_CTL:
        *value = m_perfCtl[core];
        return true;
    case MSR_IA32_CLOCK_MODULATION:
        *value = m_clockModulation[core];
        return true;
    case MSR_IA32_THERM_STATUS:
        *value = ThermStatusFor(m_profile.tjMax, m_temperature[core]);
        return true;
    case MSR_IA32_MISC_ENABLE:
        *value = m_miscEnable;
        return true;
    default:
        return false;
    }
}

bool CMsrBankModel::Write(uint32_t core, uint32_t msr, uint64_t value)
{
    if (!m_profile.intelMsrs || core >= m_profile.coreCount)
        return false;
    switch (msr) {
    case MSR_IA32_PERF_CTL:
        // With Enhanced SpeedStep off the processor ignores P-state requests.
        if (m_miscEnable & kMiscEnableEist)
            m_perfCtl[core] = value;
        // An ignored request still succeeds, since the register exists; the earlier request stays
        // in force.
        return true;
    case MSR_IA32_CLOCK_MODULATION:
        // Bits outside the mask are dropped and read back as zero.
        m_clockModulation[core] = value & kClockModulationBits;
        return true;
    case MSR_IA32_THERM_STATUS:
        return true;  // only the sticky log bits are writable; the model keeps none
    case MSR_IA32_MISC_ENABLE:
        // Only the Enhanced SpeedStep enable bit changes, and not while the firmware has locked it.
        if ((m_miscEnable & kMiscEnableEistLock) == 0)
            m_miscEnable = (m_miscEnable & ~kMiscEnableEist) | (value & kMiscEnableEist);
        return true;
    default:
        return false;  // read-only or absent
    }
}
