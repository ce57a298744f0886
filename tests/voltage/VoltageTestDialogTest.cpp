// The manual voltage test on the virtual laptop: a voltage at the threshold passes, one below fails; the
// temperature limit, Esc and the close box stop the stress test before anything else happens; closing
// before any test counts as no pass; after a pass every worker is stopped; a second stop while one is under
// way needs nothing more, and the window answers throughout.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "app/voltage/CVoltageTestDlg.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/CpuEngine.h"
#include "engine/stress/StressResults.h"
#include "platform/stress/StressWords.h"
#include "resources/resource.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/voltage/VoltageDialogRig.h"

namespace {

constexpr const wchar_t* kCaption = L"Processor Voltage Testing";
// Model seconds per real second: the short test (3 minutes) takes half a second.
constexpr uint32_t kScale = 360;
constexpr int kTopFid = 12;  // core2duo-mobile's highest ratio

// Runs the dialog modally for the state the rig holds while the script drives it from another thread.
int RunDialog(const VoltageDialogRig& rig, CVoltageTestDlg& dialog, const std::function<void(HWND)>& script)
{
    dialog.m_voltage = 1.0f;
    dialog.m_frequency = 2000000;
    dialog.m_multiplier = 12.0f;
    dialog.m_fid = rig.heldFid;
    dialog.m_vid = rig.heldVid;
    wintest::ModalScript driver(
        [&] {
            HWND window = wintest::WaitForDialog(kCaption);
            if (window == nullptr) {
                ADD_FAILURE() << "the dialog did not come; this process's windows:\n" << wintest::TopLevelWindows();
                return;
            }
            script(window);
        });
    const int result = static_cast<int>(dialog.DoModal());
    driver.Join();
    return result;
}

void Start(HWND window) { ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0); }
bool Idle(HWND window) { return TextOf(window, IDC_VTEST_START) == L"&Start Test"; }
bool Testing(HWND window) { return TextOf(window, IDC_VTEST_START) == L"&Stop Test"; }

class VoltageTestDialog : public ::testing::Test {
protected:
    // The P-state list holds the state under test before it opens the dialog: the top state at its
    // threshold unless a test holds another.
    void SetUp() override { ASSERT_TRUE(rig.Hold(kTopFid, rig.Threshold(kTopFid))); }

    int Run(CVoltageTestDlg& dialog, const std::function<void(HWND)>& script) { return RunDialog(rig, dialog, script); }

    VoltageDialogRig rig{"core2duo-mobile", kScale};
};

}  // namespace

TEST_F(VoltageTestDialog, ClosingBeforeAnyTestCountsAsNoPass)
{
    CVoltageTestDlg dialog(rig.app.Services());
    RECT shortened{};
    Run(dialog, [&](HWND window) {
        ::GetWindowRect(window, &shortened);
        RECT lower{};
        ::GetWindowRect(::GetDlgItem(window, IDC_VTEST_LOWER_PART), &lower);
        EXPECT_EQ(lower.top, shortened.bottom) << "the test part is hidden until the first start";
        EXPECT_EQ(L"CPU Voltage Testing (1.000V at 2000 MHz)", TextOf(window, IDC_VTEST_TITLE));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(0, dialog.m_passed) << "nothing was tested: the voltage must not be applied";
}

TEST_F(VoltageTestDialog, AVoltageAtTheThresholdPassesAndOneBelowItFails)
{
    const int threshold = rig.Threshold(kTopFid);
    ASSERT_GT(threshold, 2);
    struct Case {
        int vid;
        int passed;
        UINT resultText;
    };
    for (const Case& c : {Case{threshold, 1, IDS_TEST_PASSED}, Case{threshold - 2, 0, IDS_TEST_FAILED}}) {
        ASSERT_TRUE(rig.Hold(kTopFid, c.vid));
        CVoltageTestDlg dialog(rig.app.Services());
        CString expected;
        expected.LoadString(c.resultText);
        Run(dialog, [&](HWND window) {
            Start(window);
            // A voltage below the threshold fails at once: the test may be over before "Stop Test" is seen.
            ASSERT_TRUE(PollUntil([&] {
                return Testing(window) || TextOf(window, IDC_VTEST_RESULT) == static_cast<const wchar_t*>(expected);
            }, kDialogBoundMs)) << "VID " << c.vid;
            RECT enlarged{}, bottom{};
            ::GetWindowRect(window, &enlarged);
            ::GetWindowRect(::GetDlgItem(window, IDC_VTEST_BOTTOM), &bottom);
            EXPECT_EQ(bottom.bottom, enlarged.bottom) << "enlarged at the start";
            EXPECT_EQ(L"Frequency 2000 MHz  Multiplier: 12.0x  Voltage: 1.000V", TextOf(window, IDC_VTEST_STATE));
            EXPECT_TRUE(PollUntil([&] {
                return Idle(window) && TextOf(window, IDC_VTEST_RESULT) == static_cast<const wchar_t*>(expected);
            }, kDialogBoundMs)) << "VID " << c.vid;
            EXPECT_EQ(0, g_stressWorkersActive.load()) << "every worker has ended once the test is over";
            EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning()) << "management was off: the guard stops with the test";
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(c.passed, dialog.m_passed) << "VID " << c.vid;
    }
}

TEST_F(VoltageTestDialog, TheTemperatureLimitStopsTheTestBeforeItTellsTheUser)
{
    ASSERT_TRUE(rig.Hold(kTopFid, rig.Threshold(kTopFid)));
    rig.engine->SetStressTempLimit(1);  // every core is above it
    rig.rig.control.SetTimeScale(1);    // no pass comes first
    CVoltageTestDlg dialog(rig.app.Services());
    Run(dialog, [&](HWND window) {
        Start(window);
        HWND box = wintest::WaitForDialog(L"CPU Overheat Protection", kDialogBoundMs);
        ASSERT_NE(nullptr, box) << "the overheat message; this process's windows:\n" << wintest::TopLevelWindows();
        EXPECT_EQ(0, g_stressWorkersActive.load()) << "the test was stopped before the message";
        EXPECT_EQ(L"Stopped", TextOf(window, IDC_VTEST_RESULT));
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(wintest::WaitForGone(box));
        EXPECT_TRUE(Idle(window));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(0, dialog.m_passed);
}

TEST_F(VoltageTestDialog, EscAndTheCloseBoxStopTheStressTestBeforeTheDialogEnds)
{
    ASSERT_TRUE(rig.Hold(kTopFid, rig.Threshold(kTopFid)));
    rig.rig.control.SetTimeScale(1);  // a test that would run for minutes
    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Way ways[] = {
        {"Esc", [](HWND w) { ::PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"the close box", [](HWND w) { ::PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"IDCANCEL", [](HWND w) { ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0); }},
    };
    for (const Way& way : ways) {
        CVoltageTestDlg dialog(rig.app.Services());
        const int result = Run(dialog, [&](HWND window) {
            Start(window);
            ASSERT_TRUE(PollUntil([&] { return Testing(window) && StressWorkersRunning(); },
                kDialogBoundMs)) << way.name;
            if (&way == &ways[0]) {
                // The tour's picture of a test under way: elapsed time, progress and temperatures shown.
                ASSERT_TRUE(PollUntil([&] {
                    const std::wstring elapsed = TextOf(window, IDC_VTEST_ELAPSED);  // hh:mm:ss, from 4 s on
                    return elapsed.size() == 8 && elapsed[2] == L':' && elapsed >= L"00:00:04";
                }, kDialogBoundMs));
                const RECT area = e2e::ScreenRect(window);
                EXPECT_FALSE(e2e::SaveScreenshot("voltage-test-dialog", window, &area).empty());
            }
            way.close(window);
            EXPECT_TRUE(wintest::WaitForGone(window)) << way.name;
        });
        EXPECT_EQ(IDCANCEL, result) << way.name;
        EXPECT_EQ(0, g_stressWorkersActive.load()) << way.name << " leaves no stress worker running";
        EXPECT_EQ(0, dialog.m_passed) << way.name << ": the voltage stays unapplied";
        // A close ends the manual test: the guard is the test's end's to stop, after it has put the cores back.
        EXPECT_TRUE(rig.app.m_pPowerSchemeGuard->IsRunning()) << way.name;
    }
}

namespace {

// Worker 0 reports a pass at once; the others run until they are stopped.
int PassOnFirstWorker(int, uint32_t workerNumber, int, uint32_t, int, int, StressResultCallback callback, void* context)
{
    if (workerNumber == 0) {
        callback(context, kStressReportPassed);
        return kTortureTimeUp;
    }
    while (StressStopCheck(workerNumber) == 0)
        Sleep(5);
    return kTortureStopped;
}

std::atomic<bool> g_release{false};
std::atomic<int> g_workersInTest{0};

// Every worker runs until the test releases it, whether a stop was asked for or not; then worker 0
// reports a failure, as a worker does that finds an error just as it is being stopped.
int HeldUntilReleased(int, uint32_t workerNumber, int, uint32_t, int, int, StressResultCallback callback, void* context)
{
    ++g_workersInTest;
    while (!g_release.load())
        Sleep(5);
    if (workerNumber == 0)
        callback(context, kStressReportFailed);
    --g_workersInTest;
    return kTortureStopped;
}

}  // namespace

TEST_F(VoltageTestDialog, AfterAPassEveryOtherWorkerIsStoppedAndWaitedFor)
{
    rig.UseTorture(PassOnFirstWorker);
    rig.rig.control.SetTimeScale(1);
    CVoltageTestDlg dialog(rig.app.Services());
    Run(dialog, [&](HWND window) {
        CString passed;
        passed.LoadString(IDS_TEST_PASSED);
        Start(window);
        ASSERT_TRUE(PollUntil([&] {
            return Idle(window) && TextOf(window, IDC_VTEST_RESULT) == static_cast<const wchar_t*>(passed);
        }, kDialogBoundMs));
        EXPECT_EQ(0, g_stressWorkersActive.load()) << "the second worker was stopped and has ended";
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(1, dialog.m_passed);
}

TEST_F(VoltageTestDialog, AStopWhileStoppingNeedsNothingMoreAndTheWindowKeepsAnswering)
{
    g_release = false;
    rig.UseTorture(HeldUntilReleased);
    CVoltageTestDlg dialog(rig.app.Services());
    const int result = Run(dialog, [&](HWND window) {
        Start(window);
        ASSERT_TRUE(PollUntil([&] { return Testing(window) && g_workersInTest.load() == 2; }, kDialogBoundMs));
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0);
        ASSERT_TRUE(PollUntil([&] { return TextOf(window, IDC_VTEST_RESULT) == L"Stopped"; }, kDialogBoundMs));
        // The dialog now waits for workers that do not end: it still handles what is sent to it.
        EXPECT_TRUE(Answers(window));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDC_VTEST_START))) << "disabled while stopping";
        DWORD_PTR ignored = 0;
        EXPECT_NE(0, SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0, SMTO_NORMAL,
                                         kDialogBoundMs, &ignored))
            << "a second Stop returns at once";
        EXPECT_NE(0, SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, kDialogBoundMs, &ignored))
            << "so does the close box";
        EXPECT_TRUE(::IsWindow(window)) << "the dialog ends only once the workers have";
        g_release = true;
        EXPECT_TRUE(wintest::WaitForGone(window)) << "the close asked for meanwhile ends it after the stop";
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(0, g_workersInTest.load());
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_EQ(0, dialog.m_passed) << "no pass";
}

// nehalem-percore's cores run FID 9 whenever a lower ratio is asked for: a test of FID 6 would test FID 9.
// Each start checks, as the voltage search does, that every core runs the state under test; one the cores
// do not take is not tested (the dialog says why) and never passes, at a VID that passes at the ratio the
// cores do run.
TEST(VoltageTestDialogHeldState, AStateTheCoresDoNotTakeIsNotTestedAndNeverPasses)
{
    VoltageDialogRig rig("nehalem-percore", kScale);
    constexpr int kUntakenFid = 6;
    constexpr int kRunFid = 9;
    const int threshold = rig.Threshold(kRunFid);
    ASSERT_GT(threshold, 0);
    const int vid = threshold + 2;
    struct Case {
        int fid;
        int passed;
        std::wstring result;
    };
    CString passed;
    passed.LoadString(IDS_TEST_PASSED);
    const Case cases[] = {
        {kUntakenFid, 0, L"Not tested: the CPU does not run this state"},
        {kRunFid, 1, static_cast<const wchar_t*>(passed)},
    };
    for (const Case& c : cases) {
        // The state asked for; the cores run what they take of it.
        rig.engine->SetManualState(vid, c.fid);
        ASSERT_TRUE(PollUntil([&] {
            const VirtualLaptopState s = rig.rig.State();
            for (uint32_t core = 0; core < s.coreCount; ++core)
                if (s.cores[core].fid != static_cast<uint32_t>(kRunFid) || s.cores[core].vid != static_cast<uint32_t>(vid))
                    return false;
            return s.coreCount > 0;
        }, kDialogBoundMs)) << "FID " << c.fid << ": every core runs FID " << kRunFid;
        rig.heldFid = c.fid;
        rig.heldVid = vid;
        CVoltageTestDlg dialog(rig.app.Services());
        RunDialog(rig, dialog, [&](HWND window) {
            Start(window);
            std::wstring said;
            EXPECT_TRUE(PollUntil([&] { return Idle(window) && (said = TextOf(window, IDC_VTEST_RESULT)) == c.result; },
                                  kDialogBoundMs))
                << "FID " << c.fid << "; the dialog says: " << std::string(said.begin(), said.end());
            if (c.passed == 0) {
                ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                const RECT area = e2e::ScreenRect(window);
                EXPECT_FALSE(e2e::SaveScreenshot("voltage-test-not-tested", window, &area).empty());
            }
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(c.passed, dialog.m_passed) << "FID " << c.fid;
        EXPECT_EQ(0, g_stressWorkersActive.load());
    }
}
