/*
 * Builds small P-state tables and one-step inputs, runs the governor's decision functions on them
 * and checks the outcome and table index returned. Each speed case goes through At, which turns a
 * ratio, a load and a time since the last change into inputs, and through Balanced or a literal
 * for the tunables; DecideSpeed then gets these with a Table's pointers and its enabled array. An
 * index is a position in the table, so it is ratio - 6 in the plain table and ratio - 5 when the
 * Super LFM entry comes first. The later tests check which worker governs, the throttle level
 * shown and the first available entry.
 */
#include "engine/cpu/Governor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kBus = 166667;
constexpr int64_t kTicksPerMs = 1000;

// Entries 6..12 on a 166667 kHz bus, optionally preceded by the Super LFM entry, all enabled.
class Table {
public:
    // Entries go in with rising frequency, so entry 0 is the slowest. A plain table has 7 entries,
    // one with Super LFM has 8.
    explicit Table(bool superLfm = false)
    {
        if (superLfm)
            Add(0x86, 6.0f, static_cast<int>((kBus >> 1) * 6), 1);
        for (int ratio = 6; ratio <= 12; ++ratio)
            Add(ratio, static_cast<float>(ratio), static_cast<int>(kBus * ratio), 0);
        // The pointers are taken only after the last Add: a push_back into m_records may move the
        // records and would leave earlier pointers dangling. For the same reason a Table must not
        // be copied, as the copy's pointers would still aim at the original's records.
        for (PStateRecord& r : m_records)
            m_pointers.push_back(&r);
        std::fill(std::begin(enabled), std::end(enabled), 1);
    }
    const std::vector<PStateRecord*>& Get() const { return m_pointers; }
    // The profile's switches, one per table index, open to the tests so that they can turn entries
    // off. They are separate from the available flag each record carries, and an entry is usable
    // only if both are set.
    uint8_t enabled[kStateEnabledSlots];

private:
    void Add(int fid, float m, int khz, uint8_t slfm)
    {
        PStateRecord r;
        r.fid = fid;
        r.multiplier = m;
        r.frequencyKhz = khz;
        r.superLfm = slfm;
        r.vid = 0x20;
        m_records.push_back(r);
    }
    std::vector<PStateRecord> m_records;
    std::vector<PStateRecord*> m_pointers;
};

// The frequency is derived from the FID, so ratio 6 gives 1000002 kHz. The limits describe the
// plain table: 2000004 kHz at the top and 1000002 kHz at the bottom.
GovernorInputs At(int fid, float load, int64_t msSinceChange = 1000000)
{
    GovernorInputs in;
    in.load = load;
    in.currentFid = fid;
    in.currentKhz = FidToKhz(kBus, fid);
    // The default 1000000 ms are 1000000000 ticks, which puts the last change at tick 4000000000.
    // The 200 ms minimum times are then long over, and only a case that passes a smaller time can
    // be too soon.
    in.nowTicks = 5000000000ll;
    in.lastChangeTicks = in.nowTicks - msSinceChange * kTicksPerMs;
    in.ticksPerMs = kTicksPerMs;
    in.maxFrequencyKhz = kBus * 12;
    in.lowestStateKhz = kBus * 6;
    return in;
}

// With a Super LFM entry first, the lowest state runs ratio 6 at half the bus.
GovernorInputs InSuperLfmTable(GovernorInputs in)
{
    // 83333 x 6 = 499998 kHz. Inputs for a Table built with superLfm need this, or the stated
    // lowest frequency would not match entry 0.
    in.lowestStateKhz = (kBus >> 1) * 6;
    return in;
}

// "Balanced": up at 50 %, down below 40 %, 200 ms minimum times.
GovernorTunables Balanced(int policy = UpDownPolicy_Ideal)
{
    return {200, 200, 50, 40, 0, policy};
}

}  // namespace

TEST(Governor, Decisions)
{
    struct Case {
        const char* what;
        GovernorInputs in;
        GovernorTunables t;
        bool superLfmTable;
        GovernorOutcome outcome;
        // -1 where no move is expected; otherwise the entry to move to.
        int index;
    };
    // With a decrease threshold of 0 a load of 90 % can't ask for a lower state, so the step down
    // checked below comes from the switched-off state alone.
    const GovernorTunables low = {200, 200, 50, 0, 0, UpDownPolicy_Ideal};
    const GovernorTunables nearBand = {200, 200, 45, 40, 0, UpDownPolicy_Ideal};
    // The Ideal cases fit a target of current frequency x load / (U - 5) going up and / (D + 5)
    // going down. Ratio 6 at 50 %: 1000002 x 50 / 45 = 1111113 kHz, nearest to ratio 7 (1166669),
    // so index 1. At 90 % the target is 2000004 kHz, exactly ratio 12. The minimum times are
    // inclusive: 199 ms of 200 is too soon, 200 ms is enough.
    const Case cases[] = {
        {"ratio 6 at 90 %: straight to 12", At(6, 90), Balanced(), false, GovernorOutcome::Up, 6},
        {"ratio 6 at 50 %: one step to 7", At(6, 50), Balanced(), false, GovernorOutcome::Up, 1},
        {"ratio 12 at 20 %: down to 6", At(12, 20), Balanced(), false, GovernorOutcome::Down, 0},
        {"ratio 12 at 0.5 %: the lowest entry", At(12, 0.5f), Balanced(), false, GovernorOutcome::Down, 0},
        {"ratio 9 at 45 %: the dead band", At(9, 45), Balanced(), false, GovernorOutcome::Hold, -1},
        {"Min/Max Only governs as Ideal", At(6, 90), Balanced(UpDownPolicy_MinMaxOnly), false, GovernorOutcome::Up, 6},
        {"a value no policy has governs as Ideal", At(6, 90), Balanced(7), false, GovernorOutcome::Up, 6},
        {"Single P-State up one entry", At(6, 90), Balanced(UpDownPolicy_SinglePState), false, GovernorOutcome::Up, 1},
        {"Single P-State from 9 at 20 %: 8", At(9, 20), Balanced(UpDownPolicy_SinglePState), false,
         GovernorOutcome::Down, 2},
        {"Single P-State at the first entry", At(6, 20), Balanced(UpDownPolicy_SinglePState), false,
         GovernorOutcome::Hold, -1},
        {"Single P-State on a ratio not in the table", At(13, 20), Balanced(UpDownPolicy_SinglePState), false,
         GovernorOutcome::NoCandidate, -1},
        {"up within the increase time", At(6, 90, 150), Balanced(), false, GovernorOutcome::TooSoon, -1},
        {"down within the decrease time", At(12, 10, 199), Balanced(), false, GovernorOutcome::TooSoon, -1},
        {"up exactly at the increase time", At(6, 90, 200), Balanced(), false, GovernorOutcome::Up, 6},
        {"at the top: nothing higher", At(12, 100), Balanced(), false, GovernorOutcome::Hold, -1},
        {"at the bottom: nothing lower", At(6, 5), Balanced(), false, GovernorOutcome::Hold, -1},
        {"the fitting entry is the current one: one further", At(7, 45), nearBand, false, GovernorOutcome::Up, 2},
        {"up out of Super LFM", InSuperLfmTable(At(0x86, 90)), Balanced(), true, GovernorOutcome::Up, 1},
        {"down into Super LFM", InSuperLfmTable(At(7, 0.5f)), Balanced(), true, GovernorOutcome::Down, 0},
    };
    for (const Case& c : cases) {
        Table table(c.superLfmTable);
        const GovernorDecision d = DecideSpeed(c.in, c.t, table.Get(), table.enabled);
        EXPECT_EQ(d.outcome, c.outcome) << c.what;
        EXPECT_EQ(d.index, c.index) << c.what;
    }

    // Only the Super LFM entry enabled: the best fit going up is that entry, which is never entered upwards;
    // a core in a switched-off state still leaves it for that entry.
    Table slfm(true);
    // Starts at slot 1 and clears the rest, so that entry 0 stays the one enabled state.
    std::fill(std::begin(slfm.enabled) + 1, std::end(slfm.enabled), 0);
    EXPECT_EQ(DecideSpeed(InSuperLfmTable(At(0x86, 90)), low, slfm.Get(), slfm.enabled).outcome, GovernorOutcome::Hold);
    const GovernorDecision left = DecideSpeed(At(7, 90), low, slfm.Get(), slfm.enabled);
    EXPECT_EQ(left.outcome, GovernorOutcome::Down);
    EXPECT_EQ(left.index, 0);
    // No entry enabled: Ideal lands on entry 0, which is no step up from ratio 6.
    Table none;
    std::fill(std::begin(none.enabled), std::end(none.enabled), 0);
    EXPECT_EQ(DecideSpeed(At(6, 90), Balanced(), none.Get(), none.enabled).outcome, GovernorOutcome::Hold);
    // From ratio 12 the same entry 0 is a step down, so it is returned although it is switched off
    // too.
    EXPECT_EQ(DecideSpeed(At(12, 10), Balanced(), none.Get(), none.enabled).index, 0);
}

// Leaving a switched-off state goes before the load rules and the minimum times: the top entry is
// left downwards at 100 % load and with 0 ms since the last change, and the bottom one upwards at
// idle. For ratio 9 the neighbours 8 and 10 are both 166667 kHz away, and the lower one is
// expected.
TEST(Governor, ACoreInAStateSwitchedOffLeavesItForTheNearestUsableOne)
{
    struct Case {
        const char* what;
        int currentFid;
        float load;
        int64_t msSinceChange;
        int offIndex;          // switched off by the profile
        bool offInTable;       // switched off in the table instead
        GovernorOutcome outcome;
        int index;
    } cases[] = {
        {"the top under full load", 12, 100.0f, 1000000, 6, false, GovernorOutcome::Down, 5},
        {"the top, just changed", 12, 100.0f, 0, 6, false, GovernorOutcome::Down, 5},
        {"the top, off in the table", 12, 100.0f, 1000000, 6, true, GovernorOutcome::Down, 5},
        {"the bottom at idle", 6, 0.0f, 1000000, 0, false, GovernorOutcome::Up, 1},
        {"a middle state in the dead band", 9, 45.0f, 1000000, 3, false, GovernorOutcome::Down, 2},
        {"a usable state is left to the load rules", 12, 100.0f, 1000000, 3, false, GovernorOutcome::Hold, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table table;
        // Both ways of switching a state off must have the same effect: the flag in the record
        // itself, or the profile's slot for that index.
        if (c.offInTable)
            table.Get()[c.offIndex]->available = 0;
        else
            table.enabled[c.offIndex] = 0;
        const GovernorDecision d = DecideSpeed(At(c.currentFid, c.load, c.msSinceChange), Balanced(), table.Get(),
                                               table.enabled);
        EXPECT_EQ(d.outcome, c.outcome);
        EXPECT_EQ(d.index, c.index);
    }
    // Nothing usable at all: nothing to move to.
    Table none;
    std::fill(std::begin(none.enabled), std::end(none.enabled), 0);
    // Entry 0 is no fallback here: at full load the core stays where it is.
    EXPECT_EQ(DecideSpeed(At(12, 100.0f), Balanced(), none.Get(), none.enabled).outcome, GovernorOutcome::Hold);
}

// Each bad threshold is paired with a load that asks for the opposite direction: D = -5 with 90 %,
// which would go up, and U = 5 with 3 %, which would go down. Both thresholds must therefore be
// checked before a direction is chosen.
TEST(Governor, DegenerateInputsChangeNothing)
{
    Table table;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        GovernorInputs in;
        GovernorTunables t;
    };
    GovernorInputs unknownFrequency = At(6, 90);
    unknownFrequency.currentKhz = 0;
    const Case cases[] = {
        {"decrease threshold -5: D + 5 is 0", At(6, 90), {200, 200, 50, -5, 0, UpDownPolicy_Ideal}},
        {"decrease threshold -40: D + 5 negative", At(6, 90), {200, 200, 50, -40, 0, UpDownPolicy_Ideal}},
        {"increase threshold 5: U - 5 is 0", At(12, 3), {200, 200, 5, 4, 0, UpDownPolicy_Ideal}},
        {"increase threshold 2: U - 5 negative", At(12, 1.5f), {200, 200, 2, 2, 0, UpDownPolicy_Ideal}},
        {"load not a number", At(6, nan), Balanced()},
        {"infinite load", At(6, inf), Balanced()},
        {"current frequency unknown", unknownFrequency, Balanced()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideSpeed(c.in, c.t, table.Get(), table.enabled).outcome, GovernorOutcome::Invalid) << c.what;
    EXPECT_EQ(DecideSpeed(At(6, 90), Balanced(), {}, table.enabled).outcome, GovernorOutcome::Invalid);

    // 0 ms since the last change would be too soon at a known rate; with 0 ticks per ms the
    // elapsed time can't be computed and the limit is dropped.
    GovernorInputs noRate = At(6, 90, 0);
    noRate.ticksPerMs = 0;
    EXPECT_EQ(DecideSpeed(noRate, Balanced(), table.Get(), table.enabled).outcome, GovernorOutcome::Up)
        << "without a counter rate nothing is too soon";
    GovernorInputs never = At(6, 90);
    never.lastChangeTicks = 0;
    EXPECT_EQ(DecideSpeed(never, Balanced(), table.Get(), table.enabled).outcome, GovernorOutcome::Up)
        << "the first change after start is allowed at once";
}

// The arguments are governor on, transitions on, per-core control, this core's index and the core
// count. Under package control exactly one worker may decide, which is index 1 of 2 here.
TEST(Governor, WhichWorkerGoverns)
{
    EXPECT_TRUE(GovernsThisCore(1, 1, 0, 1, 2)) << "package control: the last core";
    EXPECT_FALSE(GovernsThisCore(1, 1, 0, 0, 2));
    EXPECT_TRUE(GovernsThisCore(1, 1, 1, 0, 4)) << "per-core control: every core";
    EXPECT_TRUE(GovernsThisCore(1, 1, 1, 2, 4));
    EXPECT_FALSE(GovernsThisCore(1, 0, 1, 3, 4)) << "transitions off: never";
    EXPECT_FALSE(GovernsThisCore(0, 1, 0, 1, 2)) << "governor off";
}

// The struct is carried from call to call, and the result says whether a call changed it, so the
// order of these calls matters. Each level is worth 12.5 % of duty: level 1 shows 12.5, level 2
// shows 25.
TEST(Governor, ThrottleLevelShown)
{
    ThrottleShown s = {kThrottleLevelOff, 0, 100.0f};
    EXPECT_TRUE(ChooseThrottleLevel(0, 0, 0.0f, 500.0f, &s)) << "idle at the lowest state";
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.requested, 1);
    EXPECT_FLOAT_EQ(s.duty, 12.5f);
    EXPECT_FALSE(ChooseThrottleLevel(0, 0, 0.0f, 500.0f, &s)) << "nothing changed";
    EXPECT_TRUE(ChooseThrottleLevel(0, 0, 10.0f, 500.0f, &s));
    EXPECT_EQ(s.level, 2) << "ceil(10 / 50) + 1";
    EXPECT_FLOAT_EQ(s.duty, 25.0f);
    EXPECT_TRUE(ChooseThrottleLevel(0, 0, 20.0f, 500.0f, &s)) << "above 15 %: modulation off";
    EXPECT_EQ(s.level, kThrottleLevelOff);
    EXPECT_EQ(s.requested, 0);
    EXPECT_FLOAT_EQ(s.duty, 100.0f) << "full duty shown again";
    EXPECT_FALSE(ChooseThrottleLevel(0, 0, 20.0f, 500.0f, &s));
    EXPECT_FALSE(ChooseThrottleLevel(3, 0, 0.0f, 500.0f, &s)) << "not at the first available entry";

    // Only the level differs from what is chosen here, as requested is already 0 and the duty 100;
    // that alone counts as a change.
    s = {kThrottleLevelManual, 0, 100.0f};
    EXPECT_TRUE(ChooseThrottleLevel(3, 0, 50.0f, 500.0f, &s)) << "leaving the manual mark";
    EXPECT_EQ(s.level, kThrottleLevelOff);
    // Starting from off, false means that an unusable load or scale also ends at off, with nothing
    // new to show.
    s = {kThrottleLevelOff, 0, 100.0f};
    EXPECT_FALSE(ChooseThrottleLevel(0, 0, std::numeric_limits<float>::quiet_NaN(), 500.0f, &s));
    EXPECT_FALSE(ChooseThrottleLevel(0, 0, 5.0f, 0.0f, &s)) << "no load scale: off";
}

// Only the records' available flags count here, not a profile's switches. With no entry available
// the result is 0, so a caller can't tell that case from a usable first entry.
TEST(Governor, FirstAvailableState)
{
    Table table;
    EXPECT_EQ(FirstAvailableState(table.Get()), 0);
    table.Get()[0]->available = 0;
    table.Get()[1]->available = 0;
    EXPECT_EQ(FirstAvailableState(table.Get()), 2);
    for (PStateRecord* r : table.Get())
        r->available = 0;
    EXPECT_EQ(FirstAvailableState(table.Get()), 0);
}
