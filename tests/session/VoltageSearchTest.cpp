// The voltage search's decisions over a simulated machine: which voltages are tested in which order, what
// counts as a pass, the retry above a failed first voltage, floors, skipped states, cancels and errors,
// the resume record, the re-entry after a crash, and the log and notifications a run produces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/session/VoltageLogTexts.h"
#include "engine/session/VoltageSearch.h"
#include "tests/session/VoltageSearchWorld.h"

namespace {

std::vector<int> StableOf(const std::vector<VoltageTestEntry>& entries)
{
    std::vector<int> out;
    for (const VoltageTestEntry& e : entries)
        out.push_back(e.stableVidIndex);
    return out;
}

std::vector<int> StartOf(const std::vector<VoltageTestEntry>& entries)
{
    std::vector<int> out;
    for (const VoltageTestEntry& e : entries)
        out.push_back(e.startVidIndex);
    return out;
}

bool AllDone(const std::vector<VoltageTestEntry>& entries)
{
    for (const VoltageTestEntry& e : entries)
        if (!e.done)
            return false;
    return true;
}

// ---- Which voltages a run tests and what it finds ----------------------------------------------------

struct SearchCase {
    const char* name;
    std::vector<VoltageTestEntry> entries;
    std::vector<int> lowestPass;  // by state (states 0..2); a VID table of 10 entries
    std::vector<TestRecord> tests;
    std::vector<int> stable;
    std::vector<int> start;
};

const SearchCase kSearchCases[] = {
    {"StepsDownToTheLowestPassThenOneFail",
     {MakeEntry(0, 5)}, {3, 0, 0},
     {{0, 5}, {0, 4}, {0, 3}, {0, 2}}, {3}, {5}},
    {"EntriesInTableOrder",
     {MakeEntry(0, 4), MakeEntry(2, 6)}, {4, 0, 2},
     {{0, 4}, {0, 3}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}}, {4, 2}, {4, 6}},
    {"FirstVoltageFailsRetriedOneStepHigherUntilAPass",
     {MakeEntry(0, 3)}, {5, 0, 0},
     {{0, 3}, {0, 4}, {0, 5}}, {5}, {5}},
    {"TableTopPassedWithoutAPass",
     {MakeEntry(0, 8), MakeEntry(1, 1)}, {99, 1, 0},
     {{0, 8}, {0, 9}, {1, 1}, {1, 0}}, {-1, 1}, {9, 1}},
    {"PassAtTheFloorEndsTheEntryThere",
     {MakeEntry(0, 5, 2)}, {0, 0, 0},
     {{0, 5}, {0, 4}, {0, 3}, {0, 2}}, {2}, {5}},
    {"WithoutAFloorDownToIndexZero",
     {MakeEntry(0, 2)}, {0, 0, 0},
     {{0, 2}, {0, 1}, {0, 0}}, {0}, {2}},
    {"FloorAboveTheStartRetriesAboveTheFloor",
     {MakeEntry(0, 1, 4)}, {6, 0, 0},
     {{0, 4}, {0, 5}, {0, 6}}, {6}, {6}},
    {"FactoryVidMissingFromTheTableIsSkipped",
     {MakeEntry(0, -1), MakeEntry(1, 1)}, {0, 1, 0},
     {{1, 1}, {1, 0}}, {-1, 1}, {-1, 1}},
    {"NoEntries", {}, {0, 0, 0}, {}, {}, {}},
    {"EveryEntryAlreadyDone",
     {MakeEntry(0, 5, -1, 3, true), MakeEntry(1, 4, -1, 2, true)}, {0, 0, 0},
     {}, {3, 2}, {5, 4}},
    {"DoneEntriesArePassedOver",
     {MakeEntry(0, 5, -1, 3, true), MakeEntry(1, 2)}, {0, 2, 0},
     {{1, 2}, {1, 1}}, {3, 2}, {5, 2}},
};

class SearchScenarios : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchScenarios, TestsTheExpectedVoltagesAndFindsTheLowestPassing)
{
    const SearchCase& c = GetParam();
    VoltageSearchWorld w(3, 10);
    w.entries = c.entries;
    w.lowestPass = c.lowestPass;

    EXPECT_EQ(RunEnd::Finished, w.Run());
    EXPECT_EQ(c.tests, w.tests);
    EXPECT_EQ(c.stable, StableOf(w.entries));
    EXPECT_EQ(c.start, StartOf(w.entries));
    EXPECT_TRUE(AllDone(w.entries));
    EXPECT_EQ(1, w.CountNotes(kUiFinished));
    // Every stress test asked for was stopped again, and the guard runs only while a test runs.
    EXPECT_EQ(w.stressStarts, w.stressStops);
    EXPECT_FALSE(w.guardRunning);
    EXPECT_EQ(static_cast<int>(c.tests.size()), w.CountNotes(kUiTestBegins));
    EXPECT_EQ(static_cast<int>(c.tests.size()), static_cast<int>(w.records.size())) << "a record before every test";
}

INSTANTIATE_TEST_SUITE_P(Search, SearchScenarios, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// ---- What counts as a pass ----------------------------------------------------------------------------

struct VerdictCase {
    const char* name;
    Stress firstTest;
    bool passes;
};

const VerdictCase kVerdictCases[] = {
    {"PassReport", Stress::ReportPass, true},
    {"FullTimeWithTheStressTestRunning", Stress::RunsToTime, true},
    {"FailReport", Stress::ReportFail, false},
    {"StressTestEndedWithoutAReport", Stress::EndsSilently, false},
    {"FailReportedWithinTheGraceAfterAPass", Stress::FailInGrace, false},
    {"FailSeenOnlyAfterTheStop", Stress::FailAfterStop, false},
    {"StressTestCouldNotBeStarted", Stress::StartFails, false},
    {"ProcessorNeverTookTheState", Stress::NotHeld, false},
};

class Verdicts : public testing::TestWithParam<VerdictCase> {};

// The entry starts at index 3 on a state that passes everywhere: a pass of the first test leads down to
// index 0; a fail retries at index 4, which passes and ends the entry.
TEST_P(Verdicts, OnlyATestThatRanAndReportedNoFailurePasses)
{
    const VerdictCase& c = GetParam();
    VoltageSearchWorld w(1, 10);
    w.entries = {MakeEntry(0, 3)};
    w.lowestPass = {0};
    w.script[1] = c.firstTest;
    w.settings.minutesPerVoltage = 1;

    EXPECT_EQ(RunEnd::Finished, w.Run());
    if (c.passes) {
        EXPECT_EQ((std::vector<TestRecord>{{0, 3}, {0, 2}, {0, 1}, {0, 0}}), w.tests);
        EXPECT_EQ(0, w.entries[0].stableVidIndex);
        EXPECT_TRUE(w.Logged(FormatLogFidVolts(kLogPassed, 6.0f, 1000, w.tables.vids[3].volts)));
    } else {
        EXPECT_EQ((std::vector<TestRecord>{{0, 3}, {0, 4}}), w.tests);
        EXPECT_EQ(4, w.entries[0].stableVidIndex);
        EXPECT_TRUE(w.Logged(FormatLogFidVolts(kLogFailed, 6.0f, 1000, w.tables.vids[3].volts)));
    }
    EXPECT_EQ(w.stressStarts, w.stressStops);
    EXPECT_FALSE(w.guardRunning);
}

INSTANTIATE_TEST_SUITE_P(Search, Verdicts, testing::ValuesIn(kVerdictCases),
                         [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// The held-state verdict counts the engine's ticks, not time: a machine so busy that its core workers tick
// only every thousand polls still has its state taken late rather than refused; a state never taken is
// refused once every worker has ticked four times after it was asked for. Workers that tick far apart
// (one three ticks ahead of the other) each get their own four ticks: the ticks of the fastest one never
// stand for the slowest one's.
TEST(VoltageSearch, TheHeldStateVerdictWaitsForTheEnginesTicksNotForATime)
{
    VoltageSearchWorld late(1, 10);
    late.entries = {MakeEntry(0, 9)};
    late.pausesPerTick = 1000;
    late.takesStateAfterPauses = 600;  // six seconds of polls
    late.script[1] = Stress::ReportFail;
    EXPECT_EQ(RunEnd::Finished, late.Run());
    EXPECT_EQ(1, late.stressStarts) << "the state was taken: its test ran";
    EXPECT_FALSE(late.Logged(FormatLogState(kLogNotTestable, 0, 1000)));

    VoltageSearchWorld never(1, 10);
    never.entries = {MakeEntry(0, 9)};
    never.runs = {false};
    never.pausesPerTick = 50;
    EXPECT_EQ(RunEnd::Finished, never.Run());
    EXPECT_EQ(0, never.stressStarts);
    // Cool-down and settle, then polls until every worker's fourth tick after the set: two for the
    // state to be written, two for it to be read back.
    EXPECT_EQ(2 + 4 * 50 - 2, never.pauses);
    EXPECT_TRUE(never.Logged(FormatLogState(kLogNotTestable, 0, 1000)));

    // However far ahead one worker has got (missed ticks are never made up), a state never taken is refused
    // after every worker's own four ticks, not after the slowest one has caught up with the fastest.
    VoltageSearchWorld neverApart(1, 10);
    neverApart.entries = {MakeEntry(0, 9)};
    neverApart.runs = {false};
    neverApart.pausesPerTick = 50;
    neverApart.leadTicks = 100;
    EXPECT_EQ(RunEnd::Finished, neverApart.Run());
    EXPECT_EQ(0, neverApart.stressStarts);
    EXPECT_EQ(2 + 4 * 50 - 2, neverApart.pauses);

    VoltageSearchWorld apart(1, 10);
    apart.entries = {MakeEntry(0, 9)};
    apart.pausesPerTick = 50;
    apart.leadTicks = 3;
    apart.takesStateAfterPauses = 4 * 50 - 1;  // shown at the slowest worker's fourth tick
    apart.script[1] = Stress::ReportFail;
    EXPECT_EQ(RunEnd::Finished, apart.Run());
    EXPECT_EQ(1, apart.stressStarts) << "the state was taken: its test ran";
    EXPECT_FALSE(apart.Logged(FormatLogState(kLogNotTestable, 0, 1000)));
}

namespace {

// Two cores of one package, which runs the highest VID either core asks for (as a Core 2 Duo does). Each
// poll's pause lets the core workers of the schedule tick, in its order; a tick writes the state asked
// for, counts itself and reads back what the package runs.
class PackageOfTwo : public IVoltageEngineOps {
public:
    PackageOfTwo(int vid, const std::string& schedule) : m_schedule(schedule)
    {
        m_asked = vid;
        for (int c = 0; c < 2; ++c) {
            m_request[c] = vid;
            m_reading[c] = vid;
            m_ticks[c] = 5;
        }
    }

    // The pause between polls: the next step of the schedule ("a", "b": that core's worker ticks; "-":
    // neither does); after the schedule both tick in turn.
    WaitOutcome Pause(uint32_t)
    {
        const char step = m_next < m_schedule.size() ? m_schedule[m_next] : (m_next % 2 ? 'b' : 'a');
        ++m_next;
        if (step == 'a' || step == 'b')
            Tick(step - 'a');
        return WaitOutcome::TimedOut;
    }
    // Each core's reading is one its worker took after both cores had written the state.
    bool ReadingsAfterBothWrote() const { return m_readAfterBothWrote[0] && m_readAfterBothWrote[1]; }
    bool takes = true;      // false: the package never runs the VID asked for
    bool underWay = false;  // each worker's first tick was under way at the request: it wrote the old state

    void SetManualState(int vid, int) override { m_asked = vid; }
    bool RunsState(int vid, int) override { return m_reading[0] == vid && m_reading[1] == vid; }
    std::vector<uint64_t> CoreTicks() override { return {m_ticks[0], m_ticks[1]}; }
    int CoreCount() override { return 2; }
    void StopGovernor() override {}
    void StartGovernor() override {}
    void EndManualState() override {}
    void ReturnToStatesBeforeRun() override {}
    bool IsGovernorOn() override { return false; }
    int CoreTemperature(int) override { return 40; }

private:
    void Tick(int c)
    {
        if (!underWay || m_ticked[c]) {
            m_request[c] = m_asked;
            m_written[c] = true;
        }
        m_ticked[c] = true;
        ++m_ticks[c];
        const int package = std::max(m_request[0], m_request[1]);
        m_reading[c] = takes ? package : package + 1;
        m_readAfterBothWrote[c] = m_written[0] && m_written[1];
    }

    std::string m_schedule;
    size_t m_next = 0;
    int m_asked = 0;
    int m_request[2];
    int m_reading[2];
    uint64_t m_ticks[2];
    bool m_ticked[2] = {false, false};
    bool m_written[2] = {false, false};
    bool m_readAfterBothWrote[2] = {false, false};
};

struct HeldStateCase {
    const char* name;
    const char* schedule;
    bool takes;
    bool underWay;
    WaitOutcome expected;
};

// "aaabbb": a host so busy that one core's worker ticks three times before the other's ticks at all, and
// then the other's three times in a row: the first core's readings all date from before the second had
// written the state, whichever state the package then runs. Ticks under way at the request had written
// the old state: each worker writes the new one only at its second tick.
const HeldStateCase kHeldStateCases[] = {
    {"Alternating", "", true, false, WaitOutcome::Passed},
    {"OneWorkerFarAhead", "aaabbb", true, false, WaitOutcome::Passed},
    {"OneWorkerFarAheadThenStalled", "aaabbb------", true, false, WaitOutcome::Passed},
    {"SecondWorkerFarAhead", "--bbbbaaa", true, false, WaitOutcome::Passed},
    {"TicksUnderWayAtTheRequest", "abab", true, true, WaitOutcome::Passed},
    {"TicksUnderWayOneWorkerFarAhead", "aaabbb", true, true, WaitOutcome::Passed},
    {"NeverTakenAlternating", "", false, false, WaitOutcome::Failed},
    {"NeverTakenOneWorkerFarAhead", "aaabbb", false, false, WaitOutcome::Failed},
    {"NeverTakenTicksUnderWay", "abba", false, true, WaitOutcome::Failed},
};

void PrintTo(const HeldStateCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldStateOfAPackage : public testing::TestWithParam<HeldStateCase> {};

}  // namespace

// The held-state check over a package whose cores run the highest request of both: the verdict that the
// state was not taken comes only once every core's reading was taken after every core had written it, so
// a core that ticked far ahead of the other never turns a state that was taken into one refused.
TEST_P(HeldStateOfAPackage, RefusesOnlyOnReadingsTakenAfterEveryCoreWroteTheState)
{
    const HeldStateCase& c = GetParam();
    PackageOfTwo package(0x20, c.schedule);
    package.takes = c.takes;
    package.underWay = c.underWay;
    package.SetManualState(0x1F, 8);
    const WaitOutcome outcome = AwaitHeldState(package, [&](uint32_t ms) { return package.Pause(ms); }, 0x1F, 8);
    EXPECT_EQ(c.expected, outcome);
    if (outcome == WaitOutcome::Failed) {
        EXPECT_TRUE(package.ReadingsAfterBothWrote()) << "refused on a reading from before a core's write";
    }
}

INSTANTIATE_TEST_SUITE_P(Search, HeldStateOfAPackage, testing::ValuesIn(kHeldStateCases),
                         [](const testing::TestParamInfo<HeldStateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(VoltageSearch, ATestRunningItsFullTimePassesOnlyAfterTheWholeTime)
{
    VoltageSearchWorld w(1, 4);
    w.entries = {MakeEntry(0, 0)};
    w.script[1] = Stress::RunsToTime;
    w.settings.minutesPerVoltage = 2;
    w.Run();
    // Cool-down 30 s and settle 2 s, then the 120 s test in 3 s slices: the pass is taken after more
    // than 120 s, at the first look past it, and stands after the 200 ms wait for a late fail.
    EXPECT_EQ(32000u + 123000u + 200u, w.now);
    EXPECT_EQ(0, w.entries[0].stableVidIndex);
    EXPECT_EQ(2, w.lastMinutes);
    EXPECT_EQ(2, w.lastWorkers) << "one stress worker per core";
}

// A launch whose workers begin late (a busy machine) has tested nothing until then: its whole time counts
// from when the last worker began, not from the request.
TEST(VoltageSearch, StressTestWhoseWorkersBeginLateRunsItsWholeTimeAfterThey)
{
    VoltageSearchWorld w(1, 4);
    w.entries = {MakeEntry(0, 0)};
    w.script[1] = Stress::RunsToTime;
    w.settings.minutesPerVoltage = 2;
    w.lateBeginMs = 150000;
    w.Run();
    EXPECT_EQ(32000u + 150000u + 123000u + 200u, w.now);
    EXPECT_EQ(0, w.entries[0].stableVidIndex);
}

TEST(VoltageSearch, TheTimeScaleShortensCoolDownSettleAndTest)
{
    VoltageSearchWorld w(1, 4);
    w.entries = {MakeEntry(0, 0)};
    w.script[1] = Stress::RunsToTime;
    w.settings.minutesPerVoltage = 1;
    w.scale = 600;
    w.Run();
    ASSERT_GE(w.pauseLengths.size(), 2u);
    EXPECT_EQ(50u, w.pauseLengths[0]);  // 30 s
    EXPECT_EQ(3u, w.pauseLengths[1]);   // 2 s
    EXPECT_EQ(0, w.entries[0].stableVidIndex);
    EXPECT_EQ(1, w.lastMinutes) << "the stress test itself is asked for the unscaled length";
    EXPECT_LE(w.now, 50u + 3u + 100u + 5u + 1u);
}

TEST(VoltageSearch, ScaledDurations)
{
    EXPECT_EQ(30000u, ScaledMs(30000, 1));
    EXPECT_EQ(30000u, ScaledMs(30000, 0)) << "0 counts as 1";
    EXPECT_EQ(50u, ScaledMs(30000, 600));
    EXPECT_EQ(1u, ScaledMs(200, 1000)) << "a wait never shrinks to nothing";
    EXPECT_EQ(0u, ScaledMs(0, 7));
}

// ---- Stops and errors -----------------------------------------------------------------------------

TEST(VoltageSearch, CancelDuringTheCoolDownEndsTheRunWithoutATest)
{
    for (int pause : {1, 2}) {  // the cool-down, the settle
        VoltageSearchWorld w(2, 10);
        w.entries = {MakeEntry(0, 5), MakeEntry(1, 5)};
        w.cancelAtPause = pause;
        EXPECT_EQ(RunEnd::Stopped, w.Run());
        EXPECT_EQ(0, w.stressStarts);
        EXPECT_EQ(FormatLogPlain(kLogTerminated), w.lines.back());
        EXPECT_TRUE(w.entries[0].done);
        EXPECT_FALSE(w.entries[1].done);
        EXPECT_EQ(-1, w.entries[0].stableVidIndex);
        EXPECT_EQ(0, w.CountNotes(kUiFinished));
        EXPECT_EQ(1u, w.records.size());
    }
}

TEST(VoltageSearch, StopAskedForBetweenTestsEndsBeforeTheNextOne)
{
    VoltageSearchWorld w(1, 10);
    w.entries = {MakeEntry(0, 5)};
    w.onNotify = [&](const Notification& n) {
        if (n.code == kUiStableFound)
            w.stopRequested = true;
    };
    EXPECT_EQ(RunEnd::Stopped, w.Run());
    EXPECT_EQ((std::vector<TestRecord>{{0, 5}}), w.tests);
    EXPECT_EQ(5, w.entries[0].stableVidIndex);
    EXPECT_TRUE(w.entries[0].done);
    EXPECT_EQ(FormatLogPlain(kLogTerminated), w.lines.back());
    EXPECT_EQ(0, w.CountNotes(kUiFinished));
}

TEST(VoltageSearch, FailedWaitAbandonsTheRun)
{
    VoltageSearchWorld w(2, 10);
    w.entries = {MakeEntry(0, 5), MakeEntry(1, 5)};
    w.waitErrorAtTest = 2;
    EXPECT_EQ(RunEnd::Error, w.Run());
    EXPECT_EQ((std::vector<TestRecord>{{0, 5}, {0, 4}}), w.tests);
    EXPECT_EQ(FormatLogFid(kLogUnknownError, 6.0f, 1000), w.lines.back());
    EXPECT_TRUE(w.entries[0].done);
    EXPECT_EQ(5, w.entries[0].stableVidIndex) << "the test that could not be judged is not a pass";
    EXPECT_FALSE(w.entries[1].done);
    EXPECT_EQ(0, w.CountNotes(kUiFinished));
    EXPECT_EQ(w.stressStarts, w.stressStops);
}

// ---- Log, notifications, records, progress ----------------------------------------------------------

TEST(VoltageSearch, OneTestRunWritesTheLogAndNotificationsInOrder)
{
    VoltageSearchWorld w(1, 4);
    w.entries = {MakeEntry(0, 0)};
    w.settings.logPath = L"C:\\Docs\\cpu_stress_test_log.txt";
    w.coreTemperature = 61;
    w.Run();

    const float v = w.tables.vids[0].volts;
    const std::vector<std::wstring> expected = {
        LogSeparatorText(),
        FormatLogPlain(kLogSessionStarted),
        L"Log file name: C:\\Docs\\cpu_stress_test_log.txt",
        LogSeparatorText(),
        FormatLogPlain(kLogDisabling),
        FormatLogFidVolts(kLogStartingFid, 6.0f, 1000, v),
        FormatLogCooldown(30),
        FormatLogFidVolts(kLogSettingCpu, 6.0f, 1000, v),
        FormatLogFidVolts(kLogStressBegin, 6.0f, 1000, v),
        FormatLogFidVolts(kLogPassed, 6.0f, 1000, v),
        FormatLogMaxTemperature(61.0f),
        FormatLogFidVolts(kLogComplete, 6.0f, 1000, v),
    };
    EXPECT_EQ(expected, w.lines);

    ASSERT_EQ(6u, w.notes.size());
    EXPECT_EQ(kUiCooldown, w.notes[0].code);
    EXPECT_EQ(30, w.notes[0].a);
    EXPECT_EQ(kUiTestBegins, w.notes[1].code);
    EXPECT_EQ(0, w.notes[1].a);
    EXPECT_EQ(1, w.notes[1].b);
    EXPECT_FLOAT_EQ(v, w.notes[1].x);
    EXPECT_EQ(kUiStableFound, w.notes[2].code);
    EXPECT_FLOAT_EQ(v, w.notes[2].x);
    EXPECT_EQ(kUiProgress, w.notes[3].code);
    EXPECT_EQ(1, w.notes[3].a);
    EXPECT_EQ(kUiEntryDone, w.notes[4].code);
    EXPECT_EQ(kUiFinished, w.notes[5].code);
    EXPECT_FLOAT_EQ(61.0f, w.entries[0].firstMaxTemperature);
    EXPECT_FLOAT_EQ(61.0f, w.entries[0].bestMaxTemperature);
}

TEST(VoltageSearch, ResumeRecordsCarryTheLastTestedIndexAndTheEarlierTestNumber)
{
    VoltageSearchWorld w(2, 10);
    w.entries = {MakeEntry(0, 5), MakeEntry(1, 3)};
    w.lowestPass = {4, 2};
    w.Run();
    // Tests: (0,5) (0,4) (0,3)fail (1,3) (1,2) (1,1)fail.
    ASSERT_EQ(6u, w.records.size());
    const int expected[6][3] = {{0, 5, 0}, {0, 5, 0}, {0, 4, 1}, {1, 3, 2}, {1, 3, 3}, {1, 2, 4}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i][0], w.records[i].entry) << i;
        EXPECT_EQ(expected[i][1], w.records[i].vidIndex) << i;
        EXPECT_EQ(expected[i][2], w.records[i].testNumber) << i;
    }
    // The record holds the entries as they stood before that test.
    EXPECT_EQ(-1, w.records[0].entries[0].stableVidIndex);
    EXPECT_EQ(4, w.records[2].entries[0].stableVidIndex);
    EXPECT_TRUE(w.records[3].entries[0].done);
}

TEST(VoltageSearch, ProgressRangeGrowsWithEveryRetry)
{
    VoltageSearchWorld w(2, 10);
    w.entries = {MakeEntry(0, 3), MakeEntry(1, 2)};
    w.lowestPass = {5, 0};
    w.Run();
    EXPECT_EQ(3 + 2 + 2, w.totalTests.load());
}

// ---- States the processor does not run ----------------------------------------------------------------

// Each state's factory VID sits at its entry's start index. A state the processor never takes is tested
// once, at its factory VID, and ends there: done, no stable voltage, the factory VID kept, the reason
// logged, and the plan shortened by the tests it had counted beyond that one. A state the processor
// refuses only below its factory VID is searched as any other.
TEST(VoltageSearch, AStateTheProcessorDoesNotTakeAtItsFactoryVidEndsAfterOneTest)
{
    struct Case {
        const char* name;
        std::vector<VoltageTestEntry> entries;
        std::vector<bool> runs;        // by state
        std::vector<int> lowestPass;   // by state
        int notHeldTest;               // a test (1-based) the processor refuses on its own (-1: none)
        std::vector<TestRecord> tests;
        std::vector<int> stable;
        std::vector<int> notTestable;  // state indices logged as not testable
        int planned;                   // the plan at the end of the run
        int stressTests;               // tests whose state was held
    };
    const Case cases[] = {
        {"FirstOfTwo", {MakeEntry(0, 6), MakeEntry(1, 3)}, {false, true, true}, {0, 2, 0}, -1,
         {{0, 6}, {1, 3}, {1, 2}, {1, 1}}, {-1, 2}, {0}, 1 + 3, 3},
        {"EveryState", {MakeEntry(0, 4), MakeEntry(1, 9), MakeEntry(2, 0)}, {false, false, false}, {0, 0, 0}, -1,
         {{0, 4}, {1, 9}, {2, 0}}, {-1, -1, -1}, {0, 1, 2}, 1 + 1 + 0, 0},
        {"AtTheTableTop", {MakeEntry(0, 9)}, {false, true, true}, {0, 0, 0}, -1, {{0, 9}}, {-1}, {0}, 1, 0},
        {"RefusedOnlyBelowTheFactoryVid", {MakeEntry(0, 5)}, {true, true, true}, {0, 0, 0}, 2,
         {{0, 5}, {0, 4}}, {5}, {}, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoltageSearchWorld w(3, 10);
        w.entries = c.entries;
        w.runs = c.runs;
        w.lowestPass = c.lowestPass;
        for (const VoltageTestEntry& e : c.entries)
            w.tables.states[static_cast<size_t>(e.stateIndex)].vid =
                w.tables.vids[static_cast<size_t>(e.startVidIndex)].vid;
        if (c.notHeldTest > 0)
            w.script[c.notHeldTest] = Stress::NotHeld;

        EXPECT_EQ(RunEnd::Finished, w.Run());
        EXPECT_EQ(c.tests, w.tests);
        EXPECT_EQ(c.stable, StableOf(w.entries));
        EXPECT_EQ(StartOf(c.entries), StartOf(w.entries)) << "the factory VID stays";
        EXPECT_TRUE(AllDone(w.entries));
        for (size_t s = 0; s < 3; ++s) {
            const bool logged =
                w.Logged(FormatLogState(kLogNotTestable, static_cast<int>(s), w.tables.states[s].mhz));
            const bool expected = std::find(c.notTestable.begin(), c.notTestable.end(), static_cast<int>(s)) !=
                                  c.notTestable.end();
            EXPECT_EQ(expected, logged) << "state " << s;
        }
        EXPECT_EQ(c.planned, w.totalTests.load());
        EXPECT_EQ(static_cast<int>(c.entries.size()), w.CountNotes(kUiEntryDone));
        EXPECT_EQ(w.stressStarts, w.stressStops);
        EXPECT_EQ(c.stressTests, w.stressStarts) << "no stress test runs on a state that is not held";
        EXPECT_FALSE(w.guardRunning);
    }
}

// ---- Re-entry after a crash -------------------------------------------------------------------------

// What the configuration store restores into a new process's session from a record: the entries' stored
// fields (floors are not part of the record) and the record's position.
void ResumeFrom(VoltageSearchWorld& w, const SavedRecord& r)
{
    w.entries = r.entries;
    for (VoltageTestEntry& e : w.entries)
        e.floorVidIndex = -1;
    w.settings.resume = true;
    w.settings.resumeEntry = r.entry;
    w.settings.resumeVidIndex = r.vidIndex;
    w.settings.resumeTestNumber = r.testNumber;
}

TEST(VoltageSearch, CrashAtAnEntrysFirstVoltageRetriesItOneStepHigher)
{
    VoltageSearchWorld w(3, 10);
    w.entries = {MakeEntry(0, 2), MakeEntry(1, 4), MakeEntry(2, 6)};
    ResumeFrom(w, SavedRecord{1, 4, 3, {MakeEntry(0, 2, -1, 1, true), MakeEntry(1, 4), MakeEntry(2, 6)}});
    w.lowestPass = {0, 3, 5};
    EXPECT_EQ(RunEnd::Finished, w.Run());

    EXPECT_EQ(FormatLogPlain(kLogResuming), w.lines[1]);
    EXPECT_EQ(FormatLogPlain(kLogDisabling), w.lines[3]);
    // Entry 1 again from index 5 as a retry: its pass ends it at once.
    EXPECT_EQ((std::vector<TestRecord>{{1, 5}, {2, 6}, {2, 5}, {2, 4}}), w.tests);
    EXPECT_EQ((std::vector<int>{1, 5, 5}), StableOf(w.entries));
    // The entries up to the crashed one are announced first, then the counter.
    ASSERT_GE(w.notes.size(), 3u);
    EXPECT_EQ(kUiStableFound, w.notes[0].code);
    EXPECT_EQ(kUiEntryDone, w.notes[1].code);
    EXPECT_EQ(kUiProgress, w.notes[2].code);
    EXPECT_EQ(3, w.notes[2].a);
    EXPECT_EQ(5, w.records[0].vidIndex) << "a resumed retry stores the index it is about to test";
}

TEST(VoltageSearch, CrashBelowAStableVoltageClosesTheEntryAndFloorsTheRest)
{
    VoltageSearchWorld w(3, 10);
    ResumeFrom(w, SavedRecord{1, 6, 5, {MakeEntry(0, 2, -1, 1, true), MakeEntry(1, 8, -1, 6), MakeEntry(2, 9)}});
    w.lowestPass = {0, 3, 2};
    EXPECT_EQ(RunEnd::Finished, w.Run());

    EXPECT_TRUE(w.Logged(FormatLogState(kLogContinuing, 2, 1334)));
    EXPECT_EQ(6, w.entries[1].stableVidIndex);
    EXPECT_TRUE(w.entries[1].done);
    EXPECT_EQ(6, w.entries[2].floorVidIndex);
    EXPECT_EQ((std::vector<TestRecord>{{2, 9}, {2, 8}, {2, 7}, {2, 6}}), w.tests) << "nothing below the floor";
    EXPECT_EQ(6, w.entries[2].stableVidIndex);
    ASSERT_GE(w.notes.size(), 5u);
    EXPECT_EQ(kUiProgress, w.notes[4].code);
    EXPECT_EQ(5 + 6 - 2, w.notes[4].a) << "the counter moves on by the stored index less two";
}

TEST(VoltageSearch, CrashAtTheTableTopAfterResumeGivesUpOnTheEntry)
{
    VoltageSearchWorld w(2, 10);
    ResumeFrom(w, SavedRecord{0, 9, 2, {MakeEntry(0, 9), MakeEntry(1, 1)}});
    w.tables.states[0].vid = w.tables.vids[7].vid;  // the factory VID sits at index 7
    w.lowestPass = {0, 0};
    EXPECT_EQ(RunEnd::Finished, w.Run());
    EXPECT_TRUE(w.Logged(FormatLogState(kLogFatal, 0, 1000)));
    EXPECT_TRUE(w.entries[0].done);
    EXPECT_EQ(-1, w.entries[0].stableVidIndex);
    EXPECT_EQ(7, w.entries[0].startVidIndex) << "back at the factory VID's index";
    EXPECT_EQ((std::vector<TestRecord>{{1, 1}, {1, 0}}), w.tests);
}

// A run that crashes the machine and is resumed in a new process finds what an uninterrupted run finds,
// as long as no floor from the crash binds.
TEST(VoltageSearch, CrashedAndResumedRunFindsWhatAnUninterruptedRunFinds)
{
    struct Case {
        std::vector<VoltageTestEntry> entries;
        std::vector<int> lowestPass;
        std::vector<int> crashAt;
    };
    const Case cases[] = {
        {{MakeEntry(0, 2), MakeEntry(1, 6), MakeEntry(2, 8)}, {5, 3, 2}, {2, -1, -1}},  // at the first entry
        {{MakeEntry(0, 6), MakeEntry(1, 1), MakeEntry(2, 8)}, {2, 5, 2}, {-1, 1, -1}},  // at a later entry
        {{MakeEntry(0, 6), MakeEntry(1, 1), MakeEntry(2, 8)}, {2, 5, 2}, {-1, 2, -1}},  // twice in a row
    };
    for (const Case& c : cases) {
        VoltageSearchWorld straight(3, 10);
        straight.entries = c.entries;
        straight.lowestPass = c.lowestPass;
        ASSERT_EQ(RunEnd::Finished, straight.Run());

        std::vector<SavedRecord> lastRecords;
        VoltageSearchWorld first(3, 10);
        first.entries = c.entries;
        first.lowestPass = c.lowestPass;
        first.crashAt = c.crashAt;
        EXPECT_THROW(first.Run(), MachineCrash);
        SavedRecord record = first.records.back();
        int crashes = 1;
        for (;;) {
            VoltageSearchWorld next(3, 10);
            ResumeFrom(next, record);
            next.lowestPass = c.lowestPass;
            next.crashAt = c.crashAt;
            try {
                EXPECT_EQ(RunEnd::Finished, next.Run());
            } catch (const MachineCrash&) {
                ASSERT_LT(++crashes, 4) << "a resumed run must move away from the voltage that crashed";
                record = next.records.back();
                continue;
            }
            EXPECT_EQ(StableOf(straight.entries), StableOf(next.entries));
            EXPECT_TRUE(AllDone(next.entries));
            break;
        }
    }
}

// A crash after a state was found not testable: the record carries that entry as done without a stable
// voltage, and the resumed run neither tests it again nor loses it.
TEST(VoltageSearch, AResumedRunKeepsAStateFoundNotTestable)
{
    VoltageSearchWorld first(3, 10);
    first.entries = {MakeEntry(0, 6), MakeEntry(1, 5), MakeEntry(2, 4)};
    for (size_t s = 0; s < 3; ++s)
        first.tables.states[s].vid = first.tables.vids[static_cast<size_t>(first.entries[s].startVidIndex)].vid;
    first.runs = {false, true, true};
    first.lowestPass = {0, 3, 1};
    first.crashAt = {-1, 3, -1};
    EXPECT_THROW(first.Run(), MachineCrash);
    const SavedRecord record = first.records.back();
    ASSERT_EQ(1, record.entry);
    EXPECT_TRUE(record.entries[0].done);
    EXPECT_EQ(-1, record.entries[0].stableVidIndex);

    VoltageSearchWorld next(3, 10);
    next.tables = first.tables;
    ResumeFrom(next, record);
    next.runs = first.runs;
    next.lowestPass = first.lowestPass;
    next.crashAt = first.crashAt;
    EXPECT_EQ(RunEnd::Finished, next.Run());
    EXPECT_EQ((std::vector<int>{-1, 4, 4}), StableOf(next.entries)) << "entry 2 floored at entry 1's voltage";
    EXPECT_EQ((std::vector<int>{6, 5, 4}), StartOf(next.entries));
    EXPECT_TRUE(AllDone(next.entries));
    for (const TestRecord& t : next.tests)
        EXPECT_NE(0, t.entry) << "the state found not testable is not tested again";
}

// ---- The stress gate and restoring management --------------------------------------------------------

TEST(VoltageSearch, GateRunsTheGuardOnlyWhileATestRuns)
{
    VoltageSearchWorld w(1, 4);
    w.entries = {MakeEntry(0, 0)};
    EXPECT_TRUE(w.gate.Start(2, 3));
    EXPECT_TRUE(w.guardRunning);
    EXPECT_TRUE(w.gate.Running());
    w.gate.StopIfRunning();
    EXPECT_FALSE(w.gate.Running());
    EXPECT_FALSE(w.guardRunning);
    EXPECT_EQ(1, w.stressStops);
    w.gate.StopIfRunning();
    EXPECT_EQ(1, w.stressStops) << "nothing to stop a second time";

    // With the governor on (management restored), a stop leaves the guard running.
    EXPECT_TRUE(w.gate.Start(2, 3));
    w.governorOn = true;
    w.gate.StopIfRunning();
    EXPECT_TRUE(w.guardRunning);
}

TEST(VoltageSearch, ManagementIsRestoredAsItWasBeforeTheRun)
{
    VoltageSearchWorld on(1, 4);
    RestoreManagement(on, on, true);
    EXPECT_EQ((std::vector<std::string>{"table states", "enforce", "start guard", "start governor"}), on.management)
        << "the cores leave the voltage last tested before the governor runs again";
    EXPECT_TRUE(on.governorOn);
    EXPECT_TRUE(on.guardRunning);

    VoltageSearchWorld off(1, 4);
    off.manual = true;
    off.guardRunning = true;
    RestoreManagement(off, off, false);
    EXPECT_EQ((std::vector<std::string>{"table states", "stop guard", "end manual"}), off.management);
    EXPECT_FALSE(off.manual);
    EXPECT_FALSE(off.governorOn);
    EXPECT_FALSE(off.guardRunning);
}

TEST(VoltageSearch, RunStopsTheGovernorFirst)
{
    VoltageSearchWorld w(1, 4);
    w.governorOn = true;
    w.entries = {MakeEntry(0, 0)};
    w.Run();
    ASSERT_FALSE(w.management.empty());
    EXPECT_EQ("stop governor", w.management.front());
}

}  // namespace
