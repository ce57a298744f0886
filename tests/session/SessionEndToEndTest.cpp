// Whole voltage optimization runs on the virtual laptop, without windows: the thresholds found on each
// kind of processor, retries, a crash of the machine and the resumed run in a new process, a cancel during
// the cool-down and during a test, a run whose tests all fail, the log, and the processor's state after
// every end of a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

#include "engine/config/ConfigStore.h"
#include "engine/config/Registry.h"
#include "platform/wait/SentMessageWait.h"
#include "engine/session/VoltageLogTexts.h"
#include "engine/stress/StressLaunch.h"
#include "platform/stress/StressWords.h"
#include "platform/virtual/StabilityModel.h"
#include "platform/virtual/VirtualLaptop.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/PollUntil.h"
#include "tests/config/TestKey.h"
#include "tests/session/SessionOnLaptop.h"

namespace {

// Model seconds per real second: a minute per voltage takes 50 ms, the cool-down 25 ms.
constexpr uint32_t kScale = 1200;
// A bound that only stops a hang: a whole run took 133 s beside four busy loops per core and a whole test run.
constexpr DWORD kRunBoundMs = 900000;

// Every line of the file: "[Mon/DD/YYYY HH:MM:SS] - text" ended by CR LF.
void ExpectLogLines(const std::string& bytes, size_t atLeast)
{
    static const std::regex line(R"(\[[A-Z][a-z]{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}\] - [^\r\n]*)");
    size_t count = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find("\r\n", pos);
        ASSERT_NE(std::string::npos, end) << "every line ends with CR LF";
        const std::string text = bytes.substr(pos, end - pos);
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        ++count;
        pos = end + 2;
    }
    EXPECT_GE(count, atLeast);
}

size_t CountOf(const std::string& haystack, const std::string& needle)
{
    size_t n = 0;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1))
        ++n;
    return n;
}

}  // namespace

// The whole search on each kind of processor: package control with whole ratios, Super LFM with half
// ratios and IDA, and four cores governed one by one (also with IDA).
class WholeRun : public testing::TestWithParam<const char*> {};

TEST_P(WholeRun, FindsEveryHiddenThresholdAfterTheExpectedTestsAndLeavesTheTableStates)
{
    TestKey key;
    TempFolder folder;
    SessionJournal journal;
    SessionOnLaptop s(GetParam(), kScale, key.Path(), folder.Path());
    ASSERT_EQ(StartKind::FirstRun, (s.store.OpenSession(), s.store.LastStart()));
    s.OnlyStatesTheProcessorRuns();
    CVoltageTestSession& session = *s.session;
    ASSERT_FALSE(session.m_entries.empty());

    std::vector<EntryExpectation> expected;
    for (const VoltageTestEntry& e : session.m_entries) {
        expected.push_back(s.Expect(e));
        ASSERT_GE(expected.back().thresholdIndex, 0);
        ASSERT_LT(expected.back().thresholdIndex, static_cast<int>(s.engine->VidTable().size()));
    }

    const std::vector<uint32_t> before = s.CoreFids();
    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.finished, kRunBoundMs));
    ASSERT_TRUE(RecordExists(key.Path())) << "the record of the last test stays until Stop";
    EXPECT_TRUE(session.Stop(nullptr));

    for (size_t i = 0; i < session.m_entries.size(); ++i) {
        const VoltageTestEntry& e = session.m_entries[i];
        EXPECT_TRUE(e.done) << i;
        EXPECT_EQ(expected[i].stable, e.stableVidIndex) << "entry " << i << " state " << e.stateIndex;
        ASSERT_LT(i, journal.testsPerEntry.size());
        EXPECT_EQ(expected[i].tests, journal.testsPerEntry[i]) << "entry " << i;
    }
    EXPECT_EQ(1, journal.codes[kUiFinished]);

    // Management was off before the run: nothing holds the processor now, the guard is stopped, and every
    // core runs the table's state it ran before, not the last voltage tested.
    EXPECT_EQ(0, s.engine->IsGovernorOn());
    EXPECT_FALSE(s.engine->ManualMode());
    EXPECT_FALSE(s.guard.IsRunning());
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_FALSE(RecordExists(key.Path()));
    s.ExpectTableStates(&before);

    const std::string file = ReadFileText(folder.File(kVoltageLogFileName));
    ExpectLogLines(file, 8);
    EXPECT_EQ(1u, CountOf(file, "] - Voltage Test Session Started\r\n"));
    EXPECT_EQ(session.m_entries.size(), CountOf(file, "is complete, lowest stable VID is: "));
    EXPECT_EQ(0u, CountOf(file, "unable to find stable voltage"));
    EXPECT_EQ(session.CopyLogText().size(), journal.lastText.size()) << "code 0 carries the whole text";
}

INSTANTIATE_TEST_SUITE_P(SessionEndToEnd, WholeRun,
                         testing::Values("core2duo-mobile", "penryn-slfm", "nehalem-percore"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// The whole table of a processor that runs only some of its states: each state it does not run is tested
// once, at its factory VID, and ends there as not testable with that VID kept; the plan loses the tests it
// had counted for it; the states it runs are searched as in a run without the others.
TEST(SessionEndToEnd, StatesTheProcessorDoesNotRunEndAfterOneTest)
{
    TestKey key;
    TempFolder folder;
    SessionJournal journal;
    SessionOnLaptop s("nehalem-percore", kScale, key.Path(), folder.Path());
    ASSERT_EQ(StartKind::FirstRun, (s.store.OpenSession(), s.store.LastStart()));
    CVoltageTestSession& session = *s.session;
    const std::vector<VoltageTestEntry> initial = session.m_entries;

    std::vector<EntryExpectation> expected;
    size_t notRun = 0;
    int planned = session.m_totalTests.load();
    for (const VoltageTestEntry& e : initial) {
        ASSERT_GE(e.startVidIndex, 0) << "every factory VID is in the table";
        if (s.ProcessorRuns(e.stateIndex)) {
            expected.push_back(s.Expect(e));
        } else {
            expected.push_back(EntryExpectation{-1, 1, -1});
            ++notRun;
            planned -= std::max(0, e.startVidIndex - 1);
        }
    }
    ASSERT_GT(notRun, 0u) << "the profile has states its processor does not run";
    ASSERT_LT(notRun, initial.size());

    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.finished, kRunBoundMs));
    EXPECT_TRUE(session.Stop(nullptr));

    for (size_t i = 0; i < session.m_entries.size(); ++i) {
        const VoltageTestEntry& e = session.m_entries[i];
        SCOPED_TRACE(testing::Message() << "entry " << i << " state " << e.stateIndex);
        EXPECT_TRUE(e.done);
        EXPECT_EQ(expected[i].stable, e.stableVidIndex);
        ASSERT_LT(i, journal.testsPerEntry.size());
        EXPECT_EQ(expected[i].tests, journal.testsPerEntry[i]);
        if (expected[i].stable < 0) {
            EXPECT_EQ(initial[i].startVidIndex, e.startVidIndex) << "the factory VID stays";
        }
    }
    EXPECT_EQ(planned, session.m_totalTests.load()) << "the plan without the tests of the states not run";
    EXPECT_EQ(1, journal.codes[kUiFinished]);
    EXPECT_FALSE(s.engine->ManualMode());
    s.ExpectTableStates(nullptr);

    const std::string file = ReadFileText(folder.File(kVoltageLogFileName));
    EXPECT_EQ(notRun, CountOf(file, ") cannot be tested - the CPU does not run it even at its default voltage"));
    EXPECT_EQ(initial.size() - notRun, CountOf(file, "is complete, lowest stable VID is: "));
    EXPECT_EQ(0u, CountOf(file, "unable to find stable voltage"));
    if (HasFailure())
        ADD_FAILURE() << "the run's log:\n" << file;
}

TEST(SessionEndToEnd, StateWhoseFirstTestFailsIsRetriedOneStepHigher)
{
    TestKey key;
    TempFolder folder;
    SessionJournal journal;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    CVoltageTestSession& session = *s.session;
    // The highest state alone, its search starting two steps below its threshold.
    for (VoltageTestEntry& e : session.m_entries)
        e.done = true;
    VoltageTestEntry& top = session.m_entries.back();
    top.done = false;
    const int t = s.ThresholdIndex(top.stateIndex);
    ASSERT_GE(t, 2);
    top.startVidIndex = t - 2;

    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.finished, kRunBoundMs));
    session.Stop(nullptr);
    EXPECT_EQ(t, top.stableVidIndex);
    EXPECT_EQ(t, top.startVidIndex);
    EXPECT_EQ(3, journal.testsPerEntry.back()) << "t-2 and t-1 fail, t passes and ends the entry";
    const std::string file = ReadFileText(folder.File(kVoltageLogFileName));
    EXPECT_EQ(2u, CountOf(file, "Stress test FAILED"));
    EXPECT_EQ(1u, CountOf(file, "Stress test PASSED"));
}

TEST(SessionEndToEnd, CancelDuringTheCoolDownLeavesManagementOnAndNoStressWorker)
{
    TestKey key;
    TempFolder folder;
    SessionJournal journal;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    CVoltageTestSession& session = *s.session;
    // Cool-downs of 0.5 s; management on before the run.
    session.m_cooldownSeconds = 300;
    ASSERT_TRUE(s.guard.Start());
    s.engine->StartGovernor();

    // Every notification is also sent to a window of this thread, which only Stop's wait handles.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    journal.sendTo = window;
    ASSERT_TRUE(s.Start(journal));
    // The worker waits in its first notification until this thread handles the messages sent to it: once
    // that notification has begun (a wait that handles no message), nothing after it can have come.
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(journal.notified, kRunBoundMs));
    {
        std::lock_guard<std::mutex> lock(journal.lock);
        int notifications = 0;
        for (int count : journal.codes)
            notifications += count;
        EXPECT_EQ(1, notifications) << "the worker is in its first notification";
    }
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(journal.cooldown, 0));
    // The second cool-down: one stress test has run and been stopped.
    ASSERT_EQ(WAIT_OBJECT_0, WaitDispatchingSentMessages(journal.cooldown, kRunBoundMs));
    ASSERT_EQ(WAIT_OBJECT_0, WaitDispatchingSentMessages(journal.cooldown, kRunBoundMs));
    EXPECT_TRUE(session.Stop(nullptr));
    EXPECT_EQ(2, journal.codes[kUiCooldown]);
    EXPECT_EQ(1, journal.codes[kUiTestBegins]);

    EXPECT_EQ(1, s.engine->IsGovernorOn());
    EXPECT_FALSE(s.engine->ManualMode());
    EXPECT_TRUE(s.guard.IsRunning());
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_EQ(0, journal.codes[kUiFinished]);
    EXPECT_TRUE(session.m_entries.front().done);
    EXPECT_FALSE(RecordExists(key.Path()));
    EXPECT_NE(std::wstring::npos, session.CopyLogText().find(FormatLogPlain(kLogTerminated)));

    // A second Stop changes nothing.
    s.engine->StopGovernor();
    EXPECT_TRUE(session.Stop(nullptr));
    EXPECT_EQ(0, s.engine->IsGovernorOn()) << "management is restored once per run";
    session.ClearUiCallback();
    DestroyWindow(window);
}

// Management on before the run, the cores idle at the lowest state, which the run tests first: a cancel
// while the stress test of its second voltage runs gives the governor back with every core at the
// table's state, not at the voltage under test (the governor writes only when it changes the ratio).
TEST(SessionEndToEnd, CancelDuringATestLeavesEveryCoreAtItsTableState)
{
    TestKey key;
    TempFolder folder;
    // A model minute takes a second, a test three: the cancel comes while the stress test runs.
    SessionJournal journal;
    SessionOnLaptop s("core2duo-mobile", 60, key.Path(), folder.Path());
    s.store.OpenSession();
    CVoltageTestSession& session = *s.session;
    ASSERT_TRUE(s.guard.Start());
    s.engine->StartGovernor();
    const uint32_t lowest = static_cast<uint32_t>(s.engine->PState(0).fid);
    ASSERT_TRUE(PollUntil([&] {
        for (uint32_t fid : s.CoreFids())
            if (fid != lowest)
                return false;
        return true;
    }));
    ASSERT_GE(session.m_entries.front().startVidIndex, 1) << "the first state has a second voltage to test";

    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.testBegins, kRunBoundMs));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.testBegins, kRunBoundMs));
    EXPECT_TRUE(session.Stop(nullptr));
    EXPECT_EQ(2, journal.codes[kUiTestBegins]);
    EXPECT_EQ(0, journal.codes[kUiFinished]);
    EXPECT_EQ(1, s.engine->IsGovernorOn());
    s.ExpectTableStates(nullptr);
}

namespace {

// A stress test that finds an error at once, whatever the voltage.
int FailingTorture(int, uint32_t, int, uint32_t, int, int, StressResultCallback callback, void* context)
{
    callback(context, kStressReportFailed);
    return kTortureHardwareError;
}

}  // namespace

// Every test of the one state left fails, up to the top of the VID table: the state is given up and the
// run ends with the processor back at the table's state it ran before (management was off).
TEST(SessionEndToEnd, RunWhoseTestsAllFailLeavesEveryCoreAtItsTableState)
{
    TestKey key;
    TempFolder folder;
    SessionJournal journal;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    CVoltageTestSession& session = *s.session;
    for (VoltageTestEntry& e : session.m_entries)
        e.done = true;
    VoltageTestEntry& first = session.m_entries.front();
    first.done = false;
    StressLaunchSeams seams{};
    seams.torture = FailingTorture;
    SetStressLaunchSeams(seams);

    const std::vector<uint32_t> before = s.CoreFids();
    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.finished, kRunBoundMs));
    EXPECT_TRUE(session.Stop(nullptr));
    EXPECT_EQ(-1, first.stableVidIndex);
    EXPECT_NE(std::wstring::npos, session.CopyLogText().find(L"unable to find stable voltage"));
    EXPECT_FALSE(s.engine->ManualMode());
    s.ExpectTableStates(&before);
}

// ---- A crash of the machine and the resumed run ---------------------------------------------------------

namespace {

const wchar_t* kChildVariable = L"TARNWICK_SESSION_CHILD";
const wchar_t* kKeyVariable = L"TARNWICK_SESSION_KEY";
const wchar_t* kFolderVariable = L"TARNWICK_SESSION_FOLDER";

std::wstring Env(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// The entry whose search the crash child starts far below its threshold: one whose threshold lies far
// enough above the bottom of the VID table, with an entry after it when there is such a choice.
size_t CrashEntry(const std::vector<EntryExpectation>& expected)
{
    std::vector<size_t> eligible;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].thresholdIndex >= kCrashVidDistance)
            eligible.push_back(i);
    if (eligible.empty())
        return 0;
    return eligible.size() >= 2 ? eligible[eligible.size() - 2] : eligible.back();
}

class ResumeAnswer : public IConfigPrompts {
public:
    void ShowMessage(const ConfigMessage& m) override { shown = m.textId; }
    int Ask(const ConfigQuestion& q) override
    {
        asked = q.instructionId;
        return kAnswerFirst;
    }
    int shown = 0;
    int asked = 0;
};

}  // namespace

// Runs only in a child process started by the test below: "crash" runs until the virtual machine crashes,
// "resume" takes the crashed run up through the configuration store and finishes it.
TEST(SessionChild, Run)
{
    const std::wstring mode = Env(kChildVariable);
    if (mode.empty())
        GTEST_SKIP() << "runs as a child process only";
    const std::wstring key = Env(kKeyVariable);
    const std::wstring folder = Env(kFolderVariable);
    SessionJournal journal;
    SessionOnLaptop s("core2duo-mobile", kScale, key, folder);
    CVoltageTestSession& session = *s.session;

    std::vector<EntryExpectation> expected;
    for (const VoltageTestEntry& e : session.m_entries)
        expected.push_back(s.Expect(e));

    const size_t crashEntry = CrashEntry(expected);
    ResumeAnswer prompts;
    ConfigParticipants participants;
    participants.engine = &s.engineConfig;
    participants.session = &session.ConfigState();
    participants.prompts = &prompts;
    s.store.Attach(participants);

    if (mode == L"crash") {
        s.store.OpenSession();
        ASSERT_EQ(StartKind::FirstRun, s.store.LastStart());
        // The entries before it as an earlier run in this process left them, to keep the run short.
        for (size_t i = 0; i < crashEntry; ++i) {
            session.m_entries[i].stableVidIndex = expected[i].stable;
            session.m_entries[i].done = true;
        }
        VoltageTestEntry& e = session.m_entries[crashEntry];
        e.startVidIndex = expected[crashEntry].thresholdIndex - kCrashVidDistance;
        ASSERT_GE(e.startVidIndex, 0);
        ASSERT_TRUE(s.Start(journal));
        WaitForSingleObject(journal.finished, kRunBoundMs);
        ADD_FAILURE() << "the machine did not crash";
        return;
    }

    s.store.OpenSession();
    ASSERT_EQ(StartKind::Crash, s.store.LastStart());
    ASSERT_EQ(206, prompts.asked) << "the resume question";
    ASSERT_EQ(1, session.m_resume);
    ASSERT_EQ(static_cast<int>(crashEntry), session.m_resumeEntry);
    ASSERT_FALSE(RecordExists(key)) << "the store deletes the record after a crash start";

    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.finished, kRunBoundMs));
    EXPECT_EQ(1, session.m_resume) << "while the resumed run lasts";
    EXPECT_TRUE(session.Stop(nullptr));
    EXPECT_EQ(0, session.m_resume) << "the resumed run has ended: a later one is a fresh run with the intro page";
    for (size_t i = 0; i < session.m_entries.size(); ++i) {
        EXPECT_TRUE(session.m_entries[i].done) << i;
        EXPECT_EQ(expected[i].stable, session.m_entries[i].stableVidIndex) << "entry " << i;
    }
    ASSERT_LT(crashEntry, journal.testsPerEntry.size());
    EXPECT_EQ(kCrashVidDistance, journal.testsPerEntry[crashEntry])
        << "the crashed entry climbs one step at a time from the crash to its threshold";
    const std::wstring text = session.CopyLogText();
    EXPECT_NE(std::wstring::npos, text.find(FormatLogPlain(kLogSessionStarted))) << "the earlier run's lines";
    EXPECT_NE(std::wstring::npos, text.find(FormatLogPlain(kLogResuming)));
    EXPECT_FALSE(RecordExists(key));
}

TEST(SessionEndToEnd, CrashFarBelowTheThresholdIsResumedInANewProcessWithTheSameResults)
{
    TestKey key;
    TempFolder folder;
    const std::wstring exe = ExecutableDirectory() + L"voltage_session_tests.exe";
    const EnvironmentOverrides common = {{kKeyVariable, key.Path()}, {kFolderVariable, folder.Path()}};

    EnvironmentOverrides crash = common;
    crash.push_back({kChildVariable, L"crash"});
    ChildProcess first;
    ASSERT_TRUE(first.Start(exe, L"--gtest_filter=SessionChild.Run", crash));
    DWORD code = 0;
    ASSERT_TRUE(first.WaitForExit(kRunBoundMs, &code));
    ASSERT_EQ(kMachineCrashExitCode, code);
    ASSERT_TRUE(RecordExists(key.Path())) << "the crashed run leaves its resume record";

    EnvironmentOverrides resume = common;
    resume.push_back({kChildVariable, L"resume"});
    ChildProcess second;
    ASSERT_TRUE(second.Start(exe, L"--gtest_filter=SessionChild.Run", resume));
    ASSERT_TRUE(second.WaitForExit(kRunBoundMs, &code));
    EXPECT_EQ(0u, code) << "the resumed run's own checks (see its output)";

    const std::string file = ReadFileText(folder.File(kVoltageLogFileName));
    ExpectLogLines(file, 8);
    EXPECT_EQ(1u, CountOf(file, "] - Voltage Test Session Started\r\n")) << "the resumed run appends";
    EXPECT_EQ(1u, CountOf(file, "] - Voltage Optimization Session Resuming after Crash\r\n"));
}
