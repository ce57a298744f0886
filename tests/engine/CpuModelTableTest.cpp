#include "engine/cpu/CpuModelTable.h"

#include <gtest/gtest.h>

namespace {

struct ExpectedRow {
    uint32_t signature;
    int cpuClass;
    int mobile;
    int msrEeBit30;
    int tjMax;
};

// Every row of the built-in processor model table in search order, written out here a second time and apart
// from engine/cpu/CpuModelTable.cpp, so a row changed, dropped or moved there is caught: the older processors
// class by class (1 to 6, repeated signatures as often as the table holds them), then the 40 Core-class rows.
// The search takes the last match, and no signature appears in two classes, so only the order within the
// rows of one signature decides anything; the whole order is checked all the same.
const ExpectedRow kExpected[] = {
    {0x300, 1, 0, 0, 0},
    {0x2300, 1, 0, 0, 0},
    {0x4300, 1, 0, 0, 0},
    {0x4310, 1, 0, 0, 0},
    {0x340, 1, 0, 0, 0},
    {0x400, 2, 0, 0, 0},
    {0x410, 2, 0, 0, 0},
    {0x420, 2, 0, 0, 0},
    {0x430, 2, 0, 0, 0},
    {0x440, 2, 0, 0, 0},
    {0x450, 2, 0, 0, 0},
    {0x470, 2, 0, 0, 0},
    {0x480, 2, 0, 0, 0},
    {0x1480, 2, 0, 0, 0},
    {0x510, 3, 0, 0, 0},
    {0x1510, 3, 0, 0, 0},
    {0x520, 3, 0, 0, 0},
    {0x1520, 3, 0, 0, 0},
    {0x1530, 3, 0, 0, 0},
    {0x540, 3, 0, 0, 0},
    {0x1540, 3, 0, 0, 0},
    {0x610, 4, 0, 0, 0},
    {0x630, 4, 0, 0, 0},
    {0x1630, 4, 0, 0, 0},
    {0x650, 4, 0, 0, 0},
    {0x660, 4, 0, 0, 0},
    {0x670, 4, 0, 0, 0},
    {0x680, 4, 0, 0, 0},
    {0x680, 4, 0, 0, 0},
    {0x68A, 4, 0, 0, 0},
    {0x6A0, 4, 0, 0, 0},
    {0x6B0, 4, 0, 0, 0},
    {0x6B4, 4, 0, 0, 0},
    {0x690, 5, 0, 0, 0},
    {0x695, 5, 0, 0, 0},
    {0x6D0, 5, 0, 0, 0},
    {0x6D6, 5, 0, 0, 0},
    {0x6D6, 5, 0, 0, 0},
    {0x6D8, 5, 0, 0, 0},
    {0x6D8, 5, 0, 0, 0},
    {0xF00, 6, 0, 0, 0},
    {0xF10, 6, 0, 0, 0},
    {0xF12, 6, 0, 0, 0},
    {0xF20, 6, 0, 0, 0},
    {0xF27, 6, 0, 0, 0},
    {0xF29, 6, 0, 0, 0},
    {0xF29, 6, 0, 0, 0},
    {0xF29, 6, 0, 0, 0},
    {0xF30, 6, 0, 0, 0},
    {0xF33, 6, 0, 0, 0},
    {0xF34, 6, 0, 0, 0},
    {0xF40, 6, 0, 0, 0},
    {0xF41, 6, 0, 0, 0},
    {0xF43, 6, 0, 0, 0},
    {0xF44, 6, 0, 0, 0},
    {0xF47, 6, 0, 0, 0},
    {0xF48, 6, 0, 0, 0},
    {0xF49, 6, 0, 0, 0},
    {0xF4A, 6, 0, 0, 0},
    {0xF60, 6, 0, 0, 0},
    {0xF62, 6, 0, 0, 0},
    {0xF64, 6, 0, 0, 0},
    {0xF65, 6, 0, 0, 0},
    {0xF68, 6, 0, 0, 0},
    {0x6E0, 7, 0, 0, 0},
    {0x6E8, 7, 1, 0, 100},
    {0x6E8, 7, 1, 1, 85},
    {0x6EC, 7, 1, 0, 100},
    {0x6EC, 7, 1, 1, 85},
    {0x6F0, 7, 0, 0, 0},
    {0x6F2, 7, 0, 0, 100},
    {0x6F2, 7, 1, 0, 100},
    {0x6F2, 7, 1, 1, 85},
    {0x6F6, 7, 0, 0, 100},
    {0x6F6, 7, 1, 0, 100},
    {0x6F6, 7, 1, 1, 85},
    {0x6F7, 7, 0, 0, 100},
    {0x6FA, 7, 1, 0, 105},
    {0x6FA, 7, 1, 1, 95},
    {0x6FB, 7, 0, 0, 100},
    {0x6FB, 7, 1, 0, 0},
    {0x6FB, 7, 1, 1, 0},
    {0x6FD, 7, 0, 0, 100},
    {0x6FD, 7, 1, 0, 100},
    {0x6FD, 7, 1, 1, 85},
    {0x10660, 7, 0, 0, 0},
    {0x10661, 7, 0, 0, 0},
    {0x10661, 7, 1, 0, 0},
    {0x10661, 7, 1, 1, 0},
    {0x10670, 7, 0, 0, 0},
    {0x10671, 7, 1, 0, 105},
    {0x10671, 7, 1, 1, 95},
    {0x10674, 7, 1, 0, 105},
    {0x10674, 7, 1, 1, 95},
    {0x10676, 7, 0, 0, 100},
    {0x10676, 7, 1, 0, 105},
    {0x10676, 7, 1, 1, 95},
    {0x10677, 7, 0, 0, 95},
    {0x1067A, 7, 0, 0, 90},
    {0x106C0, 7, 0, 0, 0},
    {0x106C2, 7, 1, 0, 90},
    {0x106C2, 7, 1, 1, 90},
    {0x106D0, 7, 0, 0, 0},
    {0x106D1, 7, 0, 0, 0},
};

}  // namespace

TEST(CpuModelTable, EveryRowAsListed)
{
    ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], g_cpuModelTable.size());
    for (size_t i = 0; i < g_cpuModelTable.size(); ++i) {
        const CpuModelEntry& row = g_cpuModelTable[i];
        const ExpectedRow& x = kExpected[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " signature 0x" << std::hex << x.signature);
        EXPECT_EQ(row.valid, 1);
        EXPECT_EQ(row.signature, x.signature);
        EXPECT_EQ(row.cpuClass, x.cpuClass);
        if (x.cpuClass != kSupportedCpuClass)
            continue;  // refused at start: nothing else of these rows is read
        EXPECT_EQ(row.minFid, 6);
        EXPECT_EQ(row.vidStep, 25);
        EXPECT_EQ(row.vidBase, 1425);
        EXPECT_EQ(row.mobile, x.mobile);
        EXPECT_EQ(row.msrEeBit30, x.msrEeBit30);
        EXPECT_EQ(row.tjMax, x.tjMax);
    }
}

TEST(CpuModelTable, TjMaxFallsBackTo105)
{
    EXPECT_EQ(ModelTjMax(nullptr), 105);
    for (const CpuModelEntry& row : g_cpuModelTable) {
        if (row.signature == 0x6FB && row.mobile == 1)
            EXPECT_EQ(ModelTjMax(&row), 105) << "a row without TJmax uses the default";
        if (row.signature == 0x1067A)
            EXPECT_EQ(ModelTjMax(&row), 90);
    }
}
