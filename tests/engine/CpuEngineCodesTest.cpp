#include <gtest/gtest.h>

#include "engine/core/CpuEngine.h"

namespace {

const CpuModelEntry* Row(uint32_t signature, uint8_t mobile, uint8_t eeBit)
{
    for (const CpuModelEntry& row : g_cpuModelTable)
        if (row.signature == signature && row.mobile == mobile && row.msrEeBit30 == eeBit)
            return &row;
    return nullptr;
}

}  // namespace

TEST(CpuEngineCodes, VidToVoltsByTypeAndRow)
{
    CCpuEngine engine;
    engine.m_cpuType = 2;
    engine.m_pModelEntry = Row(0x10676, 1, 0);
    ASSERT_NE(engine.m_pModelEntry, nullptr);
    EXPECT_FLOAT_EQ(engine.VidToVolts(0x26), 1.187f);

    engine.m_cpuType = 1;
    engine.m_isMobile = 0;
    EXPECT_FLOAT_EQ(engine.VidToVolts(0x26), 1.300f) << "type-1 desktop base is 0.825 V";
    engine.m_isMobile = 1;
    EXPECT_FLOAT_EQ(engine.VidToVolts(0x26), 1.187f);

    engine.m_cpuType = 2;
    engine.m_pModelEntry = nullptr;
    EXPECT_FLOAT_EQ(engine.VidToVolts(0x26), 1.187f) << "no row: 12.5 mV steps from 0.7125 V";
}

TEST(CpuEngineCodes, NearestFidUsesTheEngineClock)
{
    CCpuEngine engine;
    engine.m_busClockKhz = 166667;
    engine.m_halfBusClockKhz = 83333;
    EXPECT_EQ(engine.NearestFidForFrequency(6, 12, 1333336), 8);
    engine.m_superLfm = 1;
    EXPECT_EQ(engine.NearestFidForFrequency(0x86, 12, 500000), 0x86);
}
