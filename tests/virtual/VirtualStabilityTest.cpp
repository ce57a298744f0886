// The stability model through the stress kit's fault hook: each core's hidden stable VID is honoured.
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
    void SetUp() override { ASSERT_EQ(OpenDriver(), DriverOpen::Opened); }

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

TEST_F(VirtualStability, BelowTheStableVidTheArithmeticGoesWrong)
{
    RunBoth(12, 0x1F);  // two steps below: one iteration in a thousand
    EXPECT_GE(FirstCorruption(on.laptop, 1, 200000), 0);
    RunBoth(6, 0x0F);   // ratio 6 is stable down to 0x11: two below again
    EXPECT_GE(FirstCorruption(on.laptop, 0, 200000), 0);
    RunBoth(6, 0x11);
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 200000), -1) << "the threshold follows the ratio";
}

TEST_F(VirtualStability, UnderATimeScaleEachIterationCountsForThatMany)
{
    RunBoth(12, 0x20);  // one step below: one iteration in ten thousand, one in about ten at scale 1000
    ASSERT_TRUE(on.control.SetCoreLoad(0, 0));  // idle cores stay cool, so the stable VID stays put
    ASSERT_TRUE(on.control.SetCoreLoad(1, 0));
    on.control.SetTimeScale(1000);
    EXPECT_GE(FirstCorruption(on.laptop, 0, 2000), 0);
    RunBoth(12, 0x21);
    EXPECT_EQ(FirstCorruption(on.laptop, 0, 20000), -1) << "at the stable VID no scale makes it fail";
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
    ASSERT_TRUE(on.control.SetCoreLoad(0, 0));
    ASSERT_TRUE(on.control.SetCoreLoad(1, 0));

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
    // The statement runs in a child process of its own; the fixture set the laptop up there too.
    EXPECT_EXIT(
        {
            RunBoth(12, 0x21 - kCrashVidDistance);
            FirstCorruption(on.laptop, 0, 1);
            ExitProcess(0);
        },
        ::testing::ExitedWithCode(static_cast<int>(kMachineCrashExitCode)), "");
}
