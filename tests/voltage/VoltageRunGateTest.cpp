// A voltage optimization run whose Stop gave up waiting for its worker: until the worker has ended (it
// restores management as it was before the run at its end), the management switch, the manual voltage test
// and a new run of the wizard say why they are not available and change nothing; afterwards they work
// again.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "app/AppTexts.h"
#include "app/voltage/ManualVoltageTest.h"
#include "app/voltage/VoltageWizard.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/CpuEngine.h"
#include "engine/session/VoltageTestSession.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/voltage/VoltageDialogRig.h"

namespace {

constexpr uint32_t kScale = 1200;
constexpr DWORD kWorkerBoundMs = kPollBoundMs;  // only stops a hang
// The session's own wait in Stop, for a worker that the test holds until it releases it: Stop gives up after
// it whatever the machine's speed. A wait for something that does not come, kept short.
constexpr DWORD kStopGivesUpMs = 300;
constexpr DWORD kMessageBoundMs = kPollBoundMs;  // only stops a hang

// Runs an action on this thread while a helper closes the message it shows; true when the program's
// message came. The message is modal: while it shows, the action has not returned, so the helper watches
// until the one or the other.
bool ToldWhy(const std::function<void()>& action, const char* screenshot = nullptr)
{
    bool told = false;
    std::atomic<bool> returned{false};
    wintest::ModalScript script([&] {
        HWND box = nullptr;
        PollUntil([&] {
            box = ::FindWindowW(L"#32770", kMainWindowTitle);
            return (box != nullptr && ::IsWindowVisible(box)) || returned.load();
        }, kMessageBoundMs);
        told = box != nullptr;
        if (box != nullptr && screenshot != nullptr) {
            ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            const RECT area = e2e::ScreenRect(box);
            EXPECT_FALSE(e2e::SaveScreenshot(screenshot, box, &area).empty());
        }
        if (box != nullptr)
            ::PostMessageW(box, WM_CLOSE, 0, 0);
    }, kMessageBoundMs + kWorkerBoundMs);
    action();
    returned.store(true);
    script.Join();
    return told;
}

}  // namespace

TEST(VoltageRunGate, UntilAGivenUpRunsWorkerHasEndedNothingElseDrivesTheStates)
{
    VoltageDialogRig rig("core2duo-mobile", kScale);
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    const AppServices services = rig.app.Services();
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int topVid = rig.engine->PState(static_cast<size_t>(top)).vid;

    RunWorkerHeld page;
    session.SetUiCallback(&RunWorkerHeld::Callback, &page);
    session.OpenLogFile();
    session.SetStopWaitMs(kStopGivesUpMs);
    ASSERT_TRUE(session.StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.held, kWorkerBoundMs));
    ASSERT_FALSE(session.Stop(nullptr)) << "the Stop gives up: the worker is held";
    const bool guardRan = rig.app.m_pPowerSchemeGuard->IsRunning();

    EXPECT_TRUE(ToldWhy([&] { rig.app.SetManagement(true); }, "voltage-run-still-stopping"))
        << "the management switch says why";
    EXPECT_EQ(0, rig.engine->IsGovernorOn()) << "and management stays off";
    EXPECT_EQ(guardRan, rig.app.m_pPowerSchemeGuard->IsRunning()) << "the guard is the worker's alone";

    int passed = -1;
    EXPECT_TRUE(ToldWhy([&] { passed = RunManualVoltageTest(services, nullptr, topVid, top); }))
        << "the manual test says why";
    EXPECT_EQ(0, passed);
    EXPECT_FALSE(rig.engine->ManualMode()) << "no state is held for it";

    EXPECT_TRUE(ToldWhy([&] { RunVoltageOptimizationWizard(nullptr, services); })) << "a new wizard says why";

    // The worker ends (and restores management as it was: off); then the switch works again.
    SetEvent(page.release);
    ASSERT_TRUE(PollUntil([&] { return !session.IsWorkerRunning(); }, kWorkerBoundMs));
    EXPECT_TRUE(session.Stop(nullptr));
    session.ClearUiCallback();
    EXPECT_FALSE(ToldWhy([&] { rig.app.SetManagement(true); }));
    EXPECT_EQ(1, rig.engine->IsGovernorOn());
    rig.app.SetManagement(false);
    EXPECT_EQ(0, rig.engine->IsGovernorOn());
}
