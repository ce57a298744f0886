// The power monitor's arithmetic: plotted frequency shares, chart shares, the export file, ACPI rows, the
// process order, the graph frame's child sizes and the resizable pages' anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/monitor/GraphFrameLayout.h"
#include "app/monitor/MonitorMath.h"
#include "engine/policy/ProcessRecord.h"
#include "platform/resizable/AnchorLayout.h"

using namespace monitor;

// 4000000000 * 100 is far above the uint32_t limit of about 4.29 billion, so the product needs 64
// bits. A maximum of 0 must give 0 instead of a division by zero.
TEST(MonitorMath, FrequencyPercentMultipliesBeforeDividing)
{
    const struct {
        uint32_t khz, maxKhz;
        int percent;
    } cases[] = {
        {1200000, 2400000, 50},  // divided first this was 0
        {2400000, 2400000, 100},
        {800000, 2400000, 33},
        {0, 2400000, 0},
        {4000000000u, 4000000000u, 100},  // no 32-bit overflow
        {1200000, 0, 0},                  // no maximum known
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrequencyPercent(c.khz, c.maxKhz), c.percent) << c.khz << " of " << c.maxKhz;
}

TEST(MonitorMath, ShareOfTotalIsZeroWhenNothingWasCounted)
{
    // An exact comparison also rules out NaN, which equals nothing, not even itself.
    EXPECT_EQ(ShareOfTotal(0, 0), 0.0);  // right after a reset: no NaN bars
    // Dividing 5 by 0 in floating point would give infinity, so the total has to be tested and not
    // the count.
    EXPECT_EQ(ShareOfTotal(5, 0), 0.0);
    EXPECT_DOUBLE_EQ(ShareOfTotal(1, 4), 25.0);
    EXPECT_DOUBLE_EQ(ShareOfTotal(4, 4), 100.0);
}

TEST(MonitorMath, ExportFileBytesForAKnownTable)
{
    // Indices count from 0, the multiplier gets one decimal and the voltage three. The time is
    // copied as it stands, so 100 hours simply make the column wider.
    const std::vector<ExportRow> rows = {{2400, 12.0f, 1.25f, "01:02:05"}, {1200, 6.0f, 0.95f, "00:00:00"},
                                         {800, 6.0f, 0.9f, "100:00:00"}};
    EXPECT_EQ(ExportFileText(rows),
              "Index\t\tFrequency\t\tMultiplier\t\tVoltage\t\tTotal Time Spent\r\n"
              "0\t\t2400 MHz\t\t12.0\t\t1.250\t\t01:02:05\r\n"
              "1\t\t1200 MHz\t\t6.0\t\t0.950\t\t00:00:00\r\n"
              "2\t\t800 MHz\t\t6.0\t\t0.900\t\t100:00:00\r\n");
    // An empty table still yields the heading line.
    EXPECT_EQ(ExportFileText({}), "Index\t\tFrequency\t\tMultiplier\t\tVoltage\t\tTotal Time Spent\r\n");
}

TEST(MonitorMath, AcpiRowsFromAKnownTable)
{
    // The high byte of the third input holds the ratio: 0x0C is 12, 0x40 adds a half (0x49 is 9 +
    // 0.5) and 0x80 alone decides the "Yes" (0xC6 is 6.5 with "Yes"). Power comes in milliwatts,
    // so 12500 reads 12.5 W.
    const struct {
        AcpiRowInput in;
        std::vector<std::wstring> texts;
    } cases[] = {
        {{0, 2401, 0x0C26, 35000, 1.25f}, {L"0", L"2401 MHz", L"12.0x", L"1.250V", L"35.0 W", L"No"}},
        {{1, 1800, 0x4926, 25000, 1.1f}, {L"1", L"1800 MHz", L"9.5x", L"1.100V", L"25.0 W", L"No"}},     // half ratio
        {{2, 800, 0x8610, 12500, 0.9f}, {L"2", L"800 MHz", L"6.0x", L"0.900V", L"12.5 W", L"Yes"}},      // Super LFM
        {{3, 600, 0xC610, 0, 0.85f}, {L"3", L"600 MHz", L"6.5x", L"0.850V", L"0.0 W", L"Yes"}},         // both
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcpiRowTexts(c.in), c.texts) << c.in.index;
    // The low byte of the same value.
    EXPECT_EQ(AcpiVid(0x8610), 0x10);
}

namespace {
// Passed to CompareProcesses as its text comparison, so the expected order does not depend on the
// system's locale.
int Ordinal(const std::wstring& a, const std::wstring& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

CProcessRecord Process(int pid, const wchar_t* name, int rank, uint64_t kernel, uint64_t user)
{
    CProcessRecord r;
    r.pid = pid;
    r.imageName = name;
    r.cpuRank = rank;
    r.kernelTime = kernel;
    r.userTime = user;
    return r;
}

// Takes the rows by value, so every case starts from the same order. The sort is stable, which the
// unknown column needs: all rows compare equal there and must stay put.
std::vector<int> SortedPids(std::vector<CProcessRecord> rows, int column, int direction)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const CProcessRecord& a, const CProcessRecord& b) {
        return CompareProcesses(a, b, column, direction, Ordinal) < 0;
    });
    std::vector<int> pids;
    for (const auto& r : rows)
        pids.push_back(r.pid);
    return pids;
}
}  // namespace

TEST(MonitorMath, ProcessSortOrders)
{
    const std::vector<CProcessRecord> rows = {Process(300, L"b.exe", 10, 5, 50), Process(4, L"c.exe", 50, 30, 0),
                                              Process(1000, L"a.exe", 0, 1, 100)};
    // Direction 0 is ascending and 1 descending. Ids are compared as numbers; as text, 1000 would
    // come before 300 and 4.
    const struct {
        int column, direction;
        std::vector<int> pids;
    } cases[] = {
        {0, 0, {1000, 300, 4}}, {0, 1, {4, 300, 1000}},  // name
        {1, 0, {4, 300, 1000}}, {1, 1, {1000, 300, 4}},  // id
        {2, 0, {1000, 300, 4}}, {2, 1, {4, 300, 1000}},  // share
        {3, 0, {4, 300, 1000}}, {3, 1, {1000, 300, 4}},  // total 30, 55, 101
        {4, 0, {1000, 300, 4}},                          // kernel
        {5, 0, {4, 300, 1000}},                          // user
        {7, 0, {300, 4, 1000}},                          // no such column: order kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortedPids(rows, c.column, c.direction), c.pids) << c.column << "/" << c.direction;
    // The direction sits above the low 16 bits and the column within them: 1 * 0x10000 + 3.
    EXPECT_EQ(SortParameter(3, 1), 0x10003);
}

TEST(MonitorMath, TemperatureInTheChosenUnit)
{
    EXPECT_EQ(TemperatureInUnit(50, false), 50);
    EXPECT_EQ(TemperatureInUnit(50, true), 122);
    EXPECT_EQ(TemperatureInUnit(37, true), 98);  // 37 * 9 / 5 = 66 in integers, + 32
    // Halves are exact in binary, so plain equality will do. The 0x80 bit adds nothing to the
    // ratio: 0x86 is 6.
    EXPECT_EQ(MultiplierOfFidByte(0x86), 6.0f);
    EXPECT_EQ(MultiplierOfFidByte(0x49), 9.5f);
}

TEST(GraphFrameLayout, ChildSizes)
{
    // Two cores in a 441 x 117 frame with a title: (441 - 8 - 16 - 16) / 2 wide, 117 - 4 - 16 - 8 high.
    EXPECT_EQ(GraphFrameChildSize(441, 117, 2, 4, 8, 8).width, 200);
    EXPECT_EQ(GraphFrameChildSize(441, 117, 2, 4, 8, 8).height, 89);
    EXPECT_EQ(GraphFrameChildSize(441, 117, 2, GraphFrameHeader(1), 8, 8).height, 93);  // no header band
    // The formula gives (20 - 8 - 16 - 16) / 2 = -10; any width of 0 or less means that no graph
    // fits.
    EXPECT_LE(GraphFrameChildSize(20, 20, 2, 4, 8, 8).width, 0);                        // too narrow: nothing
    // No cores must give 0 without dividing by the count.
    EXPECT_EQ(GraphFrameChildSize(441, 117, 0, 4, 8, 8).width, 0);
}

TEST(AnchorLayout, CornersFollowTheirShareOfTheChange)
{
    const resizable::Box box{10, 20, 110, 70};
    // Anchors are percentages of the change. In the third case dx 50 moves left by 80 %, from 10
    // to 50, and right by 100 %, from 110 to 160; dy 100 moves top and bottom by 60 each, so the
    // height stays 50.
    const struct {
        resizable::Anchor tl, br;
        int dx, dy;
        resizable::Box expected;
    } cases[] = {
        {{0, 0}, {100, 100}, 40, 80, {10, 20, 150, 150}},    // fills
        {{0, 25}, {100, 50}, 40, 80, {10, 40, 150, 110}},    // second of four quarters
        {{80, 60}, {100, 60}, 50, 100, {50, 80, 160, 130}},  // moves with the right edge
        {{0, 0}, {0, 25}, 40, 3, {10, 20, 110, 70}},         // 25 % of 3 pixels is 0
        {{0, 0}, {100, 100}, -20, -10, {10, 20, 90, 60}},    // shrinking
    };
    for (const auto& c : cases) {
        const resizable::Box b = resizable::PlaceAnchored(box, c.tl, c.br, c.dx, c.dy);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.right, c.expected.right);
        EXPECT_EQ(b.bottom, c.expected.bottom);
    }
}
