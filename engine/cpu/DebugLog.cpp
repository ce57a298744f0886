/*
 * Turns a filled-in DebugLogData into one text by appending piece after piece to a string.
 * FormatDebugLog writes the bus clock and feature lines first, then a block for each ACPI state,
 * then the FID and VID limits of CPU[0], and last a line for each core in offTable. Append does
 * the printf formatting, while DescribeCoreOffTable builds a core's line without its end, so the
 * caller adds that. Nothing here reads hardware or keeps state between calls.
 */
#include "engine/cpu/DebugLog.h"

#include <cstdarg>
#include <cstdio>

#include "engine/cpu/CpuCodes.h"

namespace {

void Append(std::string* out, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a result of 256 or more means
    // it was cut. Then only the 255 characters that fit are appended, without the terminating
    // null: a 300-character text loses 45. A negative result reports a formatting error and
    // appends nothing.
    if (n > 0)
        out->append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

}  // namespace

std::string FormatDebugLog(const DebugLogData& d)
{
    std::string out;
    Append(&out, "Tarnwick Debug Log\r\n");
    Append(&out, "Software Version: %d\r\n", 1);
    Append(&out, "Number of physical cores: %d\r\n", static_cast<int>(d.coreCount));
    Append(&out, "FSB Speed: %d MHz\r\n", static_cast<int>(SnapFrequencyMHz(d.busClockKhz)));
    if (d.superLfm == 1) {
        Append(&out, "Dynamic FSB Speed (DFSB / SuperLFM): Yes\r\n");
        Append(&out, "Super LFM FSB speed: %d MHz\r\n", static_cast<int>(SnapFrequencyMHz(d.halfBusClockKhz)));
    } else {
        Append(&out, "Dynamic FSB Speed (DFSB / SuperLFM): No\r\n");
    }
    Append(&out, d.fractionalRatios == 1 ? "Fractional multiplier support: Yes\r\n"
                                         : "Fractional multiplier support: No\r\n");
    // A record whose Count is outside 1..255 has no states, and says so.
    const int count = AcpiStateCount(d.acpi);
    Append(&out, "Number of ACPI PSS states found in BIOS/EFI: %d\r\n", count);
    Append(&out, "\r\n");
    // The count bounds the loop, so d.acpi, which may be null, is dereferenced only when there is
    // at least one state.
    for (int s = 0; s < count; ++s) {
        const AcpiPssState& st = d.acpi->State[s];
        const int fid = AcpiFid(st);
        const int vid = AcpiVid(st);
        Append(&out, "[ACPI PSS state: %d] Frequency: %d MHz\r\n", s, static_cast<int>(st.Frequency));
        Append(&out, "[ACPI PSS state: %d] BM Latency: %d us\r\n", s, static_cast<int>(st.BmLatency));
        Append(&out, "[ACPI PSS state: %d] Latency: %d us\r\n", s, static_cast<int>(st.Latency));
        Append(&out, "[ACPI PSS state: %d] TDP (Power): %d mW\r\n", s, static_cast<int>(st.Power));
        Append(&out, "[ACPI PSS state: %d] Status: 0x%x (hex)\r\n", s, st.Status);
        Append(&out, "[ACPI PSS state: %d] Control Field: 0x%x (hex)\r\n", s, st.Control);
        Append(&out, "[ACPI PSS state: %d] FID: 0x%x (hex)\r\n", s, static_cast<unsigned>(fid));
        Append(&out, "[ACPI PSS state: %d] Multiplier: %2.1fx\r\n", s, static_cast<double>(FidToMultiplier(fid)));
        Append(&out, "[ACPI PSS state: %d] VID: 0x%x (hex)\r\n", s, static_cast<unsigned>(vid));
        Append(&out, "[ACPI PSS state: %d] Voltage: %1.3fV\r\n", s, static_cast<double>(d.scale.Volts(vid)));
        Append(&out, "\r\n");
    }
    Append(&out, "\r\n");
    Append(&out, "CPU[0] min. FID: 0x%x\r\n", static_cast<unsigned>(d.minFid));
    Append(&out, "CPU[0] max. FID: 0x%x\r\n", static_cast<unsigned>(d.maxFid));
    Append(&out, "CPU[0] min. Multiplier: %2.1fx\r\n", static_cast<double>(FidToMultiplier(d.minFid)));
    Append(&out, "CPU[0] max. Multiplier: %2.1fx\r\n", static_cast<double>(FidToMultiplier(d.maxFid)));
    // The VIDs are printed in hexadecimal without a 0x prefix, unlike the FIDs above: a VID of 26
    // shows as 1a.
    Append(&out, "CPU[0] min. VID: %x\r\n", static_cast<unsigned>(d.minVid));
    Append(&out, "CPU[0] max. VID: %x\r\n", static_cast<unsigned>(d.maxVid));
    Append(&out, "CPU[0] min. Voltage: %1.3fV\r\n", static_cast<double>(d.scale.Volts(d.minVid)));
    Append(&out, "CPU[0] max. Voltage: %1.3fV\r\n", static_cast<double>(d.scale.Volts(d.maxVid)));
    for (const CoreOffTable& o : d.offTable)
        out += DescribeCoreOffTable(o) + "\r\n";
    return out;
}

std::string DescribeCoreOffTable(const CoreOffTable& o)
{
    std::string out;
    // What happened and what the core runs now, which may be the state written all the same (it ran it
    // already, or the write landed and only its check failed).
    Append(&out, "CPU[%d]: the write of FID 0x%x, VID 0x%x did not take; ", o.core, static_cast<unsigned>(o.fid),
           static_cast<unsigned>(o.vid));
    // One unread half is enough to drop both, since a -1 cast to unsigned would print as
    // 0xffffffff.
    if (o.runningFid < 0 || o.runningVid < 0)
        Append(&out, "what it runs now could not be read");
    else
        Append(&out, "it runs FID 0x%x, VID 0x%x now", static_cast<unsigned>(o.runningFid),
               static_cast<unsigned>(o.runningVid));
    return out;
}
