/*
 * Feeds the engine's processor facts to the free functions that do the voltage and FID arithmetic;
 * neither method changes the engine.
 */
#include "engine/CpuEngine.h"

#include "engine/CpuCodes.h"

namespace {
// Half-millivolts keep the 12.5 mV step a whole number: VID 40 gives 1425 + 40 * 25 = 2425, or
// 1.2125 V.
constexpr int kCoreVidStep = 25;          // half-millivolts: 12.5 mV per VID step
constexpr int kCoreVidBase = 1425;        // 0.7125 V at VID 0
constexpr int kDesktopType1VidBase = 1650; // 0.825 V at VID 0 on type-1 desktop processors
}  // namespace

float CCpuEngine::VidToVolts(int vid) const
{
    if (m_cpuType == 1)
        return VidToVoltsWith(vid, kCoreVidStep, m_isMobile ? kCoreVidBase : kDesktopType1VidBase);
    if (m_pModelEntry != nullptr)
        return VidToVoltsWith(vid, m_pModelEntry->vidStep, m_pModelEntry->vidBase);
    return VidToVoltsWith(vid, kCoreVidStep, kCoreVidBase);
}

int CCpuEngine::NearestFidForFrequency(int lowestFid, int highestFid, int64_t targetKhz) const
{
    const FidSearchClock clock = {m_busClockKhz, m_halfBusClockKhz, m_fractionalRatios != 0, m_superLfm != 0};
    return ::NearestFidForFrequency(clock, lowestFid, highestFid, targetKhz);
}
