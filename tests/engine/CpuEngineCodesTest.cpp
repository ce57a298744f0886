#include <gtest/gtest.h>

#include "engine/core/CpuEngine.h"
#include "tests/engine/EngineOnFake.h"
#include "tests/engine/FakeLaptop.h"

// The scale follows the processor that detection found: its type, whether it is mobile, and its model row.
TEST(CpuEngineCodes, VidToVoltsByTypeAndRow)
{
    struct Case {
        const char* what;
        FakeCpuSpec cpu;
        int type;
        bool row;
        float volts;   // of VID 0x26
    };
    const Case cases[] = {
        {"type 2 with its row", CpuWith([](FakeCpuSpec& s) { s.signature = 0x10676; }), 2, true, 1.187f},
        {"type 1 desktop: base 0.825 V", CpuWith([](FakeCpuSpec& s) { s.mobile = false; }), 1, true, 1.300f},
        {"type 1 mobile", CpuWith([](FakeCpuSpec&) {}), 1, true, 1.187f},
        {"type 2 without a row: 12.5 mV steps from 0.7125 V",
         CpuWith([](FakeCpuSpec& s) { s.signature = 0x106A5; s.leaf4Cores = 4; }), 2, false, 1.187f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        ScopedMachine scope(&machine);
        ConfigureCpu(machine, c.cpu);
        CCpuEngine engine;
        ASSERT_EQ(engine.IdentifyCpu(), CpuVerdict::Supported);
        EXPECT_EQ(engine.CpuType(), c.type);
        EXPECT_EQ(engine.ModelEntry() != nullptr, c.row);
        EXPECT_FLOAT_EQ(engine.VidToVolts(0x26), c.volts);
    }
}

// The search uses the bus clock the engine read and its Super LFM flag, which firmware with a Super LFM
// state sets on this 166 MHz part.
TEST(CpuEngineCodes, NearestFidUsesTheEngineClock)
{
    std::vector<AcpiStateSpec> withSuperLfm = Core2DuoAcpiStates();
    withSuperLfm.push_back({0x86, 0x12, 500, 9000});
    struct Case {
        const char* what;
        std::vector<AcpiStateSpec> acpi;
        bool superLfm;
        int fidFor500Mhz;
    };
    const Case cases[] = {
        {"no Super LFM: ratio 6 is the nearest", Core2DuoAcpiStates(), false, 6},
        {"Super LFM: half of ratio 6", withSuperLfm, true, 0x86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineOnFake fake(FakeCpuSpec(), {c.acpi});
        CCpuEngine& engine = fake.Start();
        ASSERT_EQ(engine.BusClockKhz(), 166667u);
        EXPECT_EQ(engine.HalfBusClockKhz(), 83333u);
        EXPECT_EQ(engine.SuperLfm(), c.superLfm);
        EXPECT_FALSE(engine.FractionalRatios());
        EXPECT_EQ(engine.NearestFidForFrequency(6, 12, 1333336), 8);
        EXPECT_EQ(engine.NearestFidForFrequency(0x86, 12, 500000), c.fidFor500Mhz);
    }
}
