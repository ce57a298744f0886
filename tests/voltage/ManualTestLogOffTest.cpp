// The end of the log-on while a manual voltage test runs, in this process: the main window's handler of
// WM_ENDSESSION (here a window of the test's own that calls the application's end of the log-on as the main
// window does) has ended the test before it returns: the stress test stopped, every core asked for the
// table's FID/VID of the state it ran before, the power-scheme guard stopped (its saved values written back)
// and the governor off. When the dialog closes afterwards, nothing more is done and nothing counts as
// passed.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/voltage/ManualVoltageTest.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/CpuEngine.h"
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

}  // namespace

TEST(ManualTestLogOff, TheTestEndsBeforeTheHandlerReturnsAndItsOwnEndDoesNothingMore)
{
    VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
    ASSERT_TRUE(rig.app.SetManagement(true));
    const int lowest = 0;
    ASSERT_TRUE(PollUntil([&] { return CoresOffStates(rig, std::vector<int>(8, lowest)).empty(); }, kDialogBoundMs))
        << "idle under management: the lowest state";
    // The engine notes what each core runs at its next tick: the test starts from there.
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    ASSERT_TRUE(rig.app.m_pPowerSchemeGuard->IsRunning());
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
            EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning()) << "the saved power-scheme values are back";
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
    EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "");
}
