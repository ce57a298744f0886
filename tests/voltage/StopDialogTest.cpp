// The stop dialog on its own and as the voltage-test session shows it while a run stops.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "app/voltage/CStopDialog.h"
#include "controls/SharedFonts.h"
#include "engine/session/VoltageTestSession.h"
#include "resources/resource.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/voltage/VoltageDialogRig.h"

namespace {

HWND StopWindow() { return ::FindWindowW(L"#32770", L"Info"); }

// A page stand-in: a plain top-level window of this thread.
struct Page {
    Page() { window = ::CreateWindowExW(0, L"STATIC", L"page", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr, nullptr, nullptr, nullptr); }
    ~Page() { ::DestroyWindow(window); }
    HWND window;
};

// What the session's worker saw while Stop waited for it.
struct DuringStop {
    HWND page = nullptr;
    std::atomic<bool> seen{false};
    std::atomic<bool> dialogShown{false};
    std::atomic<bool> pageDisabled{false};
    static void Callback(void* context, int code, const wchar_t*, int, int, float)
    {
        auto* d = static_cast<DuringStop*>(context);
        // The run's last line ("terminated per user request") is logged while Stop waits.
        if (code != 0 || !d->page)
            return;
        HWND stop = StopWindow();
        if (stop != nullptr && ::IsWindowVisible(stop)) {
            d->dialogShown = true;
            d->pageDisabled = !::IsWindowEnabled(d->page);
            d->seen = true;
        }
    }
};

}  // namespace

TEST(StopDialog, ShownOverThePageAndGoneWhenClosed)
{
    CreateAppFonts(::GetDesktopWindow());
    Page page;
    CStopDialog dialog;
    dialog.Show(page.window);
    dialog.Show(page.window);  // a second show keeps the one window
    HWND shown = StopWindow();
    ASSERT_NE(nullptr, shown) << "this process's windows:\n" << wintest::TopLevelWindows();
    EXPECT_TRUE(::IsWindowVisible(shown));
    EXPECT_EQ(page.window, ::GetWindow(shown, GW_OWNER));
    EXPECT_EQ(L"Stress Testing System is Shutting Down", wintest::ControlText(shown, IDC_STOP_TEXT));
    const wintest::Pixels pixels = wintest::Capture(shown);
    ASSERT_GT(pixels.width, 4);
    EXPECT_EQ(RGB(255, 255, 255), pixels.At(2, 2)) << "painted white as it is shown";
    const RECT area = e2e::ScreenRect(shown);
    EXPECT_FALSE(e2e::SaveScreenshot("stop-dialog", shown, &area).empty());
    // Esc and Enter do not end it.
    ::SendMessageW(shown, WM_COMMAND, IDCANCEL, 0);
    ::SendMessageW(shown, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(::IsWindow(shown));
    dialog.Close();
    EXPECT_FALSE(::IsWindow(shown));
    dialog.Close();
}

TEST(StopDialog, TheSessionShowsItOverTheDisabledPageWhileTheRunStops)
{
    VoltageDialogRig rig("core2duo-mobile", 360);
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    CStopDialog dialog;
    session.SetStopDialog(&dialog);
    Page page;

    // Without a run: no window, and the page is enabled again.
    session.Stop(page.window);
    EXPECT_EQ(nullptr, StopWindow());
    EXPECT_TRUE(::IsWindowEnabled(page.window));
    // Without a page (the program's end): no window.
    session.Stop(nullptr);
    EXPECT_EQ(nullptr, StopWindow());

    // A run in its first cool-down, stopped from the page.
    DuringStop during;
    during.page = page.window;
    session.m_cooldownSeconds = 36000;
    session.SetUiCallback(&DuringStop::Callback, &during);
    session.OpenLogFile();
    ASSERT_TRUE(session.StartWorker());
    EXPECT_TRUE(session.Stop(page.window));
    session.ClearUiCallback();
    EXPECT_TRUE(during.seen.load()) << "the worker's last line came while Stop waited";
    EXPECT_TRUE(during.dialogShown.load());
    EXPECT_TRUE(during.pageDisabled.load());
    EXPECT_EQ(nullptr, StopWindow()) << "gone after the stop";
    EXPECT_TRUE(::IsWindowEnabled(page.window));
    session.SetStopDialog(nullptr);
}
