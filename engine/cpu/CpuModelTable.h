// The built-in processor model table: 104 rows by complete CPUID signature. Rows of classes 1 to 6 are
// processors older than Core 2 and exist only to be refused; class-7 rows give TJmax and the VID scale.
#ifndef TARNWICK_ENGINE_CPU_CPUMODELTABLE_H
#define TARNWICK_ENGINE_CPU_CPUMODELTABLE_H

#include <array>
#include <cstdint>

struct CpuModelEntry {
    uint8_t valid;        // 1 on every row; only valid rows take part in the search
    uint32_t signature;   // CPUID leaf 1 EAX, compared whole
    uint8_t mobile;       // must equal IA32_PLATFORM_ID bit 28
    uint8_t cpuClass;     // 1..6 older than Core 2, 7 supported
    uint8_t msrEeBit30;   // must equal MSR 0xEE bit 30 (low-TJmax variants)
    uint8_t tjMax;        // degrees Celsius; 0 when the row gives none
    uint8_t minFid;       // lowest FID, used only when below 6
    uint16_t vidStep;     // half-millivolts per VID step
    uint16_t vidBase;     // half-millivolts at VID 0
};

constexpr int kCpuModelRowCount = 104;
constexpr int kSupportedCpuClass = 7;
constexpr int kDefaultTjMax = 105;

extern const std::array<CpuModelEntry, kCpuModelRowCount> g_cpuModelTable;

// TJmax of a matched row, or 105 when no row matched or the row gives none (0 is no value, not 0 degrees).
int ModelTjMax(const CpuModelEntry* row);

#endif
