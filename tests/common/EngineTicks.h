// The engine's ticks as the virtual laptop counts them, for the waits of "this never happens": the engine's
// worker of each core reads IA32_THERM_STATUS once in every tick, after it has sampled the core's load and
// before it governs, and the laptop counts those reads by core. A change that a running governor would make
// within a few ticks is watched for a number of ticks, not for seconds, so a busy machine (whose ticks come
// late) gives the same answer as a quiet one.
#ifndef TARNWICK_TESTS_COMMON_ENGINETICKS_H
#define TARNWICK_TESTS_COMMON_ENGINETICKS_H

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/virtual/VirtualLaptopControl.h"
#include "tests/common/PollUntil.h"

// Ticks of every core that a "never" is watched for: a running governor moves within its first few (its
// load window is three ticks long).
constexpr uint32_t kWatchTicks = 20;
// The bound for those ticks to come: they come every 100 ms on a quiet machine.
constexpr DWORD kTicksBoundMs = 120000;

// The fewest ticks any core of the laptop has had; 0 when its state cannot be read.
inline uint32_t FewestEngineTicks(const CVirtualLaptopControl& laptop)
{
    VirtualLaptopState s{};
    if (!laptop.ReadState(&s) || s.coreCount == 0)
        return 0;
    uint32_t fewest = UINT32_MAX;
    for (uint32_t c = 0; c < s.coreCount && c < static_cast<uint32_t>(kMaxVirtualCores); ++c)
        fewest = s.cores[c].thermalReads < fewest ? s.cores[c].thermalReads : fewest;
    return fewest;
}

// Until every core of the laptop has had `ticks` whole ticks more than now (bounded by kTicksBoundMs); for
// what takes some ticks to show (a graph's movement); false when they did not come.
inline bool WaitForEngineTicks(const CVirtualLaptopControl& laptop, uint32_t ticks)
{
    const uint32_t target = FewestEngineTicks(laptop) + ticks + 1;
    return PollUntil([&] { return FewestEngineTicks(laptop) >= target; }, kTicksBoundMs);
}

// Until every core has had `ticks` whole ticks more (bounded by kTicksBoundMs), checks that `holds` stays
// true. A success when it held throughout; a failure that says so when it broke or the ticks did not come.
template <typename Condition>
::testing::AssertionResult HoldsForTicks(const CVirtualLaptopControl& laptop, Condition holds,
                                         uint32_t ticks = kWatchTicks)
{
    // A count of n + 1 reads spans n whole ticks: the count read before the condition, the state the
    // condition sees has every change of the ticks counted.
    const uint32_t target = FewestEngineTicks(laptop) + ticks + 1;
    uint32_t seen = 0;
    bool broke = false;
    const bool done = PollUntil(
        [&] {
            seen = FewestEngineTicks(laptop);
            if (!holds()) {
                broke = true;
                return true;
            }
            return seen >= target;
        },
        kTicksBoundMs);
    if (broke)
        return ::testing::AssertionFailure() << "it changed within " << ticks << " ticks (before tick "
                                             << (seen + ticks + 1 - target) << ")";
    if (!done)
        return ::testing::AssertionFailure() << "the engine did not tick " << ticks << " times within "
                                             << kTicksBoundMs << " ms (" << (seen + ticks + 1 - target) << " seen)";
    return ::testing::AssertionSuccess();
}

#endif
