/*
 * Checks the arithmetic that turns raw processor counters into load, temperature, clock and
 * voltage. The load cases compare two snapshots and work on their differences, so the totals
 * themselves do not matter. The other tests pass raw register or counter values straight in.
 */
#include "engine/cpu/CoreLoad.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
LoadSnapshot Snap(int64_t idle, int64_t kernelBusy, int64_t user)
{
    LoadSnapshot s;
    s.idle = idle;
    s.kernelBusy = kernelBusy;
    s.user = user;
    return s;
}
}  // namespace

TEST(CoreLoad, LoadFromTheAdvances)
{
    struct Case {
        LoadSnapshot previous;
        LoadSnapshot current;
        float load;
        const char* why;
    };
    // Load is the busy advance over the whole advance: idle 80, kernel-busy 10 and user 10 give 20
    // / 100 = 20 percent. Idle or busy time that runs backwards counts as 0, and an advance of
    // nothing gives 0 rather than a division by zero.
    const Case cases[] = {
        {Snap(1000, 500, 500), Snap(1080, 510, 510), 20.0f, "idle 80, kernel-busy 10, user 10"},
        {Snap(1000, 500, 500), Snap(1100, 500, 500), 0.0f, "nothing busy"},
        {Snap(1000, 500, 500), Snap(1000, 550, 550), 100.0f, "no idle at all"},
        {Snap(0, 0, 0), Snap(300, 50, 50), 25.0f, "the first sample: since the times began"},
        {Snap(5000, 500, 500), Snap(1000, 600, 500), 100.0f, "idle went backwards: counts as 0"},
        {Snap(1000, 900, 900), Snap(1100, 100, 100), 0.0f, "busy counters went backwards: 0, not negative"},
        {Snap(INT64_MIN, INT64_MIN, 0), Snap(INT64_MAX, INT64_MAX, 0), 50.0f, "no overflow at the ends"},
        {Snap(0, 0, 0), Snap(0, 0, 0), 0.0f, "no time passed"},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LoadBetween(c.previous, c.current), c.load) << c.why;
}

TEST(CoreLoad, SnapshotSeparatesIdleFromKernelTime)
{
    // The kernel time of 1000 includes the idle 800, which leaves 1000 - 800 = 200 as kernel-busy.
    ProcessorTimes t = {800, 1000, 300, 7, 9, 11, 0};
    const LoadSnapshot s = SnapshotOf(t);
    EXPECT_EQ(s.idle, 800);
    EXPECT_EQ(s.kernelBusy, 200);
    EXPECT_EQ(s.user, 300);
}

TEST(CoreLoad, Temperatures)
{
    const CpuModelEntry row = {1, 0x6FD, 1, 7, 1, 85, 6, 25, 1425};
    // A non-zero flag picks the custom 90, otherwise the row's 85 applies, and without a row 105.
    EXPECT_EQ(EffectiveTjMax(1, 90, &row), 90);
    EXPECT_EQ(EffectiveTjMax(0, 90, &row), 85);
    EXPECT_EQ(EffectiveTjMax(0, 90, nullptr), 105);
    EXPECT_EQ(CoreTemperature(35u << 16, EffectiveTjMax(1, 90, &row)), 55) << "custom TJmax 90, readout 35";
    EXPECT_EQ(CoreTemperature((35u << 16) | 0x8000FFFFu, 100), 65) << "only bits 22:16 are the readout";
}

TEST(CoreLoad, ReadingsFromPerfStatus)
{
    const VidScale scale = {25, 1425};
    // The FID sits in bits 15:8 and the VID is 0xE6 & 0x3F = 0x26; the 12 placed at bit 40 must
    // not leak into either.
    const CoreReadings r = DecodeCoreReadings((12ull << 40) | (0x49u << 8) | 0xE6u, 166667, scale);
    EXPECT_EQ(r.fid, 0x49);
    EXPECT_EQ(r.vid, 0x26) << "bits 5:0";
    EXPECT_FLOAT_EQ(r.multiplier, 9.5f);
    EXPECT_EQ(r.frequencyKhz, 1583336u);
    EXPECT_FLOAT_EQ(r.voltage, 1.187f);
    EXPECT_EQ(DecodeCoreReadings(0x8600, 166667, scale).frequencyKhz, 499998u) << "Super LFM: half the bus";
}
