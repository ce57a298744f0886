// The end of the log-on while a manual voltage test or a voltage optimization run goes on, in this process:
// the main window's handler of WM_ENDSESSION (here a window of the test's own that calls the application's
// end of the log-on as the main window does) has ended the test before it returns: the stress test stopped,
// every core asked for the table's FID/VID of the state it ran before, the power-scheme guard stopped with
// the saved values back in the scheme, the resume record gone and the governor off. It returns within its
// bound also when a stress worker or the run's worker does not stop, and such a worker changes none of that
// when it goes on afterwards. When the dialog closes afterwards, nothing more is done and nothing counts as
// passed; after the handler nothing starts again.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "app/voltage/ManualVoltageTest.h"
#include "app/voltage/VoltageWizard.h"
#include "engine/config/ConfigStore.h"
#include "engine/config/Registry.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/CpuEngine.h"
#include "engine/session/VoltageTestSession.h"
#include "platform/stress/StressWords.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/voltage/VoltageDialogRig.h"

namespace {

constexpr const wchar_t* kCaption = L"Processor Voltage Testing";
constexpr int kTopFid = 12;  // core2duo-mobile's highest ratio
constexpr UINT kEndSessionMessage = WM_APP + 1;

std::function<void()> g_endSession;

LRESULT CALLBACK EndSessionProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kEndSessionMessage && g_endSession) {
        g_endSession();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// A message-only window of this thread that runs the end of the log-on when sent kEndSessionMessage.
HWND MakeEndSessionWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = EndSessionProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarnwickTestEndSession";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Empty when every core asks for the table's FID/VID of the state given for it; else the first that does not.
std::string CoresOffStates(VoltageDialogRig& rig, const std::vector<int>& states)
{
    const VirtualLaptopState s = rig.rig.State();
    for (uint32_t c = 0; c < s.coreCount && c < states.size(); ++c) {
        const PStateRecord record = rig.engine->PState(static_cast<size_t>(states[c]));
        if (s.cores[c].requestedFid != static_cast<uint32_t>(record.fid) ||
            s.cores[c].requestedVid != static_cast<uint32_t>(record.vid))
            return "core " + std::to_string(c) + " asks FID " + std::to_string(s.cores[c].requestedFid) + " VID " +
                   std::to_string(s.cores[c].requestedVid);
    }
    return s.coreCount > 0 ? std::string() : "no cores";
}

// The processor settings of the active scheme (the laptop's Balanced), as the guard pins them: maximum AC
// and battery, minimum AC and battery.
std::vector<DWORD> ActiveSchemeValues()
{
    PowerSchemeFunctions f{};
    GUID* active = nullptr;
    if (!Machine().BindPowerScheme(&f) || f.PowerGetActiveScheme(nullptr, &active) != ERROR_SUCCESS || active == nullptr)
        return {};
    const GUID scheme = *active;
    LocalFree(active);
    std::vector<DWORD> values;
    for (const GUID* setting : {&GUID_PROCESSOR_THROTTLE_MAXIMUM, &GUID_PROCESSOR_THROTTLE_MINIMUM}) {
        for (const bool ac : {true, false}) {
            DWORD value = 0xFFFF;
            DWORD size = sizeof value;
            const auto read = ac ? f.PowerReadACValue : f.PowerReadDCValue;
            read(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, setting, nullptr,
                 reinterpret_cast<UCHAR*>(&value), &size);
            values.push_back(value);
        }
    }
    return values;
}

bool RecordExists(VoltageDialogRig& rig)
{
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    return r.SetKey(rig.key.Path(), 0) && r.ValueExists(kVoltageTestingDataValue);
}

// Releases a held worker once `released` is set, or at the bound; `late` tells that the bound came first.
class Releaser {
public:
    Releaser(HANDLE release) : m_release(release)
    {
        m_thread = std::thread([this] {
            if (WaitForSingleObject(m_released, kDialogBoundMs) != WAIT_OBJECT_0)
                late.store(true);
            SetEvent(m_release);
        });
    }
    ~Releaser() { Now(); }
    void Now()
    {
        SetEvent(m_released);
        if (m_thread.joinable())
            m_thread.join();
        CloseHandle(m_released);
        m_released = nullptr;
    }
    std::atomic<bool> late{false};

private:
    HANDLE m_release;
    HANDLE m_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread m_thread;
};

}  // namespace

TEST(ManualTestLogOff, TheTestEndsBeforeTheHandlerReturnsAndItsOwnEndDoesNothingMore)
{
    VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
    const std::vector<DWORD> original = ActiveSchemeValues();
    ASSERT_EQ(original, (std::vector<DWORD>{100, 100, 5, 5}));
    ASSERT_TRUE(rig.app.SetManagement(true));
    const int lowest = 0;
    ASSERT_TRUE(PollUntil([&] { return CoresOffStates(rig, std::vector<int>(8, lowest)).empty(); }, kDialogBoundMs))
        << "idle under management: the lowest state";
    // The engine notes what each core runs at its next tick: the test starts from there.
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    ASSERT_TRUE(rig.app.m_pPowerSchemeGuard->IsRunning());
    ASSERT_TRUE(PollUntil([&] { return ActiveSchemeValues() == std::vector<DWORD>{100, 100, 100, 100}; },
                          kDialogBoundMs)) << "the guard pins the scheme";
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;  // a test there runs on

    HWND endSession = MakeEndSessionWindow();
    ASSERT_NE(endSession, nullptr);
    g_endSession = [&] { rig.app.EndForLogOff(); };
    wintest::ModalScript script(
        [&] {
            HWND dialog = wintest::WaitForDialog(kCaption, kDialogBoundMs);
            ASSERT_NE(dialog, nullptr);
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0);
            ASSERT_TRUE(PollUntil([&] { return TextOf(dialog, IDC_VTEST_START) == L"&Stop Test"; }, kDialogBoundMs));
            ASSERT_GT(g_stressWorkersActive.load(), 0);
            ::SendMessageW(endSession, kEndSessionMessage, 0, 0);
            // What the handler has done by the time it returns.
            EXPECT_EQ(0, g_stressWorkersActive.load()) << "the stress test has stopped";
            EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "") << "the state each core ran before";
            EXPECT_FALSE(rig.engine->ManualMode());
            EXPECT_EQ(0, rig.engine->IsGovernorOn());
            EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
            EXPECT_EQ(ActiveSchemeValues(), original) << "the saved power-scheme values are back";
            // The dialog's Start, handled before this returns, starts nothing again.
            DWORD_PTR handled = 0;
            ASSERT_NE(0, ::SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0,
                                               SMTO_NORMAL, kDialogBoundMs, &handled));
            EXPECT_EQ(0, g_stressWorkersActive.load()) << "Start after the end of the log-on";
            EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
            EXPECT_EQ(ActiveSchemeValues(), original);
            EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "");
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        60000);
    const int passed = RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
    script.Join();
    g_endSession = nullptr;
    DestroyWindow(endSession);
    EXPECT_EQ(0, passed);
    EXPECT_EQ(0, rig.engine->IsGovernorOn()) << "the test's own end started nothing again";
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    EXPECT_EQ(ActiveSchemeValues(), original);
    EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "");
}

namespace {

HANDLE g_tortureRelease = nullptr;

// A stress worker that does not stop when asked: it runs until the test releases it.
int StuckTorture(int, uint32_t, int, uint32_t, int, int, StressResultCallback, void*)
{
    WaitForSingleObject(g_tortureRelease, INFINITE);
    return 0;
}

// Management on, the governor at the lowest state on every core, the guard's 100 in the scheme.
void ManageIdle(VoltageDialogRig& rig)
{
    ASSERT_TRUE(rig.app.SetManagement(true));
    ASSERT_TRUE(PollUntil([&] { return CoresOffStates(rig, std::vector<int>(8, 0)).empty(); }, kDialogBoundMs));
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    ASSERT_TRUE(PollUntil([&] { return ActiveSchemeValues() == std::vector<DWORD>{100, 100, 100, 100}; },
                          kDialogBoundMs)) << "the guard pins the scheme";
}

}  // namespace

TEST(ManualTestLogOff, StressWorkersThatDoNotStopLeaveTheHandlerWithinItsBound)
{
    VoltageDialogRig rig("core2duo-mobile", 1);
    const std::vector<DWORD> original = ActiveSchemeValues();
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_tortureRelease = release;
    rig.UseTorture(&StuckTorture);
    ManageIdle(rig);
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;

    HWND endSession = MakeEndSessionWindow();
    ASSERT_NE(endSession, nullptr);
    g_endSession = [&] { rig.app.EndForLogOff(); };
    wintest::ModalScript script(
        [&] {
            Releaser releaser(release);
            HWND dialog = wintest::WaitForDialog(kCaption, kDialogBoundMs);
            ASSERT_NE(dialog, nullptr);
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0);
            ASSERT_TRUE(PollUntil([&] { return TextOf(dialog, IDC_VTEST_START) == L"&Stop Test"; }, kDialogBoundMs));
            ASSERT_GT(g_stressWorkersActive.load(), 0);
            DWORD_PTR handled = 0;
            EXPECT_NE(0, ::SendMessageTimeoutW(endSession, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs * 2,
                                               &handled));
            EXPECT_FALSE(releaser.late.load()) << "the handler returned while the stress workers still ran";
            EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, 0)), "") << "the state each core ran before";
            EXPECT_EQ(ActiveSchemeValues(), original) << "the saved power-scheme values are back";
            EXPECT_EQ(0, rig.engine->IsGovernorOn());
            releaser.Now();
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        kDialogBoundMs * 4);
    const int passed = RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
    script.Join();
    g_endSession = nullptr;
    DestroyWindow(endSession);
    EXPECT_EQ(0, passed);
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return CoresOffStates(rig, std::vector<int>(8, 0)).empty(); }));
    EXPECT_EQ(ActiveSchemeValues(), original);
    g_tortureRelease = nullptr;
    CloseHandle(release);
}

// A run whose worker does not stop (held in the page's handler just before it sets its test state): the
// handler returns within its bound all the same, with every core on its table state, no record and the
// saved values back; the worker that goes on afterwards changes none of that.
TEST(ManualTestLogOff, ARunWhoseWorkerDoesNotStopIsEndedWithinTheBoundAndChangesNothingAfterwards)
{
    VoltageDialogRig rig("core2duo-mobile", 1200);
    const std::vector<DWORD> original = ActiveSchemeValues();
    ManageIdle(rig);
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    RunWorkerHeld page;
    session.SetUiCallback(&RunWorkerHeld::Callback, &page);
    session.OpenLogFile();
    ASSERT_TRUE(session.StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.held, kDialogBoundMs));
    ASSERT_TRUE(RecordExists(rig)) << "written before the test";
    {
        Releaser releaser(page.release);
        rig.app.EndForLogOff();
        EXPECT_FALSE(releaser.late.load()) << "the handler returned while the worker was held";
        EXPECT_TRUE(session.IsWorkerRunning());
        EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, 0)), "") << "the state each core ran before the run";
        EXPECT_FALSE(RecordExists(rig));
        EXPECT_EQ(ActiveSchemeValues(), original) << "the saved power-scheme values are back";
        EXPECT_EQ(0, rig.engine->IsGovernorOn());
    }
    // Released, the worker would set its test state, write its record and restore management as it was.
    ASSERT_TRUE(PollUntil([&] { return !session.IsWorkerRunning(); }, kDialogBoundMs));
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return CoresOffStates(rig, std::vector<int>(8, 0)).empty(); }));
    EXPECT_FALSE(RecordExists(rig));
    EXPECT_EQ(ActiveSchemeValues(), original);
    EXPECT_EQ(0, rig.engine->IsGovernorOn());
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    session.ClearUiCallback();
}

namespace {

class StopShown : public IStopDialog {
public:
    void Show(HWND) override { SetEvent(shown); }
    void Close() override {}
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~StopShown() override { CloseHandle(shown); }
};

}  // namespace

// The end of the log-on comes while the wizard's own Stop waits for a worker that does not end: the handler
// returns within its bound, and the Stop then ends as it would have.
TEST(ManualTestLogOff, ALogOffWhileTheWizardsStopWaitsReturnsWithinTheBound)
{
    VoltageDialogRig rig("core2duo-mobile", 1200);
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    const std::vector<int> before = rig.engine->RunningStateIndices();
    RunWorkerHeld page;
    session.SetUiCallback(&RunWorkerHeld::Callback, &page);
    session.OpenLogFile();
    StopShown stopDialog;
    session.SetStopDialog(&stopDialog);
    ASSERT_TRUE(session.StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.held, kDialogBoundMs));

    HWND endSession = MakeEndSessionWindow();
    ASSERT_NE(endSession, nullptr);
    g_endSession = [&] { rig.app.EndForLogOff(); };
    std::atomic<bool> handled{false};
    std::thread windows([&] {
        if (WaitForSingleObject(stopDialog.shown, kDialogBoundMs) == WAIT_OBJECT_0) {
            DWORD_PTR ignored = 0;
            handled.store(::SendMessageTimeoutW(endSession, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs,
                                                &ignored) != 0);
        }
        SetEvent(page.release);
    });
    const bool ended = session.Stop(endSession);
    windows.join();
    g_endSession = nullptr;
    DestroyWindow(endSession);
    session.SetStopDialog(nullptr);
    EXPECT_TRUE(handled.load()) << "the handler returned while the worker was held";
    EXPECT_TRUE(ended) << "the Stop saw the worker end";
    EXPECT_FALSE(session.IsWorkerRunning());
    EXPECT_FALSE(RecordExists(rig));
    EXPECT_FALSE(rig.engine->ManualMode());
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return CoresOffStates(rig, before).empty(); }));
    session.ClearUiCallback();
}

namespace {

// Runs an action on this thread; true when a window of the caption showed meanwhile (it is closed).
bool WindowShowed(const wchar_t* caption, const std::function<void()>& action)
{
    bool showed = false;
    std::atomic<bool> returned{false};
    wintest::ModalScript script([&] {
        HWND window = nullptr;
        PollUntil([&] {
            window = ::FindWindowW(nullptr, caption);
            return (window != nullptr && ::IsWindowVisible(window)) || returned.load();
        }, kDialogBoundMs);
        showed = window != nullptr;
        if (window != nullptr)
            ::PostMessageW(window, WM_CLOSE, 0, 0);
    }, kDialogBoundMs * 2);
    action();
    returned.store(true);
    script.Join();
    return showed;
}

}  // namespace

TEST(ManualTestLogOff, AfterTheHandlerNothingStartsAgain)
{
    VoltageDialogRig rig("core2duo-mobile", 1200);
    const std::vector<DWORD> original = ActiveSchemeValues();
    const AppServices services = rig.app.Services();
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int topVid = rig.engine->PState(static_cast<size_t>(top)).vid;
    rig.app.EndForLogOff();

    EXPECT_FALSE(rig.app.SetManagement(true)) << "the management switch";
    int passed = -1;
    EXPECT_FALSE(WindowShowed(kCaption, [&] { passed = RunManualVoltageTest(services, nullptr, topVid, top); }))
        << "the manual test";
    EXPECT_EQ(0, passed);
    EXPECT_FALSE(WindowShowed(L"Power Optimization Wizard", [&] { RunVoltageOptimizationWizard(nullptr, services); }))
        << "the wizard";
    EXPECT_FALSE(rig.app.m_pVoltageTestSession->StartWorker()) << "the wizard's run";
    EXPECT_FALSE(rig.app.m_pVoltageTestSession->IsWorkerRunning());
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] {
        return rig.engine->IsGovernorOn() == 0 && !rig.engine->ManualMode() && g_stressWorkersActive.load() == 0;
    }));
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    EXPECT_EQ(ActiveSchemeValues(), original);
}
