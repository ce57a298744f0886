/*
 * Checks the stability model from threshold to damage. A ratio's frequency gives the lowest stable
 * VID, temperature may raise it, and the distance of the set VID below it, weighed with a draw and
 * a set of rules, gives a verdict of stable, corrupt or crash. Further tests cover the threshold
 * table of a profile, the draw scaled to many squarings and the change that a corruption makes to
 * the data. The tests share no state, and their draws are fixed or come from a seeded generator,
 * so results repeat.
 */
#include "platform/virtual/StabilityModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/cpu/CpuCodes.h"

namespace {

// The name must be one that FindLaptopProfile knows. EXPECT is used because gtest's ASSERT macros
// return void and cannot stand in a function that returns a reference.
const LaptopProfile& Profile(const char* name)
{
    const LaptopProfile* p = FindLaptopProfile(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

}  // namespace

TEST(StabilityModel, StableVidIsLinearInFrequencyRoundedUp)
{
    const LaptopProfile& p = Profile("core2duo-mobile");
    // Six ratios span 16 VID steps, so ratio 7 gives 17 + 2.67 = 19.67, rounded up to 20 (0x14).
    // FID 0x86 is ratio 6 at half the bus clock: it counts as ratio 3 and extends the line
    // downwards to 17 - 8 = 9.
    struct Case {
        uint32_t fid;
        int vid;
    };
    // 166667 kHz bus: ratio 6 is 0x11, ratio 12 is 0x21; ratio 9 lies exactly halfway, ratio 7 at 2.67 steps.
    const Case cases[] = {{6, 0x11}, {12, 0x21}, {9, 0x19}, {7, 0x14}, {0x86, 0x09}};
    for (const Case& c : cases)
        EXPECT_EQ(StableVidForFid(p, c.fid), c.vid) << "fid 0x" << std::hex << c.fid;
    EXPECT_EQ(StableVidForFid(Profile("penryn-slfm"), 0x4D), 0x20) << "the accelerated ratio lies beyond";
}

// The threshold gains one step at 70 C and, by these cases, one more for each further 10 C: 100 C
// gives 0x21 + 4 = 0x25.
TEST(StabilityModel, WarmCoresNeedMoreVoltage)
{
    const LaptopProfile& p = Profile("core2duo-mobile");
    EXPECT_EQ(StableVidAt(p, 12, 45.0), 0x21);
    EXPECT_EQ(StableVidAt(p, 12, 69.9), 0x21);
    EXPECT_EQ(StableVidAt(p, 12, 70.0), 0x22);
    EXPECT_EQ(StableVidAt(p, 12, 100.0), 0x25);
    EXPECT_EQ(StableVidAt(p, 12, 1000.0), 63) << "within the VID field";
    EXPECT_EQ(WarmStableVid(0x05, 80.0), 0x07) << "a threshold set from outside warms the same way";
}

TEST(StabilityModel, OnlyTheRandomModelWarmsTheThreshold)
{
    struct Case {
        double temperatureC;
        uint32_t model;
        int stable;
    };
    // The random rows gain two steps at 80 C and stop at 63, the largest six-bit VID. The strict
    // rows keep the threshold they were given even at 1000 C, so heat cannot change a strict
    // verdict.
    const Case cases[] = {
        {45.0, kStabilityRandom, 0x21}, {80.0, kStabilityRandom, 0x23}, {1000.0, kStabilityRandom, 63},
        {45.0, kStabilityStrict, 0x21}, {80.0, kStabilityStrict, 0x21}, {1000.0, kStabilityStrict, 0x21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelStableVid(0x21, c.temperatureC, c.model), c.stable)
            << c.temperatureC << " C, model " << c.model;
}

TEST(StabilityModel, VerdictByDistanceBelowTheStableVid)
{
    struct Case {
        int vid;
        double random;
        StabilityVerdict verdict;
    };
    const int stable = 0x20;
    // A draw corrupts only when it is strictly below the chance for its distance: 1e-4 one step
    // below, 1e-3 two steps, about 1e-2 three. So at 0x1F a draw of 0.99e-4 corrupts and 1e-4
    // itself does not. From four steps below (0x1C) the draw no longer matters.
    const Case cases[] = {
        {0x20, 0.0, StabilityVerdict::Stable},    {0x30, 0.0, StabilityVerdict::Stable},
        {0x1F, 0.0, StabilityVerdict::Corrupt},   {0x1F, 0.99e-4, StabilityVerdict::Corrupt},
        {0x1F, 1e-4, StabilityVerdict::Stable},   {0x1F, 0.5, StabilityVerdict::Stable},
        {0x1E, 0.99e-3, StabilityVerdict::Corrupt}, {0x1E, 1e-3, StabilityVerdict::Stable},
        {0x1D, 0.0099, StabilityVerdict::Corrupt}, {0x1D, 0.5, StabilityVerdict::Stable},
        {0x1C, 0.99, StabilityVerdict::Crash},    {0x00, 0.99, StabilityVerdict::Crash},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideStability(c.vid, stable, c.random), c.verdict) << c.vid << " " << c.random;
}

TEST(StabilityModel, TheStrictModelCorruptsEverySquaringBelowTheStableVid)
{
    // Only the model is set; the loop bounds below rely on the crash distance keeping its default,
    // which the end of the test checks.
    StabilityRules strict;
    strict.model = kStabilityStrict;
    const int stable = 0x20;
    // Whatever the draw: at or above the threshold nothing, one to three steps below every squaring goes
    // wrong, four and more below the machine crashes as under the random model.
    for (double random : {0.0, 0.5, 0.999999}) {
        EXPECT_EQ(DecideStability(0x20, stable, random, strict), StabilityVerdict::Stable) << random;
        EXPECT_EQ(DecideStability(0x3F, stable, random, strict), StabilityVerdict::Stable) << random;
        for (int below = 1; below < kCrashVidDistance; ++below)
            EXPECT_EQ(DecideStability(stable - below, stable, random, strict), StabilityVerdict::Corrupt)
                << below << " " << random;
        EXPECT_EQ(DecideStability(stable - kCrashVidDistance, stable, random, strict), StabilityVerdict::Crash);
        EXPECT_EQ(DecideStability(0, stable, random, strict), StabilityVerdict::Crash);
    }
    EXPECT_EQ(StabilityRules().model, kStabilityRandom) << "the random model is the default";
    EXPECT_EQ(StabilityRules().crashDistance, static_cast<uint32_t>(kCrashVidDistance));
}

TEST(StabilityModel, TheCrashComesFromTheDistanceTheRulesGive)
{
    struct Case {
        uint32_t model;
        uint32_t distance;
        int below;
        StabilityVerdict verdict;
    };
    // The draw is fixed at 0.5, far above the corruption chances, so the random rows can only be
    // Stable or Crash and show the distance alone at work. The strict rows give Corrupt for the
    // steps between the threshold and the crash.
    const Case cases[] = {
        {kStabilityStrict, 1, 1, StabilityVerdict::Crash},  {kStabilityStrict, 1, 0, StabilityVerdict::Stable},
        {kStabilityRandom, 1, 1, StabilityVerdict::Crash},  {kStabilityStrict, 2, 1, StabilityVerdict::Corrupt},
        {kStabilityStrict, 2, 2, StabilityVerdict::Crash},  {kStabilityRandom, 3, 2, StabilityVerdict::Stable},
        {kStabilityRandom, 3, 3, StabilityVerdict::Crash},  {kStabilityStrict, 4, 3, StabilityVerdict::Corrupt},
        // A distance outside 1..4 counts as four.
        {kStabilityStrict, 0, 3, StabilityVerdict::Corrupt}, {kStabilityStrict, 0, 4, StabilityVerdict::Crash},
        {kStabilityStrict, 9, 3, StabilityVerdict::Corrupt}, {kStabilityStrict, 9, 4, StabilityVerdict::Crash},
    };
    for (const Case& c : cases) {
        StabilityRules rules;
        rules.model = c.model;
        rules.crashDistance = c.distance;
        EXPECT_EQ(DecideStability(0x20 - c.below, 0x20, 0.5, rules), c.verdict)
            << "model " << c.model << ", distance " << c.distance << ", " << c.below << " below";
    }
}

TEST(StabilityModel, CorruptionGrowsWithTheDistance)
{
    // The fixed seed makes the counts below the same at every run; NextRandomBits advances it in
    // place.
    uint64_t state = 12345;
    int corrupt[kCrashVidDistance] = {};
    for (int i = 0; i < 200000; ++i) {
        const double r = RandomUnit(NextRandomBits(&state));
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // The same draw is judged at each distance, so one that corrupts a step below also
        // corrupts two and three steps below.
        for (int d = 0; d < kCrashVidDistance; ++d)
            corrupt[d] += DecideStability(0x20 - d, 0x20, r) == StabilityVerdict::Corrupt;
    }
    EXPECT_EQ(corrupt[0], 0);
    EXPECT_GT(corrupt[1], 0);
    // 200000 draws should give around 20, 200 and 2000 corruptions. Asking for a factor of three
    // instead of ten leaves room for scatter.
    EXPECT_GT(corrupt[2], 3 * corrupt[1]);
    EXPECT_GT(corrupt[3], 3 * corrupt[2]);
}

TEST(StabilityModel, ThresholdTableCoversEveryRunnableRatioInAscendingFrequency)
{
    StableVidEntry entries[kMaxVirtualCores * 8];
    const int n = ProfileStableVids(Profile("core2duo-mobile"), entries, 64);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(entries[0].fid, 6u);
    EXPECT_EQ(entries[0].vid, 0x11u);
    EXPECT_EQ(entries[6].fid, 12u);
    EXPECT_EQ(entries[6].vid, 0x21u);

    const LaptopProfile& penryn = Profile("penryn-slfm");
    std::vector<StableVidEntry> all(64);
    const int m = ProfileStableVids(penryn, all.data(), 64);
    ASSERT_GT(m, 14);
    // The order is by frequency, not by FID value: 0x86 is a larger number than 0x4D, yet its
    // halved bus clock makes it the slowest.
    EXPECT_EQ(all[0].fid, 0x86u) << "Super LFM first";
    EXPECT_EQ(all[m - 1].fid, 0x4Du) << "the accelerated ratio last";
    bool half = false;
    for (int i = 0; i < m; ++i) {
        // Bit 0x40 adds half a ratio, so 0x46 is 6.5; the table has to list such ratios too.
        half |= all[i].fid == 0x46u;
        EXPECT_EQ(static_cast<int>(all[i].vid), StableVidForFid(penryn, all[i].fid));
        if (i > 0)
            EXPECT_GT(FidToKhz(ProfileBusClockKhz(penryn), static_cast<int>(all[i].fid)),
                      FidToKhz(ProfileBusClockKhz(penryn), static_cast<int>(all[i - 1].fid)));
    }
    EXPECT_TRUE(half);
    EXPECT_EQ(ProfileStableVids(penryn, all.data(), 3), 3) << "never beyond the capacity";
}

TEST(StabilityModel, CorruptionDisturbsExactlyOneElement)
{
    // All-zero and all-one bits try the extremes of the element choice, which must stay within the
    // six elements.
    for (uint64_t bits : {0ull, 5ull, 0xFFFFFFFFFFFFFFFFull}) {
        // The zero matters: a purely proportional disturbance would leave it unchanged.
        std::vector<double> data = {0.0, 1.0, -2.0, 1e6, 3.5, -7.25};
        const std::vector<double> before = data;
        CorruptTransformData(data.data(), data.size(), bits);
        int changed = 0;
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i] != before[i]) {
                ++changed;
                EXPECT_GE(std::fabs(data[i] - before[i]), 0.25);
            }
        EXPECT_EQ(changed, 1);
    }
    // Null data and a length of zero are both accepted and change nothing.
    CorruptTransformData(nullptr, 4, 1);
    double one = 1.0;
    CorruptTransformData(&one, 0, 1);
    EXPECT_EQ(one, 1.0);
}

// One draw replaces n of them: at least one of n squarings fails with chance 1 - (1 - p)^n. For p
// = 1e-4 and n = 1000 that is about 0.095, so draws below 0.095 must scale to below 1e-4.
TEST(StabilityModel, AScaledDrawStandsForThatManySquarings)
{
    EXPECT_DOUBLE_EQ(ScaledRandomUnit(0.3, 1), 0.3);
    EXPECT_DOUBLE_EQ(ScaledRandomUnit(0.3, 0), 0.3);
    for (uint32_t scale : {2u, 10u, 1000u}) {
        for (double p : kCorruptionChance) {
            // The draws below 1 - (1 - p)^scale are exactly those that fall below p once scaled.
            const double edge = 1.0 - std::pow(1.0 - p, static_cast<double>(scale));
            EXPECT_NEAR(ScaledRandomUnit(edge, scale), p, 1e-12) << scale << " " << p;
        }
        EXPECT_LT(ScaledRandomUnit(0.5, scale), 0.5);
        EXPECT_LE(ScaledRandomUnit(0.2, scale), ScaledRandomUnit(0.4, scale)) << "monotonic";
    }
}
