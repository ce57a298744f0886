/*
 * Turns raw readings into what the power monitor shows: percentages, export lines, ACPI row texts,
 * a sort order, a temperature and child window sizes. The functions keep nothing between calls, so
 * they can be called in any order. ExportFileText is built from ExportLine, and AcpiRowTexts takes
 * its multiplier from MultiplierOfFidByte. Where a divisor can be zero, the result is 0 instead of
 * a division.
 */
#include "app/monitor/MonitorMath.h"

#include <cstdio>

#include "engine/policy/ProcessRecord.h"

namespace monitor {

const char kExportHeader[] = "Index\t\tFrequency\t\tMultiplier\t\tVoltage\t\tTotal Time Spent\r\n";

int FrequencyPercent(uint32_t coreKhz, uint32_t maxKhz)
{
    if (maxKhz == 0)
        return 0;
    // The result is not capped: 2,600,000 of 2,400,000 kHz gives 108.
    return static_cast<int>(static_cast<uint64_t>(coreKhz) * 100u / maxKhz);
}

double ShareOfTotal(uint64_t part, uint64_t total)
{
    if (total == 0)
        return 0.0;
    return static_cast<double>(part) / static_cast<double>(total) * 100.0;
}

float MultiplierOfFidByte(uint32_t fidByte)
{
    // 0x4B is 11 from the low five bits plus 0.5 for bit 6, so 11.5; 0x8B has bit 7 but not bit 6
    // and stays 11.
    float m = static_cast<float>(fidByte & 0x1F);
    if (fidByte & 0x40)
        m += 0.5f;
    return m;
}

std::string ExportLine(int index, const ExportRow& row)
{
    char line[256];
    std::snprintf(line, sizeof line, "%d\t\t%d MHz\t\t%2.1f\t\t%1.3f\t\t%s\r\n", index, row.frequencyMhz,
                  static_cast<double>(row.multiplier), static_cast<double>(row.voltage), row.timeText.c_str());
    return line;
}

std::string ExportFileText(const std::vector<ExportRow>& rows)
{
    std::string text = kExportHeader;
    for (size_t i = 0; i < rows.size(); ++i)
        text += ExportLine(static_cast<int>(i), rows[i]);
    return text;
}

namespace {
std::wstring Widen(const char* text)
{
    // One byte becomes one character, which is enough for formatted ASCII numbers. The cast
    // through unsigned char keeps bytes above 0x7F from being sign-extended.
    std::wstring w;
    for (const char* p = text; *p; ++p)
        w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return w;
}
}  // namespace

std::vector<std::wstring> AcpiRowTexts(const AcpiRowInput& in)
{
    // A control value of 0x4B2A gives the FID byte 0x4B: the row reads "11.5x" and, with bit 7
    // clear, "No".
    const uint32_t fidByte = (in.control >> 8) & 0xFF;
    char buf[64];
    std::vector<std::wstring> texts;
    std::snprintf(buf, sizeof buf, "%d", in.index);
    texts.push_back(Widen(buf));
    std::snprintf(buf, sizeof buf, "%u MHz", in.frequencyMhz);
    texts.push_back(Widen(buf));
    std::snprintf(buf, sizeof buf, "%2.1fx", static_cast<double>(MultiplierOfFidByte(fidByte)));
    texts.push_back(Widen(buf));
    std::snprintf(buf, sizeof buf, "%1.3fV", static_cast<double>(in.volts));
    texts.push_back(Widen(buf));
    std::snprintf(buf, sizeof buf, "%3.1f W", in.powerMw / 1000.0);
    texts.push_back(Widen(buf));
    texts.push_back((fidByte & 0x80) ? L"Yes" : L"No");
    return texts;
}

namespace {
template <typename T>
int Order(T a, T b)
{
    // Compares rather than subtracts, because the difference of two unsigned values wraps and
    // loses its sign.
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

int CompareProcesses(const CProcessRecord& a, const CProcessRecord& b, int column, int direction,
                     NameCompare compareNames)
{
    int r = 0;
    switch (column) {
    case 0: r = compareNames ? compareNames(a.imageName, b.imageName) : 0; break;
    case 1: r = Order(static_cast<uint32_t>(a.pid), static_cast<uint32_t>(b.pid)); break;
    case 2: r = Order(static_cast<uint32_t>(a.cpuRank), static_cast<uint32_t>(b.cpuRank)); break;
    case 3: r = Order(a.kernelTime + a.userTime, b.kernelTime + b.userTime); break;
    case 4: r = Order(a.kernelTime, b.kernelTime); break;
    case 5: r = Order(a.userTime, b.userTime); break;
    default: r = 0; break;
    }
    // Only the sign is turned for a descending order, so equal rows stay equal.
    return direction == 1 ? -r : r;
}

int TemperatureInUnit(int celsius, bool fahrenheit)
{
    if (!fahrenheit)
        return celsius;
    // The division is done in integers and truncates before 32 is added: 37 gives 333 / 5 = 66,
    // then 98.
    return static_cast<int>(static_cast<float>(static_cast<float>(celsius * 9 / 5) + 32));
}

}  // namespace monitor

#include "app/monitor/GraphFrameLayout.h"

namespace monitor {

ChildSize GraphFrameChildSize(int width, int height, int count, int header, int margin, int gap)
{
    ChildSize s;
    s.height = height - header - 2 * margin - 8;
    // A width of 400 with 3 children, gap 4 and margin 5 leaves 400 - 8 - 10 - 16 = 366, so 122
    // each. No children gives width 0.
    s.width = count > 0 ? (width - (count - 1) * gap - 2 * margin - 16) / count : 0;
    return s;
}

}  // namespace monitor
