// The engine's debug log: what the engine found out about the processor and its firmware, as ANSI text
// with "\r\n" line ends. Formatting is pure; CCpuEngine::WriteDebugLog gathers the values under its locks.
#ifndef TARNWICK_ENGINE_CPU_DEBUGLOG_H
#define TARNWICK_ENGINE_CPU_DEBUGLOG_H

#include <cstdint>
#include <string>

#include "engine/cpu/AcpiPss.h"
#include "engine/cpu/PStateTable.h"

struct DebugLogData {
    unsigned coreCount;
    uint32_t busClockKhz;
    uint32_t halfBusClockKhz;
    uint8_t superLfm;
    uint8_t fractionalRatios;
    const ProcessorPssInfo* acpi;   // the first (normalised) record, or null
    int minFid;
    int maxFid;
    int minVid;
    int maxVid;
    VidScale scale;
};

std::string FormatDebugLog(const DebugLogData& d);

#endif
