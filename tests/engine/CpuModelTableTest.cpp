#include "engine/cpu/CpuModelTable.h"

#include <gtest/gtest.h>

#include <map>

TEST(CpuModelTable, RowCountsByClass)
{
    std::map<int, int> byClass;
    for (const CpuModelEntry& row : g_cpuModelTable) {
        EXPECT_EQ(row.valid, 1);
        ++byClass[row.cpuClass];
    }
    EXPECT_EQ(byClass[1], 5);
    EXPECT_EQ(byClass[2], 9);
    EXPECT_EQ(byClass[3], 7);
    EXPECT_EQ(byClass[4], 12);
    EXPECT_EQ(byClass[5], 7);
    EXPECT_EQ(byClass[6], 24);
    EXPECT_EQ(byClass[7], 40);
}

TEST(CpuModelTable, SupportedRowsShareOneVidScale)
{
    for (const CpuModelEntry& row : g_cpuModelTable) {
        if (row.cpuClass != kSupportedCpuClass)
            continue;
        EXPECT_EQ(row.minFid, 6);
        EXPECT_EQ(row.vidStep, 25);
        EXPECT_EQ(row.vidBase, 1425);
    }
}

TEST(CpuModelTable, Core2DuoVariants)
{
    int found = 0;
    for (const CpuModelEntry& row : g_cpuModelTable) {
        if (row.signature != 0x6FD)
            continue;
        ++found;
        const int expected = row.mobile ? (row.msrEeBit30 ? 85 : 100) : 100;
        EXPECT_EQ(row.tjMax, expected);
    }
    EXPECT_EQ(found, 3);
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
