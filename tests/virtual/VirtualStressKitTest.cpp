// The stability model through the stress test itself: the torture loop, run by a worker of a core, passes
// at the core's stable VID and, under the strict model, reports a hardware error below it however short the
// run. (The random model's now and then is the hook's own test: a run of this length, a thousand squarings,
// could pass below the threshold by chance.)
#include <gtest/gtest.h>

#include "engine/stress/StressResults.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/FaultHook.h"
#include "platform/virtual/VirtualStabilityHook.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

constexpr uint32_t kLengthWords = 8192;  // the shortest length the torture loop walks

struct Reported {
    int calls = 0;
    int code = -1;
};

void Record(void* context, int code)
{
    auto* r = static_cast<Reported*>(context);
    ++r->calls;
    r->code = code;
}

class VirtualStressKit : public ::testing::Test {
protected:
    ScopedLaptop on{"core2duo-mobile"};
    ScopedStabilitySeed seed;
    void SetUp() override
    {
        ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
        InstallVirtualLaptopFaultHook(&on.laptop);
        // The model's cores stay idle and cool however long the run takes, so the stable VIDs stay cold.
        ASSERT_TRUE(on.control.SetCoreLoad(0, 0));
        ASSERT_TRUE(on.control.SetCoreLoad(1, 0));
    }
    void TearDown() override { SetStressFaultHook(nullptr, nullptr); }

    void RunBoth(uint32_t fid, uint32_t vid)
    {
        SetFidVid(0, fid, vid);
        SetFidVid(1, fid, vid);
    }

    // One known-residue test at the shortest length on the worker of core 1.
    int SelfTest(Reported* reported)
    {
        return RunSelfTestAtFftLength(1, kLengthWords, 0, nullptr, 8, nullptr, Record, reported);
    }
};

}  // namespace

TEST_F(VirtualStressKit, TheTortureLoopPassesAtTheStableVid)
{
    RunBoth(12, 0x21);
    Reported reported;
    EXPECT_EQ(SelfTest(&reported), kTortureTimeUp);
    EXPECT_EQ(reported.calls, 0) << "nothing failed";
}

TEST_F(VirtualStressKit, TheTortureLoopFailsBelowTheStableVid)
{
    ASSERT_TRUE(on.control.SetStabilityModel(kStabilityStrict));
    for (uint32_t vid : {0x20u, 0x1Eu}) {  // one and three steps below
        RunBoth(12, vid);
        Reported reported;
        EXPECT_EQ(SelfTest(&reported), kTortureHardwareError) << "VID 0x" << std::hex << vid;
        EXPECT_EQ(reported.calls, 1);
        EXPECT_EQ(reported.code, kStressReportFailed);
    }
}
