// The power monitor's arithmetic and texts, free of windows.h: the samples the CPU page plots, the shares
// of the P-state chart, the export file's bytes, the ACPI table's row texts and the process list's sort
// order.
#ifndef TARNWICK_APP_MONITOR_MONITORMATH_H
#define TARNWICK_APP_MONITOR_MONITORMATH_H

#include <cstdint>
#include <string>
#include <vector>

class CProcessRecord;

namespace monitor {

// A core's frequency in percent of the highest frequency, truncated: multiplied before divided (in 64
// bits), so 1,200,000 of 2,400,000 kHz is 50, not 0. 0 when the maximum is 0.
int FrequencyPercent(uint32_t coreKhz, uint32_t maxKhz);

// One part of a total in percent (for the P-state bars): 0 when the total is 0, so that a table just
// reset draws empty bars instead of undefined ones.
double ShareOfTotal(uint64_t part, uint64_t total);

// The multiplier a FID byte stands for: bits 4:0, plus 0.5 when bit 6 (half ratio) is set. Bit 7 (Super
// LFM) does not halve it.
float MultiplierOfFidByte(uint32_t fidByte);

// One line of the P-state time export.
struct ExportRow {
    int frequencyMhz;
    float multiplier;
    float voltage;
    std::string timeText;  // "hh:mm:ss", ANSI
};
// The export file's bytes: the header line, then "index\t\tMHz\t\tmultiplier\t\tvoltage\t\ttime" per row,
// lines ended by CR LF.
std::string ExportFileText(const std::vector<ExportRow>& rows);
std::string ExportLine(int index, const ExportRow& row);
extern const char kExportHeader[];

// The six texts of an ACPI state's row: index, frequency, multiplier, voltage, power, Super LFM.
struct AcpiRowInput {
    int index;
    uint32_t frequencyMhz;
    uint32_t control;   // bits 15:8 FID byte, bits 7:0 VID
    uint32_t powerMw;
    float volts;        // the VID's voltage on this processor
};
std::vector<std::wstring> AcpiRowTexts(const AcpiRowInput& in);
inline int AcpiVid(uint32_t control) { return static_cast<int>(control & 0xFF); }

// The process list's order for a column (0 name, 1 id, 2 share, 3 total, 4 kernel, 5 user) and direction
// (0 ascending, 1 descending): -1, 0 or 1. The names are compared by compareNames (the user's locale on
// Windows), which returns -1, 0 or 1; other columns give 0.
using NameCompare = int (*)(const std::wstring& a, const std::wstring& b);
int CompareProcesses(const CProcessRecord& a, const CProcessRecord& b, int column, int direction,
                     NameCompare compareNames);
// The sort parameter of a header click: the direction in the high 16 bits, the column in the low ones.
inline intptr_t SortParameter(int column, int direction)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(direction) << 16) | static_cast<uint32_t>(column & 0xFFFF));
}

// A temperature in the chosen unit: Fahrenheit as (int)(t * 9 / 5 + 32), else Celsius unchanged.
int TemperatureInUnit(int celsius, bool fahrenheit);

}  // namespace monitor

#endif
