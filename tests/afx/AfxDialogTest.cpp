// Modal and modeless dialogs of the framework: how a modal run ends, and how every modal loop routes
// messages to the windows of its thread.
#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/afx.h"
#include "tests/afx/DialogTemplate.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// Runs a test's steps inside a modal loop: a 20 ms timer calls the callback with the dialog and a
// tick number that starts at 1. With endAtInit set, the run ends in OnInitDialog instead and no
// timer is started.
class TimedDialog : public CDialog {
public:
    explicit TimedDialog(std::function<void(TimedDialog&, int)> tick) : m_tick(std::move(tick)) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (endAtInit) {
            // A wrapper made in a run whose loop never goes idle.
            GetDlgItem(101);
            // Counted while the run is still on, so the test can tell wrappers that were freed
            // from wrappers that never existed.
            wrappersAtInit = AfxTempObjectCount();
            EndDialog(endAtInit);
        } else {
            SetTimer(1, 20, nullptr);
        }
        return TRUE;
    }
    void OnTimer(UINT_PTR) override { m_tick(*this, ++m_ticks); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Watches the position change rather than WM_SHOWWINDOW; only a change that carries
        // SWP_SHOWWINDOW counts, so moves and resizes leave the counter alone.
        if (msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
            ++shown;
        return CDialog::WindowProc(msg, wParam, lParam);
    }
    // 0 means run on the timer, so an early end with result 0 can't be asked for here.
    int endAtInit = 0;
    int shown = 0;
    size_t wrappersAtInit = 0;

private:
    std::function<void(TimedDialog&, int)> m_tick;
    int m_ticks = 0;
};

// Counts key presses before the base class sees them, since the base may consume the message as a
// dialog key.
class CountingModeless : public CDialog {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN)
            ++keys;
        return CDialog::PreTranslateMessage(msg);
    }
    int keys = 0;
};

}  // namespace

TEST(AfxDialog, ModalRunEndsWithTheResultGivenToEndDialog)
{
    bool visibleWhileRunning = false;
    Template shape(L"Timed", 1);
    TimedDialog dialog([&](TimedDialog& d, int) {
        // Has to be read inside the run: once DoModal returns, the window is gone.
        visibleWhileRunning = d.IsWindowVisible() != FALSE;
        d.EndDialog(42);
    });
    dialog.InitModalIndirect(shape.Get());
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "the window is destroyed after the run";
}

TEST(AfxDialog, EndingInOnInitDialogNeverShowsTheWindowAndLeavesNoWrapper)
{
    // Drops wrappers left by earlier tests, so that the count of 0 at the end speaks for this run
    // alone.
    AfxDeleteTempObjects();
    Template shape(L"Ended early", 1);
    TimedDialog dialog([](TimedDialog&, int) {});
    dialog.endAtInit = 7;
    dialog.InitModalIndirect(shape.Get());
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(dialog.shown, 0);
    ASSERT_GT(dialog.wrappersAtInit, 0u);
    EXPECT_EQ(AfxTempObjectCount(), 0u) << "the run freed its wrappers as it ended, its loop never having gone idle";
}

TEST(AfxDialog, MissingTemplateGivesMinusOne)
{
    CDialog missing(9999);
    EXPECT_EQ(missing.DoModal(), -1);
    // This one was given no template at all, while the one above names a resource id that can't be
    // loaded; both must fail the same way.
    CDialog none;
    EXPECT_EQ(none.DoModal(), -1);
}

TEST(AfxDialog, ModalLoopRoutesKeysToModelessWindowsOfTheThread)
{
    Template editPair(L"Modeless", 2);
    CountingModeless modeless;
    ASSERT_TRUE(modeless.CreateIndirect(editPair.Get()));
    // Two plain Win32 dialogs with the same template and procedure; only raw is registered below,
    // so any difference in key handling comes from the registration.
    HWND raw = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), editPair.Get(), nullptr, AfxDlgProc, 0);
    HWND unregistered = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), editPair.Get(), nullptr, AfxDlgProc, 0);
    ASSERT_NE(raw, nullptr);
    AfxRegisterModeless(raw);

    HWND focus[3] = {};
    Template shape(L"Runner", 1);
    TimedDialog runner([&](TimedDialog& d, int tick) {
        // Each tick posts a Tab to a window's first edit; the next tick reads where the focus went. Timer
        // messages come only when the queue is empty, so the posted key has been handled by then.
        HWND targets[3] = {raw, modeless.m_hWnd, unregistered};
        // Tick 2 reads the result for target 0, tick 3 for target 1 and tick 4 for target 2. Tick
        // 4 posts nothing more and ends the run.
        if (tick > 1)
            focus[tick - 2] = ::GetFocus();
        if (tick <= 3) {
            HWND first = ::GetDlgItem(targets[tick - 1], 101);
            ::SetFocus(first);
            ::PostMessageW(first, WM_KEYDOWN, VK_TAB, 0);
        } else {
            d.EndDialog(IDOK);
        }
    });
    runner.InitModalIndirect(shape.Get());
    EXPECT_EQ(runner.DoModal(), IDOK);

    EXPECT_EQ(focus[0], ::GetDlgItem(raw, 102)) << "a registered modeless dialog gets dialog keys";
    EXPECT_EQ(focus[1], ::GetDlgItem(modeless.m_hWnd, 102)) << "a modeless dialog object gets dialog keys";
    EXPECT_GE(modeless.keys, 1) << "through its PreTranslateMessage";
    // Focus still on the first edit shows that the Tab was not taken as a dialog key for this
    // window.
    EXPECT_EQ(focus[2], ::GetDlgItem(unregistered, 101)) << "an unknown window is left alone";

    AfxUnregisterModeless(raw);
    ::DestroyWindow(raw);
    ::DestroyWindow(unregistered);
    modeless.DestroyWindow();
    EXPECT_FALSE(AfxIsRegisteredModeless(raw));
}

TEST(AfxDialog, QuitMessageEndsTheLoopAndStaysForTheOuterOne)
{
    Template shape(L"Quitter", 1);
    TimedDialog dialog([](TimedDialog&, int) { ::PostQuitMessage(3); });
    dialog.InitModalIndirect(shape.Get());
    dialog.DoModal();
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    MSG msg;
    // PM_REMOVE matters beyond the check: a WM_QUIT left in the thread's queue would end the modal
    // loop of the next test.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(AfxDialog, DataExchangeBindsControlsById)
{
    Template shape(L"Exchange", 2);
    // Both flags start at the opposite of what the test expects, so it fails if DoDataExchange is
    // never called. The template has control 102 but no control 999.
    struct Bound : TimedDialog {
        Bound() : TimedDialog([](TimedDialog& d, int) { d.EndDialog(IDOK); }) {}
        void DoDataExchange(CDataExchange* exchange) override
        {
            bound = DDX_Control(exchange, 102, edit);
            missing = DDX_Control(exchange, 999, other);
        }
        CWnd edit, other;
        bool bound = false, missing = true;
        HWND seen = nullptr;
        void OnTimer(UINT_PTR id) override
        {
            // The handle is saved during the run, before the base's tick ends it, because edit
            // loses its window when the dialog is destroyed.
            seen = edit.m_hWnd;
            TimedDialog::OnTimer(id);
        }
    } dialog;
    dialog.InitModalIndirect(shape.Get());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.bound);
    EXPECT_FALSE(dialog.missing);
    EXPECT_NE(dialog.seen, nullptr);
    EXPECT_EQ(dialog.edit.m_hWnd, nullptr) << "unbound with its window";
}

namespace {

// The program's shape: an application object whose InitInstance runs the main window modally and
// returns FALSE, so that the main window's loop is the only one.
class App : public CWinAppEx {
public:
    App() : CWinAppEx(TRUE) {}
    BOOL InitInstance() override
    {
        Template shape(L"Main", 1);
        TimedDialog main([this](TimedDialog& d, int tick) {
            // The box's own loop also dispatches timer messages for the main window, so a second
            // tick could arrive while the box is open and would open another.
            if (tick != 1)
                return;
            d.KillTimer(1);
            // A box with no parent is owned by the main window, which is disabled while it runs.
            Template boxShape(L"Box", 1);
            TimedDialog box([this, &d](TimedDialog& b, int) {
                b.KillTimer(1);
                // Owner and enabled state are read while the box is up; neither can be seen after
                // it ends.
                boxOwner = ::GetWindow(b.m_hWnd, GW_OWNER);
                mainEnabledDuringBox = ::IsWindowEnabled(d.m_hWnd) != FALSE;
                b.EndDialog(IDYES);
            });
            box.InitModalIndirect(boxShape.Get());
            // A modal run nested in the main window's timer callback: it returns only after the
            // box has ended, so the next line sees the main window as the box left it.
            boxResult = static_cast<int>(box.DoModal());
            mainEnabledAfterBox = d.IsWindowEnabled() != FALSE;
            mainWindow = d.m_hWnd;
            d.EndDialog(0);
        });
        main.InitModalIndirect(shape.Get());
        m_pMainWnd = &main;
        mainResult = static_cast<int>(main.DoModal());
        // main is a local of this function, so the pointer must be cleared before it goes out of
        // scope.
        m_pMainWnd = nullptr;
        return FALSE;
    }
    int ExitInstance() override { return 5; }
    HWND mainWindow = nullptr, boxOwner = nullptr;
    // Starting values are the reverse of the expected ones, and mainResult's -2 is neither the
    // expected 0 nor the -1 of a failed DoModal, so a step that never ran shows up.
    bool mainEnabledDuringBox = true, mainEnabledAfterBox = false;
    int boxResult = 0, mainResult = -2;
};

}  // namespace

TEST(AfxApplication, MainWindowRunsModallyAndOwnsTheBoxesItShows)
{
    App app;
    // Constructing the object is enough to make it the current application; AfxWinMain then finds
    // it without being handed it.
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, const_cast<LPWSTR>(L""), SW_SHOWNORMAL), 5)
        << "InitInstance returned FALSE: ExitInstance's result";
    EXPECT_EQ(app.mainResult, 0);
    EXPECT_EQ(app.boxResult, IDYES);
    EXPECT_NE(app.mainWindow, nullptr);
    EXPECT_EQ(app.boxOwner, app.mainWindow);
    EXPECT_FALSE(app.mainEnabledDuringBox);
    EXPECT_TRUE(app.mainEnabledAfterBox);
}

TEST(AfxDialog, ModalLoopOffersIdleWorkUntilTheWindowWantsNoMore)
{
    // The window asks for two more idle calls after the first, and ends its run in the third.
    struct IdleDialog : TimedDialog {
        // The tick does nothing, but the timer still runs and its messages can interrupt a series
        // of idle calls.
        IdleDialog() : TimedDialog([](TimedDialog&, int) {}) {}
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_KICKIDLE) {
                // lParam is the idle count. A nonzero result asks for another call: counts 0 and 1
                // return TRUE, count 2 ends the run and returns FALSE.
                counts.push_back(static_cast<int>(lParam));
                if (lParam == 2)
                    EndDialog(IDOK);
                return lParam < 2;
            }
            return TimedDialog::WindowProc(msg, wParam, lParam);
        }
        std::vector<int> counts;
    } dialog;
    Template shape(L"Idle", 1);
    dialog.InitModalIndirect(shape.Get());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A message between idle calls (a timer, a paint on a busy machine) starts the count again at 0.
    ASSERT_GE(dialog.counts.size(), 3u);
    // Only the last three calls are fixed, since an interrupted series may come before them, as in
    // 0, 1, 0, 1, 2.
    EXPECT_EQ(std::vector<int>(dialog.counts.end() - 3, dialog.counts.end()), (std::vector<int>{0, 1, 2}));
    // Each count must be 0 or one more than its predecessor: 0, 1, 0, 1, 2 passes, while 0, 2
    // fails because 1 was expected.
    for (size_t i = 0; i < dialog.counts.size(); ++i)
        EXPECT_EQ(dialog.counts[i], i == 0 || dialog.counts[i] == 0 ? 0 : dialog.counts[i - 1] + 1)
            << "idle call " << i << ": counted on from the one before or from 0";
}
