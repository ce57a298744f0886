// Temperatures and loads as the engine reads them: IA32_THERM_STATUS through the driver client and the
// per-processor times through the seam, while the control interface sets loads and the time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/cpu/CoreLoad.h"
#include "driver/DeviceProtocol.h"
#include "platform/virtual/ThermalModel.h"
#include "tests/common/PollUntil.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

// Offers room for `records` entries and trims the result to what the call says it returned, so 32
// yields 4 on a four-core profile. `returned` starts at 0, so a call that reports nothing leaves
// an empty vector. A nonzero status fails the test without ending it.
std::vector<ProcessorTimes> TimesOf(ULONG records)
{
    std::vector<ProcessorTimes> t(records);
    ULONG returned = 0;
    EXPECT_EQ(Machine().QuerySystemInformation(kSystemProcessorPerformanceInformation, t.data(),
                                               static_cast<ULONG>(t.size() * sizeof(ProcessorTimes)), &returned),
              0);
    t.resize(returned / sizeof(ProcessorTimes));
    return t;
}

// The engine's load of a core between two samples, in percent.
float EngineLoad(const ProcessorTimes& a, const ProcessorTimes& b)
{
    // Goes through the engine's own conversion and load formula, so the tests judge the figure the
    // engine would see; `a` has to be the earlier sample.
    return LoadBetween(SnapshotOf(a), SnapshotOf(b));
}

int TemperatureOn(uint32_t core, uint32_t tjMax)
{
    // Bits 16 to 22 hold the degrees below TJmax: a readout of 20 with a TJmax of 85 gives 65. A
    // readout of 0 gives TJmax itself, the highest value this can return.
    return static_cast<int>(tjMax) - static_cast<int>((ReadOn(core, MSR_IA32_THERM_STATUS) >> 16) & 0x7F);
}

}  // namespace

TEST(VirtualThermal, TemperatureRisesUnderLoadAndFallsWhenIdle)
{
    ScopedLaptop on("core2duo-mobile");
    const LaptopProfile& p = on.laptop.Profile();
    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    SetFidVid(0, 12, 0x29);
    SetFidVid(1, 12, 0x29);
    // Describes the state both cores were just given, so a change of the FID/VID above needs
    // matching arguments here.
    const double busyPower = CorePowerW(p.thermal, 2.000004, 1.225, 1.0, 1.0);
    // Rounded up because the register counts whole degrees: a steady 71.3 gives a bound of 72.
    const int hottest = static_cast<int>(std::ceil(SteadyTemperatureC(p.thermal, busyPower)));
    const int ambient = static_cast<int>(p.thermal.ambientC);

    on.control.SetTimeScale(60);  // a minute of heating per real second
    ASSERT_TRUE(on.control.SetCoreLoad(0, 100));
    ASSERT_TRUE(on.control.SetCoreLoad(1, 0));
    const int start = TemperatureOn(0, p.tjMax);
    EXPECT_GE(start, ambient);
    // Stops two degrees short, as a whole-degree readout may never show the rounded-up bound.
    ASSERT_TRUE(PollUntil([&] { return TemperatureOn(0, p.tjMax) >= hottest - 2; }, kPollBoundMs))
        << "core 0 heats towards " << hottest << " C";
    EXPECT_LE(TemperatureOn(0, p.tjMax), hottest);
    EXPECT_LT(TemperatureOn(1, p.tjMax), ambient + 10) << "an idle core stays cool";
    VirtualLaptopState s;
    ASSERT_TRUE(on.control.ReadState(&s));
    // The tolerance covers the register's whole degrees and the time between the two reads.
    EXPECT_NEAR(s.cores[0].temperatureMilliC / 1000.0, TemperatureOn(0, p.tjMax), 1.5);
    EXPECT_EQ(s.cores[0].loadPermille, 1000u);

    ASSERT_TRUE(on.control.SetCoreLoad(0, 0));
    SetFidVid(0, 6, 0x19);
    SetFidVid(1, 6, 0x19);
    ASSERT_TRUE(PollUntil([&] { return TemperatureOn(0, p.tjMax) <= ambient + 5; }, kPollBoundMs))
        << "and cools when idle";
    EXPECT_GE(TemperatureOn(0, p.tjMax), ambient);
}

TEST(VirtualThermal, ReadoutStopsAtTjMax)
{
    ScopedLaptop on("core2duo-mobile-ee");  // runs hotter at full load than its TJmax of 85
    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    on.control.SetTimeScale(1000);
    ASSERT_TRUE(on.control.SetCoreLoad(1, 100));
    // Zero means at TJmax; the field has no way to express anything hotter.
    ASSERT_TRUE(PollUntil([&] { return ((ReadOn(1, MSR_IA32_THERM_STATUS) >> 16) & 0x7F) == 0; }, kPollBoundMs));
}

TEST(VirtualLoad, SetLoadsShowInTheProcessorTimes)
{
    ScopedLaptop on("nehalem-percore");
    ULONG needed = 0;
    // The sizing call: with no buffer it fails with a negative status but still reports the bytes
    // needed.
    EXPECT_LT(Machine().QuerySystemInformation(kSystemProcessorPerformanceInformation, nullptr, 0, &needed), 0);
    EXPECT_EQ(needed, 4u * sizeof(ProcessorTimes));

    const int loads[4] = {0, 30, 75, 100};
    for (uint32_t c = 0; c < 4; ++c)
        ASSERT_TRUE(on.control.SetCoreLoad(c, loads[c]));
    // Sampled only after the loads are set, so the interval holds no time at an earlier load.
    const std::vector<ProcessorTimes> before = TimesOf(32);
    ASSERT_EQ(before.size(), 4u) << "one record per virtual core";
    // Times count in units of 100 ns, so 1000000 is 0.1 s. Core 0 serves as the clock because its
    // load is 0; the idle time of core 3, at 100, would hardly move.
    ASSERT_TRUE(PollUntil([&] { return TimesOf(32)[0].idle - before[0].idle > 1000000; }, kPollBoundMs))
        << "a tenth of a second passes";
    const std::vector<ProcessorTimes> after = TimesOf(32);
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(EngineLoad(before[c], after[c]), loads[c], 0.5) << "core " << c;
    EXPECT_EQ(TimesOf(2).size(), 2u) << "a short buffer takes what fits";

    // Other classes reach the real system: the time of day (class 3) is always there.
    uint8_t timeOfDay[48] = {};
    ULONG returned = 0;
    EXPECT_EQ(Machine().QuerySystemInformation(3, timeOfDay, sizeof timeOfDay, &returned), 0);
    EXPECT_GT(returned, 0u);
}

TEST(VirtualLoad, RealBusyTimeOfTheHostProcessorCounts)
{
    ScopedLaptop on("core2duo-mobile");
    ASSERT_TRUE(on.control.SetCoreLoad(0, kRealLoad));
    PinTo(0);  // the real thread now runs on the host processor that stands for core 0
    const std::vector<ProcessorTimes> before = TimesOf(32);
    const ULONGLONG end = GetTickCount64() + 600;
    // Volatile keeps the compiler from dropping the additions that keep the processor busy.
    volatile uint64_t spin = 0;
    while (GetTickCount64() < end)
        spin = spin + 1;
    const std::vector<ProcessorTimes> after = TimesOf(32);
    ASSERT_EQ(after.size(), 2u);
    // Only half is asked for, since other threads may take the processor during the 600 ms.
    EXPECT_GT(EngineLoad(before[0], after[0]), 50.0) << "the host processor was busy with this thread";
}
