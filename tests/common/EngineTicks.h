// The engine's ticks as the virtual laptop counts them, for the waits of "this never happens": the engine's
// worker of each core reads IA32_THERM_STATUS once in every tick, after it has sampled the core's load and
// before it governs, and the laptop counts those reads by core. A change that a running governor would make
// within a few ticks is watched for a number of ticks, not for seconds, so a busy machine (whose ticks come
// late) gives the same answer as a quiet one.
#ifndef TARNWICK_TESTS_COMMON_ENGINETICKS_H
#define TARNWICK_TESTS_COMMON_ENGINETICKS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/virtual/VirtualLaptopControl.h"
#include "tests/common/PollUntil.h"

// Ticks of every core that a "never" is watched for: a running governor moves within its first few (its
// load window is three ticks long).
constexpr uint32_t kWatchTicks = 20;
// The bound for those ticks to come: they come every 100 ms on a quiet machine.
constexpr DWORD kTicksBoundMs = 120000;

// Each core's ticks so far, its count of IA32_THERM_STATUS reads; empty when the state cannot be read.
inline std::vector<uint32_t> EngineTicksByCore(const CVirtualLaptopControl& laptop)
{
    VirtualLaptopState s{};
    if (!laptop.ReadState(&s))
        return {};
    std::vector<uint32_t> ticks;
    for (uint32_t c = 0; c < s.coreCount && c < static_cast<uint32_t>(kMaxVirtualCores); ++c)
        ticks.push_back(s.cores[c].thermalReads);
    return ticks;
}

// The ticks every core still owes before it has had `ticks` whole ticks since `from` (each core counted from
// its own count there: the workers' ticks drift apart, so one core may be ticks ahead of another); 0 when
// all have had them. A count of n + 1 reads more spans n whole ticks: the read before `from` may have been
// followed by the rest of its tick after it. A state that cannot be read owes every tick.
inline uint32_t EngineTicksOwed(const std::vector<uint32_t>& from, const std::vector<uint32_t>& now, uint32_t ticks)
{
    if (from.empty() || now.size() != from.size())
        return ticks + 1;
    uint32_t owed = 0;
    for (size_t c = 0; c < from.size(); ++c) {
        const uint32_t target = from[c] + ticks + 1;
        if (now[c] < target && target - now[c] > owed)
            owed = target - now[c];
    }
    return owed;
}

// What a test that makes the reads itself is told of a wait for ticks: the counts the wait starts from,
// before its first check, then those of every check that still found ticks owed. Its reads belong after the
// first call: a read before the wait has taken its counts is not one of the wait's ticks.
using EngineTicksSeen = std::function<void(const std::vector<uint32_t>& counts)>;

// Until every core of the laptop has had `ticks` whole ticks more than now (bounded by kTicksBoundMs); for
// what takes some ticks to show (a graph's movement); false when they did not come.
inline bool WaitForEngineTicks(const CVirtualLaptopControl& laptop, uint32_t ticks,
                               const EngineTicksSeen& seen = nullptr)
{
    const std::vector<uint32_t> from = EngineTicksByCore(laptop);
    if (seen)
        seen(from);
    return PollUntil(
        [&] {
            const std::vector<uint32_t> now = EngineTicksByCore(laptop);
            if (EngineTicksOwed(from, now, ticks) == 0)
                return true;
            if (seen)
                seen(now);
            return false;
        },
        kTicksBoundMs);
}

// Until every core has had `ticks` whole ticks more (bounded by kTicksBoundMs), checks that `holds` stays
// true. A success when it held throughout; a failure that says so when it broke or the ticks did not come.
template <typename Condition>
::testing::AssertionResult HoldsForTicks(const CVirtualLaptopControl& laptop, Condition holds,
                                         uint32_t ticks = kWatchTicks, const EngineTicksSeen& seen = nullptr)
{
    // The counts are read before the condition, so the state the condition sees has every change of the
    // ticks counted.
    const std::vector<uint32_t> from = EngineTicksByCore(laptop);
    if (seen)
        seen(from);
    uint32_t owed = ticks + 1;
    bool broke = false;
    const bool done = PollUntil(
        [&] {
            const std::vector<uint32_t> now = EngineTicksByCore(laptop);
            owed = EngineTicksOwed(from, now, ticks);
            if (!holds()) {
                broke = true;
                return true;
            }
            if (owed == 0)
                return true;
            if (seen)
                seen(now);
            return false;
        },
        kTicksBoundMs);
    if (broke)
        return ::testing::AssertionFailure() << "it changed within " << ticks << " ticks (before tick "
                                             << (ticks + 1 - owed) << ")";
    if (!done)
        return ::testing::AssertionFailure() << "the engine did not tick " << ticks << " times within "
                                             << kTicksBoundMs << " ms (" << (ticks + 1 - owed) << " seen)";
    return ::testing::AssertionSuccess();
}

#endif
