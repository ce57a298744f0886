// The engine's debug log: what the engine found out about the processor and its firmware, as ANSI text
// with "\r\n" line ends. Formatting is pure; CCpuEngine::WriteDebugLog gathers the values under its locks.
#ifndef TARNWICK_ENGINE_CPU_DEBUGLOG_H
#define TARNWICK_ENGINE_CPU_DEBUGLOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cpu/AcpiPss.h"
#include "engine/cpu/PStateTable.h"

// A core whose write of a state did not take, and what it runs.
struct CoreOffTable {
    int core = -1;
    int fid = 0;          // the FID byte and VID it was given
    int vid = 0;
    int runningFid = -1;  // what it runs, -1 when that could not be read
    int runningVid = -1;
};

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
    std::vector<CoreOffTable> offTable = {};   // one line each at the end, in core order
};

std::string FormatDebugLog(const DebugLogData& d);

// One line (without its end) saying which state's write did not take on a core and what the core runs now.
std::string DescribeCoreOffTable(const CoreOffTable& o);

#endif
