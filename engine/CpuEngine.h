// The one CPU control engine of the process: processor identity and limits, the ACPI states, the P-state
// table, per-core readings and settings, its threads and locks.
#ifndef TARNWICK_ENGINE_CPUENGINE_H
#define TARNWICK_ENGINE_CPUENGINE_H

#include <cstdint>

#include "engine/CpuModelTable.h"

class CCpuEngine {
public:
    // VID to volts: by processor type, else by the matched model row's scale, else 12.5 mV from 0.7125 V.
    float VidToVolts(int vid) const;

    // FID byte nearest a frequency, between a lowest and a highest FID byte.
    int NearestFidForFrequency(int lowestFid, int highestFid, int64_t targetKhz) const;

    const CpuModelEntry* m_pModelEntry = nullptr;
    int m_cpuType = 0;
    unsigned m_cpuSignature = 0;
    uint8_t m_isMobile = 0;
    unsigned m_busClockKhz = 0;
    unsigned m_halfBusClockKhz = 0;
    uint8_t m_fractionalRatios = 0;
    uint8_t m_superLfm = 0;
};

#endif
