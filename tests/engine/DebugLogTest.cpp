/*
 * Builds the debug log from hand-filled input and compares the whole text, so a changed word, line
 * order, rounding or line end fails a test. The tests share one two-core input, which each changes
 * before formatting, and one block of CPU[0] lines that follows the ACPI states. Cores whose write
 * did not take come after that block, and the last test checks the wording of such a line on its
 * own.
 */
#include "engine/cpu/DebugLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Stores the pointer without copying what it points to, so the caller's ProcessorPssInfo must live
// until the log is formatted.
DebugLogData Data(const ProcessorPssInfo* acpi)
{
    DebugLogData d;
    d.coreCount = 2;
    d.busClockKhz = 166667;
    d.halfBusClockKhz = 83333;
    d.superLfm = 0;
    d.fractionalRatios = 0;
    d.acpi = acpi;
    d.minFid = 6;
    d.maxFid = 12;
    d.minVid = 0x10;
    d.maxVid = 0x2A;
    // The expected voltages follow (VID * 25 + 1425) / 2 in millivolts, cut and not rounded: VID
    // 0x10 is 16, which gives 1825 / 2 = 912.5, written as 0.912V.
    d.scale = {25, 1425};
    return d;
}

// FIDs carry a 0x prefix here and VIDs do not, though both are hexadecimal: 0x2A appears as 2a.
const char kCpuLines[] =
    "CPU[0] min. FID: 0x6\r\n"
    "CPU[0] max. FID: 0xc\r\n"
    "CPU[0] min. Multiplier: 6.0x\r\n"
    "CPU[0] max. Multiplier: 12.0x\r\n"
    "CPU[0] min. VID: 10\r\n"
    "CPU[0] max. VID: 2a\r\n"
    "CPU[0] min. Voltage: 0.912V\r\n"
    "CPU[0] max. Voltage: 1.237V\r\n";
}  // namespace

TEST(DebugLog, OneStateAndSuperLfm)
{
    // The FID is the high byte of the control word and the VID the low one. In FID 0x49 the 0x40
    // bit adds half a step to 9, hence 9.5x, and 9.5 * 166.667 MHz gives the 1583.
    AcpiPssState state = {10, (0x49u << 8) | 0x26u, 1583, 11, 25000, 0x4926};
    ProcessorPssInfo info;
    info.Count = 1;
    info.State = &state;
    DebugLogData d = Data(&info);
    // This flag adds the Super LFM line, which is absent when it is 0. The 83333 kHz appears there
    // as 84 MHz, while the full clock of 166667 kHz is cut to 166.
    d.superLfm = 1;
    d.fractionalRatios = 1;
    const std::string expected = std::string(
        "Tarnwick Debug Log\r\n"
        "Software Version: 1\r\n"
        "Number of physical cores: 2\r\n"
        "FSB Speed: 166 MHz\r\n"
        "Dynamic FSB Speed (DFSB / SuperLFM): Yes\r\n"
        "Super LFM FSB speed: 84 MHz\r\n"
        "Fractional multiplier support: Yes\r\n"
        "Number of ACPI PSS states found in BIOS/EFI: 1\r\n"
        "\r\n"
        "[ACPI PSS state: 0] Frequency: 1583 MHz\r\n"
        "[ACPI PSS state: 0] BM Latency: 10 us\r\n"
        "[ACPI PSS state: 0] Latency: 11 us\r\n"
        "[ACPI PSS state: 0] TDP (Power): 25000 mW\r\n"
        "[ACPI PSS state: 0] Status: 0x4926 (hex)\r\n"
        "[ACPI PSS state: 0] Control Field: 0x4926 (hex)\r\n"
        "[ACPI PSS state: 0] FID: 0x49 (hex)\r\n"
        "[ACPI PSS state: 0] Multiplier: 9.5x\r\n"
        "[ACPI PSS state: 0] VID: 0x26 (hex)\r\n"
        "[ACPI PSS state: 0] Voltage: 1.187V\r\n"
        "\r\n"
        "\r\n") + kCpuLines;
    EXPECT_EQ(FormatDebugLog(d), expected);
}

TEST(DebugLog, NoStatesWritesTheCountZeroAndTwoEmptyLines)
{
    ProcessorPssInfo empty;
    const std::string expected = std::string(
        "Tarnwick Debug Log\r\n"
        "Software Version: 1\r\n"
        "Number of physical cores: 2\r\n"
        "FSB Speed: 166 MHz\r\n"
        "Dynamic FSB Speed (DFSB / SuperLFM): No\r\n"
        "Fractional multiplier support: No\r\n"
        "Number of ACPI PSS states found in BIOS/EFI: 0\r\n"
        "\r\n"
        "\r\n") + kCpuLines;
    EXPECT_EQ(FormatDebugLog(Data(&empty)), expected);
    // A null table must read exactly like an empty one.
    EXPECT_EQ(FormatDebugLog(Data(nullptr)), expected);
    empty.Count = 300;
    EXPECT_EQ(FormatDebugLog(Data(&empty)), expected) << "a count outside 1..255 lists no states";
}

// The cores whose write did not take close the log, one line each, in the order given, with what each runs
// now; what a core runs may be unknown.
TEST(DebugLog, CoresOffTheirStateCloseTheLog)
{
    ProcessorPssInfo empty;
    DebugLogData d = Data(&empty);
    const std::string without = FormatDebugLog(d);
    CoreOffTable read;
    read.core = 0;
    read.fid = 0x0C;
    read.vid = 0x29;
    read.runningFid = 0x08;
    read.runningVid = 0x17;
    // The running FID and VID stay unset here, which selects the "could not be read" wording.
    CoreOffTable unread;
    unread.core = 3;
    unread.fid = 0x86;
    unread.vid = 0x10;
    d.offTable = {read, unread};
    EXPECT_EQ(FormatDebugLog(d),
              without +
                  "CPU[0]: the write of FID 0xc, VID 0x29 did not take; it runs FID 0x8, VID 0x17 now\r\n"
                  "CPU[3]: the write of FID 0x86, VID 0x10 did not take; what it runs now could not be read\r\n");
}

// A write that did not take on a core that runs the state written all the same (it ran it already) says
// so without contradicting itself: the write failed, and the core runs that state now.
TEST(DebugLog, AWriteThatDidNotTakeOnACoreRunningItAlreadySaysWhatHappened)
{
    CoreOffTable same;
    same.core = 0;
    same.fid = 0x0C;
    same.vid = 0x29;
    same.runningFid = 0x0C;
    same.runningVid = 0x29;
    EXPECT_EQ(DescribeCoreOffTable(same), "CPU[0]: the write of FID 0xc, VID 0x29 did not take; it runs FID 0xc, "
                                          "VID 0x29 now");
}
