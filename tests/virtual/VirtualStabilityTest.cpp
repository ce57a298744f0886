// The stability model through the stress kit's fault hook: each core's hidden stable VID is honoured, now
// and then by default, at the first squaring under the strict model.
#include <gtest/gtest.h>

#include <vector>

#include "platform/virtual/VirtualStabilityHook.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

// Runs the hook as a stress worker on a core would, until it corrupts the data or the iterations end;
// returns the iteration that was corrupted, or -1.
int FirstCorruption(CVirtualLaptop& laptop, uint32_t core, int iterations)
{
    std::vector<double> data(64, 1.5);
    for (int i = 0; i < iterations; ++i) {
        VirtualLaptopFaultHook(&laptop, core, data.data(), data.size());
        for (double x : data)
            if (x != 1.5)
                return i;
    }
    return -1;
}

class VirtualStability : public ::testing::Test {
protected:
    ScopedLaptop on{"core2duo-mobile"};
    ScopedStabilitySeed seed;
    void SetUp() override
    {
        ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
        // Idle cores stay cool, so the stable VIDs stay cold: a core that followed the host's busy time
        // would warm (and raise them) in the model time that a busy host's pauses stretch.
        ASSERT_TRUE(on.control.SetCoreLoad(0, 0));
        ASSERT_TRUE(on.control.SetCoreLoad(1, 0));
    }

    void RunBoth(uint32_t fid, uint32_t vid)
    {
        SetFidVid(0, fid, vid);
        SetFidVid(1, fid, vid);
    }
};

}  // namespace

TEST_F(VirtualStability, AtOrAboveTheStableVidNothingGoesWrong)
{
    RunBoth(12, 0x21);  // the cold stable VID of ratio 12
    VirtualLaptopState s;
    ASSERT_TRUE(on.control.ReadState(&s));
    ASSERT_EQ(s.cores[0].stableVid, 0x21u) << "a cold core";
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 200000), -1);
    EXPECT_EQ(FirstCorruption(on.laptop, 1, 200000), -1);
}

TEST_F(VirtualStability, BelowTheStableVidTheArithmeticGoesWrongNowAndThenByDefault)
{
    // The odds of 200000 clean squarings two steps below are below 1e-80.
    EXPECT_EQ(on.control.Block()->stabilityModel, kStabilityRandom);
    RunBoth(12, 0x1F);  // two steps below: one iteration in a thousand
    EXPECT_GE(FirstCorruption(on.laptop, 1, 200000), 0);
    RunBoth(6, 0x0F);   // ratio 6 is stable down to 0x11: two below again
    EXPECT_GE(FirstCorruption(on.laptop, 0, 200000), 0);
    RunBoth(6, 0x11);
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 200000), -1) << "the threshold follows the ratio";
}

TEST_F(VirtualStability, TheSameSeedGivesEveryWorkerTheSameDrawsAgain)
{
    RunBoth(12, 0x1F);  // two steps below: one iteration in a thousand goes wrong
    const int first = FirstCorruption(on.laptop, 1, 200000);
    ASSERT_GE(first, 0);
    SeedVirtualStability(seed.seed);
    FirstCorruption(on.laptop, 0, 5000);  // another worker's draws take none of core 1's
    EXPECT_EQ(FirstCorruption(on.laptop, 1, 200000), first) << "the run repeats";
}

TEST_F(VirtualStability, UnderATimeScaleEachIterationCountsForThatMany)
{
    RunBoth(12, 0x20);  // one step below: one iteration in ten thousand, one in about ten at scale 1000
    on.control.SetTimeScale(1000);
    EXPECT_GE(FirstCorruption(on.laptop, 0, 2000), 0);
    RunBoth(12, 0x21);
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 20000), -1) << "at the stable VID no scale makes it fail";
}

TEST_F(VirtualStability, UnderTheStrictModelTheFirstSquaringBelowTheStableVidGoesWrong)
{
    ASSERT_TRUE(on.control.SetStabilityModel(kStabilityStrict));
    EXPECT_FALSE(on.control.SetStabilityModel(2)) << "no third model";
    EXPECT_EQ(on.control.Block()->stabilityModel, kStabilityStrict);
    struct Case {
        uint32_t fid, vid;
        int first;  // the first corrupted squaring, -1 for none
    };
    // Ratio 12 is stable from 0x21, ratio 6 from 0x11.
    const Case cases[] = {{12, 0x21, -1}, {12, 0x25, -1}, {12, 0x20, 0}, {12, 0x1F, 0}, {12, 0x1E, 0},
                          {6, 0x11, -1},  {6, 0x10, 0}};
    for (const Case& c : cases) {
        RunBoth(c.fid, c.vid);
        for (uint32_t core : {0u, 1u})
            EXPECT_EQ(FirstCorruption(on.laptop, core, c.first < 0 ? 20000 : 1), c.first)
                << "ratio " << c.fid << " at VID 0x" << std::hex << c.vid << ", core " << core;
    }
}

TEST_F(VirtualStability, TheHiddenThresholdsArePublished)
{
    VirtualLaptopState s;
    ASSERT_TRUE(on.control.ReadState(&s));
    ASSERT_EQ(s.stableVidCount, 7u);
    EXPECT_EQ(s.stableVids[0].fid, 6u);
    EXPECT_EQ(s.stableVids[0].vid, 0x11u);
    EXPECT_EQ(s.stableVids[6].fid, 12u);
    EXPECT_EQ(s.stableVids[6].vid, 0x21u);
    EXPECT_EQ(on.control.Block()->crashVidDistance, static_cast<uint32_t>(kCrashVidDistance));
}

TEST_F(VirtualStability, AThresholdSetThroughTheControlIsHonoured)
{
    // Ratio 6 made harder than ratio 12, and ratio 12 easier: uneven thresholds.
    ASSERT_TRUE(on.control.SetStableVid(6, 0x28));
    ASSERT_TRUE(on.control.SetStableVid(12, 0x18));
    EXPECT_FALSE(on.control.SetStableVid(13, 0x20)) << "the processor runs no ratio 13";
    EXPECT_FALSE(on.control.SetStableVid(12, 0x40)) << "a VID has six bits";

    RunBoth(6, 0x26);
    VirtualLaptopState s;
    ASSERT_TRUE(on.control.ReadState(&s));
    EXPECT_EQ(s.cores[0].stableVid, 0x28u);
    EXPECT_EQ(s.stableVids[0].vid, 0x28u) << "the published table shows it";
    EXPECT_GE(FirstCorruption(on.laptop, 0, 200000), 0);
    RunBoth(12, 0x18);
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 200000), -1);
    RunBoth(12, 0x16);
    EXPECT_GE(FirstCorruption(on.laptop, 1, 200000), 0);
}

TEST_F(VirtualStability, FarBelowTheStableVidTheMachineCrashes)
{
    // The statement runs in a child process of its own; the fixture set the laptop up there too. Four steps
    // below under either model; three below, once the control has brought the crash that near.
    for (uint32_t model : {kStabilityRandom, kStabilityStrict}) {
        EXPECT_EXIT(
            {
                on.control.SetStabilityModel(model);
                RunBoth(12, 0x21 - kCrashVidDistance);
                FirstCorruption(on.laptop, 0, 1);
                ExitProcess(0);
            },
            ::testing::ExitedWithCode(static_cast<int>(kMachineCrashExitCode)), "")
            << "model " << model;
    }
    EXPECT_EXIT(
        {
            RunBoth(12, 0x21 - 3);
            FirstCorruption(on.laptop, 0, 1);  // three below: no crash yet
            on.control.SetCrashVidDistance(3);
            FirstCorruption(on.laptop, 0, 1);
            ExitProcess(0);
        },
        ::testing::ExitedWithCode(static_cast<int>(kMachineCrashExitCode)), "");
}

TEST_F(VirtualStability, TheCrashDistanceTakesOneToFourSteps)
{
    EXPECT_EQ(on.control.Block()->crashVidDistance, static_cast<uint32_t>(kCrashVidDistance));
    EXPECT_FALSE(on.control.SetCrashVidDistance(0));
    EXPECT_FALSE(on.control.SetCrashVidDistance(kCrashVidDistance + 1));
    EXPECT_EQ(on.control.Block()->crashVidDistance, static_cast<uint32_t>(kCrashVidDistance));
    ASSERT_TRUE(on.control.SetStabilityModel(kStabilityStrict));
    ASSERT_TRUE(on.control.SetCrashVidDistance(2));
    RunBoth(12, 0x20);
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 1), 0) << "one step below still only goes wrong";
}
