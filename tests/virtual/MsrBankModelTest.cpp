/*
 * Drives a simulated bank of model-specific registers the way a driver client would: write a
 * request on a core, then read back what the processor runs. Each test builds a fresh bank from a
 * named laptop profile, because requests, enable bits, duty and temperature persist in the bank
 * between calls. The profile decides whether cores are governed one by one or as a package, which
 * ratios and VIDs exist, and whether a feature can be switched.
 */
#include "platform/virtual/MsrBankModel.h"

#include <gtest/gtest.h>

#include "driver/DeviceProtocol.h"

namespace {

const LaptopProfile& Profile(const char* name)
{
    const LaptopProfile* p = FindLaptopProfile(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

// Packs a control value with the VID in the low bits and the FID from bit 8 up: FID 12 with VID
// 0x1F gives 0x0C1F. The fields are not masked, so a test can pass values that the bank has to cut
// down itself.
uint64_t Request(uint32_t fid, uint32_t vid, bool idaDisengaged = false)
{
    return (idaDisengaged ? kPerfCtlIdaDisengage : 0) | (static_cast<uint64_t>(fid) << 8) | vid;
}

// Uses EXPECT because ASSERT macros cannot stand in a function that returns a value; a refused
// read is recorded as a failure and the test goes on.
uint64_t ReadOk(const CMsrBankModel& bank, uint32_t core, uint32_t msr)
{
    uint64_t v = 0;
    EXPECT_TRUE(bank.Read(core, msr, &v)) << std::hex << msr;
    return v;
}

}  // namespace

TEST(MsrBankModel, PerfStatusFollowsEachCoresRequestWhenGovernedCoreByCore)
{
    CMsrBankModel bank(Profile("nehalem-percore"));
    // Cores 2 and 3 ask for different states and each must get its own: ratio 17 is 0x11, so core
    // 3 reads 0x1127. The mask below drops the upper status bits, which hold the highest ratio.
    ASSERT_TRUE(bank.Write(2, MSR_IA32_PERF_CTL, Request(12, 0x1F, true)));
    ASSERT_TRUE(bank.Write(3, MSR_IA32_PERF_CTL, Request(17, 0x27, true)));
    EXPECT_EQ(ReadOk(bank, 2, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x0C1Fu);
    EXPECT_EQ(ReadOk(bank, 3, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x1127u);
    EXPECT_EQ(ReadOk(bank, 0, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x152Cu)
        << "an untouched core keeps the highest state, accelerated to ratio 21";
    // The control register returns the request as written, including the disengage bit, not the
    // state that runs.
    EXPECT_EQ(ReadOk(bank, 2, MSR_IA32_PERF_CTL), Request(12, 0x1F, true));
}

TEST(MsrBankModel, PackageRunsTheHighestRequestOfItsCores)
{
    CMsrBankModel bank(Profile("core2duo-mobile"));
    ASSERT_TRUE(bank.Write(0, MSR_IA32_PERF_CTL, Request(6, 0x19)));
    EXPECT_EQ(bank.Running(0).fid, 12u) << "core 1 still asks for the firmware's state";
    // Ratio and VID are maximised separately: the ratio 8 comes from core 1 and the VID 0x19 from
    // core 0, a pair that neither core asked for.
    ASSERT_TRUE(bank.Write(1, MSR_IA32_PERF_CTL, Request(8, 0x15)));
    EXPECT_EQ(bank.Running(0).fid, 8u);
    EXPECT_EQ(bank.Running(0).vid, 0x19u) << "the highest VID of both requests";
    EXPECT_EQ(bank.Running(1).fid, 8u);
    ASSERT_TRUE(bank.Write(1, MSR_IA32_PERF_CTL, Request(6, 0x19)));
    EXPECT_EQ(ReadOk(bank, 1, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x0619u);
}

TEST(MsrBankModel, RequestsAreHeldWithinTheProcessorsRatiosAndVids)
{
    struct Case {
        const char* profile;
        uint32_t fid, vid;
        uint32_t runFid, runVid;
    };
    // In a FID, bit 6 adds half a ratio and bit 7 marks Super LFM. Where a profile lacks one, the
    // bit is dropped before the range applies: 0x49 becomes 9 and 0x86 becomes 6. Where half
    // ratios exist they take part in the comparison, so 0x4E, which is 14.5, comes down to 0x4C,
    // which is 12.5.
    const Case cases[] = {
        {"core2duo-mobile", 14, 0x20, 12, 0x20},    // above the highest ratio
        {"core2duo-mobile", 4, 0x10, 6, 0x10},      // below the lowest
        {"core2duo-mobile", 0x49, 0x20, 9, 0x20},   // no half ratios
        {"core2duo-mobile", 0x86, 0x20, 6, 0x20},   // no Super LFM
        {"core2duo-mobile", 9, 0x3F, 9, 0x2A},      // VID above the highest
        {"core2duo-mobile", 9, 0x40 | 0x05, 9, 0x05},  // VID field is 6 bits
        {"penryn-slfm", 0x49, 0x20, 0x49, 0x20},
        {"penryn-slfm", 0x86, 0x12, 0x86, 0x12},
        {"penryn-slfm", 0x4E, 0x20, 0x4C, 0x20},    // 14.5 above 12.5
        {"penryn-slfm", 0x26, 0x20, 6, 0x20},       // bit 5 does not exist
        {"nehalem-percore", 6, 0x1A, 9, 0x1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " fid 0x" << std::hex << c.fid << " vid 0x" << c.vid);
        const LaptopProfile& p = Profile(c.profile);
        CMsrBankModel bank(p);
        // Every core must ask for the same state, since a core left at its initial request could
        // win for the whole package. Acceleration is disengaged so that a request for the highest
        // ratio is not shown one step higher.
        for (uint32_t core = 0; core < p.coreCount; ++core)
            ASSERT_TRUE(bank.Write(core, MSR_IA32_PERF_CTL, Request(c.fid, c.vid, true)));
        EXPECT_EQ(bank.Running(0).fid, c.runFid);
        EXPECT_EQ(bank.Running(0).vid, c.runVid);
    }
}

TEST(MsrBankModel, AccelerationShowsWhileEngagedAndTheBitSurvives)
{
    const LaptopProfile& p = Profile("penryn-slfm");
    CMsrBankModel bank(p);
    // Rebuilds the highest ratio as a FID: bits 44:40 are the whole ratio and bit 46, the half,
    // moves to bit 6. A ratio field of 0x0D with the half bit set becomes 0x4D.
    auto maxField = [&](uint32_t core) {
        const uint64_t v = ReadOk(bank, core, MSR_IA32_PERF_STATUS);
        return static_cast<uint32_t>(((v >> 40) & 0x1F) | (((v >> 46) & 1) << 6));
    };
    EXPECT_EQ(maxField(0), 0x4Du) << "engaged at power-on";
    EXPECT_EQ(bank.Running(0).fid, 0x4Du) << "the highest state runs accelerated";

    // Reading first and adding the bit keeps core 0's request for the highest state, so the drop
    // from 0x4D to 0x4C comes from the disengage bit alone.
    ASSERT_TRUE(bank.Write(0, MSR_IA32_PERF_CTL, ReadOk(bank, 0, MSR_IA32_PERF_CTL) | kPerfCtlIdaDisengage));
    EXPECT_EQ(maxField(0), 0x4Cu);
    EXPECT_EQ(maxField(1), 0x4Du) << "per core";
    EXPECT_EQ(bank.Running(0).fid, 0x4Cu);
    EXPECT_EQ(ReadOk(bank, 0, MSR_IA32_PERF_CTL) & kPerfCtlIdaDisengage, kPerfCtlIdaDisengage);

    // This request lacks the disengage bit, so it also engages acceleration on core 0 again.
    ASSERT_TRUE(bank.Write(0, MSR_IA32_PERF_CTL, Request(10, 0x21)));
    EXPECT_EQ(bank.Running(0).fid, 0x4Du) << "core 1 still asks for the highest, accelerated on core 0";
    ASSERT_TRUE(bank.Write(1, MSR_IA32_PERF_CTL, Request(10, 0x21)));
    EXPECT_EQ(bank.Running(0).fid, 10u) << "acceleration only lifts the highest ratio";

    CMsrBankModel plain(Profile("core2duo-mobile"));
    EXPECT_EQ((ReadOk(plain, 0, MSR_IA32_PERF_STATUS) >> 40) & 0x1F, 12u) << "no acceleration on this model";
}

TEST(MsrBankModel, EnhancedSpeedStepIsSettableOrLockedPerProfile)
{
    CMsrBankModel settable(Profile("eist-off-settable"));
    const uint64_t before = ReadOk(settable, 0, MSR_IA32_PERF_STATUS);
    ASSERT_TRUE(settable.Write(0, MSR_IA32_PERF_CTL, Request(6, 0x19)));
    EXPECT_EQ(ReadOk(settable, 0, MSR_IA32_PERF_STATUS), before) << "requests are ignored while it is off";

    const uint64_t misc = ReadOk(settable, 0, MSR_IA32_MISC_ENABLE);
    // Bit 0 is set as well to show that a write cannot alter other bits. Core 0 writes and core 1
    // reads, which shows that the register is shared.
    ASSERT_TRUE(settable.Write(0, MSR_IA32_MISC_ENABLE, misc | kMiscEnableEist | 0x1ull));
    EXPECT_EQ(ReadOk(settable, 1, MSR_IA32_MISC_ENABLE), misc | kMiscEnableEist)
        << "only the enable bit changes, for the whole package";
    for (uint32_t core = 0; core < 2; ++core)
        ASSERT_TRUE(settable.Write(core, MSR_IA32_PERF_CTL, Request(6, 0x19)));
    EXPECT_EQ(ReadOk(settable, 0, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x0619u);

    CMsrBankModel locked(Profile("eist-off-locked"));
    const uint64_t lockedMisc = ReadOk(locked, 0, MSR_IA32_MISC_ENABLE);
    // A locked enable bit does not make the write fail: it reports success and the value stays, so
    // only reading back tells whether it took effect.
    EXPECT_TRUE(locked.Write(0, MSR_IA32_MISC_ENABLE, lockedMisc | kMiscEnableEist));
    EXPECT_EQ(ReadOk(locked, 0, MSR_IA32_MISC_ENABLE), lockedMisc);
}

TEST(MsrBankModel, ClockModulationSetsTheDutyShare)
{
    CMsrBankModel bank(Profile("core2duo-mobile"));
    EXPECT_DOUBLE_EQ(bank.DutyFraction(0), 1.0);
    // Bit 4 switches modulation on and bits 3:1 give the duty in eighths: 0x10 with 5 shifted left
    // by one is 0x1A, a share of 0.625. Writing 0 clears the enable bit and brings back the full
    // clock.
    ASSERT_TRUE(bank.Write(1, MSR_IA32_CLOCK_MODULATION, 0x10 | (5 << 1)));
    EXPECT_EQ(ReadOk(bank, 1, MSR_IA32_CLOCK_MODULATION), 0x1Au);
    EXPECT_DOUBLE_EQ(bank.DutyFraction(1), 5.0 / 8.0);
    EXPECT_DOUBLE_EQ(bank.DutyFraction(0), 1.0);
    ASSERT_TRUE(bank.Write(1, MSR_IA32_CLOCK_MODULATION, 0));
    EXPECT_DOUBLE_EQ(bank.DutyFraction(1), 1.0);
}

TEST(MsrBankModel, ReadOnlyAndUnknownRegistersFault)
{
    CMsrBankModel bank(Profile("core2duo-mobile"));
    uint64_t v = 0;
    for (uint32_t msr : {MSR_IA32_PLATFORM_ID, MSR_FSB_FREQ, MSR_PLATFORM_INFO_CE, MSR_EE, MSR_IA32_PERF_STATUS})
        EXPECT_FALSE(bank.Write(0, msr, 0)) << std::hex << msr;
    EXPECT_FALSE(bank.Read(0, 0x10, &v));
    EXPECT_FALSE(bank.Write(0, 0x10, 0));
    // This profile has two cores, so core 2 is the first index out of range, and a register that
    // is otherwise writable must refuse it.
    EXPECT_FALSE(bank.Write(2, MSR_IA32_PERF_CTL, Request(6, 0x19)));
}

TEST(MsrBankModel, ThermStatusReadsTjMaxMinusTheTemperature)
{
    struct Case {
        uint32_t tjMax;
        double celsius;
        uint32_t readout;
    };
    // The readout is the distance below TjMax, rounded to whole degrees and held to the 7-bit
    // field: 100 - 55.4 is 44.6 and reads 45, 100 - 55.6 is 44.4 and reads 44. At 92 with a limit
    // of 85 it stays at 0, and at -40 the distance of 140 stops at 127.
    const Case cases[] = {{100, 55.0, 45}, {100, 55.4, 45}, {100, 55.6, 44}, {85, 85.0, 0},
                          {85, 92.0, 0},   {100, -40.0, 127}, {105, 104.6, 0}};
    for (const Case& c : cases) {
        const uint32_t v = ThermStatusFor(c.tjMax, c.celsius);
        EXPECT_EQ((v >> 16) & 0x7F, c.readout) << c.tjMax << " " << c.celsius;
        EXPECT_EQ(v & kThermStatusValid, kThermStatusValid);
    }
    CMsrBankModel bank(Profile("core2duo-mobile-ee"));
    bank.SetTemperature(1, 60.2);
    // The limit of this profile is 85, so 85 - 60.2 is 24.8, which reads as 25.
    EXPECT_EQ((ReadOk(bank, 1, MSR_IA32_THERM_STATUS) >> 16) & 0x7F, 25u);
}
