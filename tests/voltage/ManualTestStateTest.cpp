// The manual test's course and verdict over sequences of what the user and the stress test do.
#include <gtest/gtest.h>

#include <string>

#include "app/voltage/ManualTestState.h"

namespace {

// B begin, P pass report, F fail report (code 1), T code 3, O another code, S a stop request that must be
// carried out, s one that needs nothing (already stopping or idle), E the stop has ended, U a start refused
// because the cores do not run the state under test.
struct Course {
    const char* events;
    int passed;
    const char* why;
};

void Play(CManualTestState& state, const std::string& events)
{
    for (char c : events) {
        switch (c) {
        case 'B': ASSERT_TRUE(state.Begin()) << events; break;
        case 'b': ASSERT_FALSE(state.Begin()) << events; break;
        case 'P': state.Report(0); break;
        case 'F': state.Report(1); break;
        case 'T': state.Report(3); break;
        case 'O': state.Report(2); break;
        case 'S': ASSERT_TRUE(state.RequestStop()) << events; break;
        case 's': ASSERT_FALSE(state.RequestStop()) << events; break;
        case 'E': state.EndStop(); break;
        case 'U': state.Untestable(); break;
        default: FAIL() << "event " << c;
        }
    }
}

}  // namespace

TEST(ManualTestState, VerdictAfterACourse)
{
    const Course courses[] = {
        {"", 0, "no test: an untested voltage never counts as passed"},
        {"BSE", 0, "stopped before any report"},
        {"BPSE", 1, "a completed pass"},
        {"BP", 0, "a pass is final only once the test has stopped"},
        {"BFSE", 0, "a failure"},
        {"BTSE", 0, "code 3 is a failure"},
        {"BOSE", 0, "other codes are no result"},
        {"BFPPSE", 0, "passes of other workers after a failure change nothing"},
        {"BPSFE", 0, "a failure that arrives while the pass stops the test still counts"},
        {"BPSEBSE", 1, "a later test stopped by the user keeps the earlier pass"},
        {"BFSEBSE", 0, "and the earlier failure"},
        {"BFSEBPSE", 1, "a new test that passes counts"},
        {"BPSEBFSE", 0, "a new test that fails counts"},
        {"BPSEF", 1, "a report after the stop has ended belongs to no test"},
        {"BSssE", 0, "a stop while stopping needs nothing more"},
        {"sEBPSE", 1, "stop and end outside a test change nothing"},
        {"BSbEBPSE", 1, "no new test while one is stopping"},
        {"BPSEBSEU", 0, "a start at a state the cores do not run undoes an earlier pass"},
        {"BPSEUBSE", 0, "and a later test stopped before any report does not bring it back"},
        {"UBPSE", 1, "a test that passes afterwards counts"},
        {"BPUSE", 1, "it is refused before a test begins: during one it changes nothing"},
    };
    for (const Course& c : courses) {
        CManualTestState state;
        Play(state, c.events);
        EXPECT_EQ(c.passed, state.Passed()) << c.events << ": " << c.why;
    }
}

TEST(ManualTestState, PhasesAndTheVerdictOfTheRunningTest)
{
    CManualTestState state;
    EXPECT_FALSE(state.Busy());
    ASSERT_TRUE(state.Begin());
    EXPECT_EQ(ManualTestPhase::Running, state.Phase());
    EXPECT_EQ(ManualTestVerdict::Passed, state.Report(0));
    EXPECT_EQ(ManualTestVerdict::Failed, state.Report(1));
    EXPECT_EQ(ManualTestVerdict::Failed, state.Report(0)) << "a failure sticks for the test";
    ASSERT_TRUE(state.RequestStop());
    EXPECT_EQ(ManualTestPhase::Stopping, state.Phase());
    EXPECT_TRUE(state.Busy());
    state.EndStop();
    EXPECT_EQ(ManualTestPhase::Idle, state.Phase());
    ASSERT_TRUE(state.Begin());
    EXPECT_EQ(ManualTestVerdict::None, state.Verdict()) << "a new test forgets the reports of the last";
}
