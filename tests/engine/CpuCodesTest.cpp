/*
 * Pins the conversions between FID, VID and bus clock codes on one side and ratios, kHz, MHz and
 * volts on the other. In a FID the low bits hold the whole ratio, bit 6 adds a half and bit 7
 * marks Super LFM, which runs the ratio on half the bus clock. The nearest-FID search and the
 * held-state check rely on the same layout, so a change to it can fail several tests at once.
 */
#include "engine/cpu/CpuCodes.h"

#include <gtest/gtest.h>

TEST(FidCodes, MultiplierAndTenths)
{
    // 0x49 is 0x40 + 9, hence 9.5, and 0x27 still gives 7 because bit 5 is not part of the ratio.
    // For Super LFM codes the tenths form returns 0 while the float form keeps the ratio, so the
    // two are not interchangeable.
    struct Case {
        int fid;
        float multiplier;
        int tenths;
    } cases[] = {
        {0x06, 6.0f, 60}, {0x0C, 12.0f, 120}, {0x49, 9.5f, 95}, {0x86, 6.0f, 0}, {0xC6, 6.5f, 0}, {0x20 | 7, 7.0f, 70},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FidToMultiplier(c.fid), c.multiplier) << std::hex << c.fid;
        EXPECT_EQ(FidToMultiplierTenths(c.fid), c.tenths) << std::hex << c.fid;
    }
}

TEST(FidCodes, MultiplierToFid)
{
    // The ratio goes to the nearest half: 9.2 is 0.2 away from 9, while 9.31 is only 0.19 away
    // from 9.5. A second argument of 1 sets bit 7, so 6.0 becomes 0x80 + 6.
    EXPECT_EQ(MultiplierToFid(9.5f, 0), 0x49);
    EXPECT_EQ(MultiplierToFid(9.2f, 0), 9);
    EXPECT_EQ(MultiplierToFid(9.31f, 0), 0x49);
    EXPECT_EQ(MultiplierToFid(6.0f, 1), 0x86);
    EXPECT_EQ(MultiplierToFid(6.5f, 1), 0xC6);
}

TEST(FidCodes, FidToKhzOn166MHzBus)
{
    EXPECT_EQ(FidToKhz(166667, 0x49), 1583336u);  // 166667 * 9 + 83333
    // The half bus clock is truncated to 83333 before it is multiplied, which is why this is not
    // 500001.
    EXPECT_EQ(FidToKhz(166667, 0x86), 499998u);   // 83333 * 6
    EXPECT_EQ(FidToKhz(166667, 0x0C), 2000004u);
}

TEST(BusClock, EveryCode)
{
    // Codes 1 and 7 share 133333, so a clock does not lead back to a single code.
    const uint32_t expected[8] = {266667, 133333, 200000, 166667, 333333, 100000, 400000, 133333};
    for (uint32_t code = 0; code < 8; ++code)
        EXPECT_EQ(BusClockKhzForCode(code), expected[code]) << code;
    EXPECT_EQ(BusClockKhzForCode(0xFFFFFFF3u), 166667u) << "only bits 2:0 count";
}

TEST(NominalFrequencies, TableIsExactAndAscending)
{
    ASSERT_EQ(g_nominalFrequenciesMHz.size(), 94u);
    EXPECT_EQ(g_nominalFrequenciesMHz[0], 8u);
    EXPECT_EQ(g_nominalFrequenciesMHz[24], 933u);
    EXPECT_EQ(g_nominalFrequenciesMHz[25], 1000u);
    EXPECT_EQ(g_nominalFrequenciesMHz[26], 1066u);
    EXPECT_EQ(g_nominalFrequenciesMHz[27], 1133u);
    EXPECT_EQ(g_nominalFrequenciesMHz[28], 1200u);
    EXPECT_EQ(g_nominalFrequenciesMHz[91], 5400u);
    EXPECT_EQ(g_nominalFrequenciesMHz[92], 5466u);
    EXPECT_EQ(g_nominalFrequenciesMHz[93], 5533u);
    // Strict order matters because SnapFrequencyMHz takes the first entry that is close enough,
    // not the closest.
    for (size_t i = 1; i < g_nominalFrequenciesMHz.size(); ++i)
        EXPECT_LT(g_nominalFrequenciesMHz[i - 1], g_nominalFrequenciesMHz[i]) << i;
}

TEST(NominalFrequencies, Snap)
{
    // The clock is rounded up to whole MHz before the search: 2133336 becomes 2134, one away from
    // 2133. A clock of 0 comes back as 8, since 8 is within the 9 MHz window.
    struct Case {
        uint32_t khz;
        uint32_t mhz;
    } cases[] = {
        {1583336, 1584},  // 1533 and 1600 are both more than 9 away
        {1995000, 2000},
        {2133336, 2133},
        {2000004, 2000},  // ceil gives 2001
        {1000, 8},        // the first entry within 9 MHz wins
        {20000000, 20000}, // no nominal value near: ceil itself
        {999001, 1000},   // ceil 1000
        {0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapFrequencyMHz(c.khz), c.mhz) << c.khz;
}

TEST(VidCodes, VoltsByStepAndBase)
{
    // Step and base count half millivolts, so a step of 25 is 12.5 mV and the shift by one gives
    // millivolts. The shift truncates: VID 0 gives 1425 >> 1 = 712 mV, not 712.5.
    EXPECT_FLOAT_EQ(VidToVoltsWith(0x26, 25, 1425), 1.187f);  // (950 + 1425) >> 1 = 1187 mV
    EXPECT_FLOAT_EQ(VidToVoltsWith(0x26, 25, 1650), 1.300f);
    EXPECT_FLOAT_EQ(VidToVoltsWith(0x66, 25, 1425), 1.187f) << "VIDs are masked to 6 bits";
    EXPECT_FLOAT_EQ(VidToVoltsWith(0, 25, 1425), 0.712f);
}

TEST(NearestFid, PicksTheNearestRatio)
{
    // The fields are the bus clock, half of it, whether half ratios may be used and whether Super
    // LFM may be used.
    const FidSearchClock plain = {166667, 83333, false, false};
    EXPECT_EQ(NearestFidForFrequency(plain, 6, 12, 1000000), 6);
    EXPECT_EQ(NearestFidForFrequency(plain, 6, 12, 1500000), 9);
    EXPECT_EQ(NearestFidForFrequency(plain, 6, 12, 5000000), 12) << "stops at the highest FID";
    // 1300000 lies 100000 from both ratio 6 (1200000) and ratio 7 (1400000).
    const FidSearchClock bus200 = {200000, 100000, false, false};
    EXPECT_EQ(NearestFidForFrequency(bus200, 6, 12, 1300000), 6) << "a tie keeps the lower ratio";

    // With half ratios allowed the same target is met exactly by 6.5 x 200000, which is 0x46.
    const FidSearchClock halves = {200000, 100000, true, false};
    EXPECT_EQ(NearestFidForFrequency(halves, 6, 0x49, 1300000), 0x46);
    EXPECT_EQ(NearestFidForFrequency(halves, 6, 0x49, 1900000), 0x49);
}

TEST(NearestFid, SuperLfmWinsOnlyWhenNothingIsNearer)
{
    const FidSearchClock slfm = {200000, 100000, false, true};
    // 6 x half bus = 600 MHz: a 600 MHz state is Super LFM, 1200 MHz is ratio 6.
    EXPECT_EQ(NearestFidForFrequency(slfm, 0x86, 12, 600000), 0x86);
    EXPECT_EQ(NearestFidForFrequency(slfm, 0x86, 12, 1200000), 6);
    // 900000 is 300000 away from Super LFM at 600000 and from ratio 6 at 1200000.
    EXPECT_EQ(NearestFidForFrequency(slfm, 0x86, 12, 900000), 0x86) << "a tie keeps Super LFM";
}

// The held-state check of the voltage tests: a core runs the asked state when it reports its VID, its ratio
// and its Super LFM bit; with IDA the highest ratio reads back as the accelerated ratio above it.
TEST(FidCodes, ReportedStateAgainstTheAskedOne)
{
    struct Case {
        int reportedFid, reportedVid, askedFid, askedVid, highestFid;
        bool ida, runs;
        const char* what;
    };
    // FIDs must not be compared as plain numbers: 0x86 is above 0x06 yet runs at half the clock,
    // and 0x0C (12) is below 0x4B (11.5) yet is the higher ratio. IDA excuses a higher reported
    // ratio only if the asked FID is the highest one, and the VID still has to match.
    const Case cases[] = {
        {12, 0x20, 12, 0x20, 12, false, true, "the same ratio and VID"},
        {12, 0x21, 12, 0x20, 12, false, false, "another VID"},
        {11, 0x20, 12, 0x20, 12, false, false, "another ratio"},
        {0x86, 0x12, 0x86, 0x12, 0x4C, true, true, "Super LFM reported"},
        {0x06, 0x12, 0x86, 0x12, 0x4C, true, false, "Super LFM asked, the full bus clock reported"},
        {0x86, 0x12, 0x06, 0x12, 0x4C, true, false, "the full bus clock asked, Super LFM reported"},
        {0x86, 0x12, 0x06, 0x12, 0x06, true, false, "Super LFM reported for the highest ratio"},
        {0x4D, 0x1D, 0x4C, 0x1D, 0x4C, true, true, "the highest ratio accelerated by IDA"},
        {0x4D, 0x1D, 0x4C, 0x1D, 0x4C, false, false, "a higher ratio without IDA"},
        {0x4D, 0x1C, 0x4C, 0x1D, 0x4C, true, false, "accelerated, but another VID"},
        {0x0C, 0x1D, 0x4B, 0x1D, 0x4C, true, false, "IDA accelerates only the highest ratio"},
        {0x4B, 0x1D, 0x4C, 0x1D, 0x4C, true, false, "a lower ratio is never the highest"},
        {21, 0x25, 20, 0x25, 20, true, true, "whole ratios"},
        {0x0D, 0x1D, 0x8C, 0x1D, 0x0C, true, false, "a Super LFM request is never accelerated"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportsAskedState(c.reportedFid, c.reportedVid, c.askedFid, c.askedVid, c.highestFid, c.ida), c.runs)
            << c.what;
}
