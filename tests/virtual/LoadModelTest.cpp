/*
 * Checks how per-core time counters grow, either from a load percentage or from separate idle,
 * kernel and user amounts. Two samples of the counters go through an engine-style formula, so the
 * counters and the stored last load must tell the same story.
 */
#include "platform/virtual/LoadModel.h"

#include <gtest/gtest.h>

namespace {

// The load the engine computes from two samples of a core's times.
double EngineLoad(const CoreTimes& a, const CoreTimes& b)
{
    const double idle = static_cast<double>(b.idle - a.idle);
    // Kernel time contains idle time, so idle is taken out before user is added: idle 600, kernel
    // 700 and user 300 give 400 busy of 1000, a load of 40.
    const double busy = static_cast<double>((b.kernel - b.idle) - (a.kernel - a.idle) + (b.user - a.user));
    return busy > 0 ? 100.0 - idle * 100.0 / (idle + busy) : 0.0;
}

}  // namespace

TEST(LoadModel, SetLoadAdvancesIdleAndUserTimeInShare)
{
    CLoadModel loads;
    const CoreTimes start = loads.Times(1);
    loads.AdvanceAtLoad(1, 10000000, 25);
    const CoreTimes t = loads.Times(1);
    EXPECT_EQ(t.idle, 7500000u);
    EXPECT_EQ(t.user, 2500000u);
    EXPECT_EQ(t.kernel, t.idle) << "kernel time includes idle time";
    EXPECT_DOUBLE_EQ(loads.LastLoad(1), 0.25);
    EXPECT_DOUBLE_EQ(EngineLoad(start, t), 25.0);
    EXPECT_EQ(loads.Times(0).idle, 0u) << "other cores stand still";

    loads.AdvanceAtLoad(1, 999, 100);
    EXPECT_EQ(loads.Times(1).user, 2500999u);
    loads.AdvanceAtLoad(1, 1000, 250);
    EXPECT_DOUBLE_EQ(loads.LastLoad(1), 1.0) << "a load above 100 is 100";
}

TEST(LoadModel, HostTimesCarryOverAndAnEmptyIntervalKeepsTheLastLoad)
{
    CLoadModel loads;
    loads.AdvanceBy(0, 600, 100, 300);
    const CoreTimes t = loads.Times(0);
    EXPECT_EQ(t.idle, 600u);
    EXPECT_EQ(t.kernel, 700u);
    EXPECT_EQ(t.user, 300u);
    EXPECT_DOUBLE_EQ(loads.LastLoad(0), 0.4);
    EXPECT_DOUBLE_EQ(EngineLoad(CoreTimes{0, 0, 0}, t), 40.0);
    // No time passes here, so there is no share to compute and 0.4 must survive.
    loads.AdvanceBy(0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(loads.LastLoad(0), 0.4);
    loads.AdvanceBy(kMaxVirtualCores, 1, 1, 1);  // out of range: ignored
}
