// The torture loop over short lengths with a residue table made here by GMP, a clock the test moves and a
// stop check it controls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/stress/StressResults.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/FaultHook.h"
#include "platform/stress/StressFft.h"
#include "tests/stress/GmpReference.h"

namespace {

// The test's world: the clock advances a fixed step per reading; the stop check answers 1 from a given
// call on; the hook counts squarings and may poison one.
struct World {
    double now = 0;
    double step = 0;
    int stopFromCall = -1;
    int stopCalls = 0;
    int squarings = 0;
    int nanAtSquaring = -1;
    std::vector<int> reports;
};
World* g_world = nullptr;

double WorldNow() {
    double t = g_world->now;
    g_world->now += g_world->step;
    return t;
}

int WorldStop(uint32_t) {
    int call = g_world->stopCalls++;
    return g_world->stopFromCall >= 0 && call >= g_world->stopFromCall ? 1 : 0;
}

void WorldHook(void*, uint32_t, double* data, size_t count) {
    if (g_world->squarings++ == g_world->nanAtSquaring) {
        data[count / 2] = std::numeric_limits<double>::quiet_NaN();
    }
}

void WorldReport(void* context, int code) { static_cast<World*>(context)->reports.push_back(code); }

class TortureLoop : public testing::Test {
protected:
    void SetUp() override {
        g_world = &world_;
        SetStressFaultHook(WorldHook, nullptr);
        // 8K words may test exponents from 81920 to StressFft::MaxExponent(8192); the last row fits no
        // short length.
        const uint32_t exponents[] = {99991, 110017, 400009};
        const uint32_t iterations[] = {60, 40, 10};
        for (int i = 0; i < 3; ++i) {
            GmpMersenne gmp(exponents[i]);
            rows_.push_back({exponents[i], iterations[i], gmp.ResidueHigh(iterations[i])});
        }
        env_.table = rows_.data();
        env_.tableRows = rows_.size();
        env_.now = WorldNow;
        env_.stopCheck = WorldStop;
    }
    void TearDown() override {
        SetStressFaultHook(nullptr, nullptr);
        g_world = nullptr;
    }

    int Torture(int minK, int maxK, int minutes = 1) {
        return RunTortureTest(8, 0, minutes, 1, minK, maxK, WorldReport, &world_, env_);
    }

    World world_;
    std::vector<StressResidueRow> rows_;
    TortureEnvironment env_;
};

}  // namespace

TEST_F(TortureLoop, RowsFitTheShortLengths) {
    ASSERT_GE(stresskit::StressFft::MaxExponent(8192), 110017u);
    ASSERT_LT(stresskit::StressFft::MaxExponent(12 * 1024), 400009u);
}

TEST_F(TortureLoop, PassesOnceWhenTheTimeRunsOut) {
    world_.step = 61;  // seconds per clock reading: the minute is over after the first row
    EXPECT_EQ(kTortureTimeUp, Torture(8, 8));
    EXPECT_EQ(std::vector<int>{kStressReportPassed}, world_.reports);
    EXPECT_EQ(60, world_.squarings);  // the first fitting row ran in full, once
}

TEST_F(TortureLoop, SavesThePositionAndWrapsTheRowSearch) {
    world_.step = 0.5;
    int saved = 0;
    EXPECT_EQ(kTortureTimeUp, RunSelfTestAtFftLength(0, 8192, 0, &saved, 8, nullptr, WorldReport, &world_, env_));
    EXPECT_EQ(1, saved);  // the next row, for the next visit of this length
    world_.squarings = 0;
    // Started past the last fitting row: the search wraps around to the first.
    saved = 2;
    EXPECT_EQ(kTortureTimeUp, RunSelfTestAtFftLength(0, 8192, 0, &saved, 8, nullptr, WorldReport, &world_, env_));
    EXPECT_EQ(60, world_.squarings);
    EXPECT_EQ(1, saved);
    EXPECT_TRUE(world_.reports.empty());
}

TEST_F(TortureLoop, ResidueMismatchAtTheLastIterationFailsTwice) {
    rows_[0].expectedHigh ^= 1;
    EXPECT_EQ(kTortureHardwareError, Torture(8, 8));
    EXPECT_EQ((std::vector<int>{kStressReportFailed, kStressReportFailed}), world_.reports);
    EXPECT_EQ(60, world_.squarings);  // every iteration's own checks passed
}

TEST_F(TortureLoop, CorruptedSquaringFailsAtOnce) {
    world_.nanAtSquaring = 17;
    EXPECT_EQ(kTortureHardwareError, Torture(8, 8));
    EXPECT_EQ((std::vector<int>{kStressReportFailed, kStressReportFailed}), world_.reports);
    EXPECT_EQ(18, world_.squarings);
}

TEST_F(TortureLoop, StopEndsWithinOneIterationWithoutReport) {
    world_.stopFromCall = 5;  // the stop check before the row, then after squarings 1..4, then this one
    EXPECT_EQ(kTortureStopped, Torture(8, 8));
    EXPECT_TRUE(world_.reports.empty());
    EXPECT_EQ(5, world_.squarings);
}

TEST_F(TortureLoop, RangeWithoutListedLengthFailsInsteadOfPassingUntested) {
    for (auto range : {std::pair<int, int>{1024, 128}, {129, 159}, {1, 7}}) {
        world_.reports.clear();
        EXPECT_EQ(kTortureHardwareError, Torture(range.first, range.second));
        EXPECT_EQ(std::vector<int>{kStressReportFailed}, world_.reports);
        EXPECT_EQ(0, world_.squarings);
    }
}

TEST_F(TortureLoop, LengthWithoutFittingRowFailsWithoutSearchingForever) {
    rows_.resize(1);
    env_.tableRows = 1;
    rows_[0].exponent = 400009;  // too large for 8K and 10K words
    GmpMersenne gmp(400009);
    rows_[0].expectedHigh = gmp.ResidueHigh(rows_[0].iterations);
    int saved = 0;
    EXPECT_EQ(kTortureHardwareError,
              RunSelfTestAtFftLength(0, 8192, 1, &saved, 8, nullptr, WorldReport, &world_, env_));
    EXPECT_TRUE(world_.reports.empty());  // the loop reports, not the self-test
    EXPECT_EQ(kTortureHardwareError, Torture(8, 10));
    EXPECT_EQ(std::vector<int>{kStressReportFailed}, world_.reports);
}

TEST(StressResultRules, CombinesWorkersInOrder) {
    struct Case {
        std::vector<int> results;
        int combined;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0}, {{0, 4, 0}, 4}, {{0, 0, 1}, 1}, {{4, 1}, 1},    {{4, 0, 2}, 4},
        {{1, 4}, 1},    {{2, 0}, 2},    {{0, 2, 1}, 1}, {{100, 0}, 100}, {{100, 1}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.combined, CombineStressResults(c.results.data(), c.results.size()));
    }
    EXPECT_TRUE(IsStressRestartRequest(100));
    EXPECT_TRUE(IsStressRestartRequest(101));
    EXPECT_FALSE(IsStressRestartRequest(1));
}
