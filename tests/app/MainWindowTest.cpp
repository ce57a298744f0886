// The main window in this process, run modally on the test's thread as the program runs it and driven
// from a helper thread the way the shell, a second copy of the program and Windows drive it; its glass band
// with the test seams in place of Wine's dwmapi and uxtheme.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/CVelthorncascadeDlg.h"
#include "controls/glass/AeroProcs.h"
#include "controls/glass/AeroSubclass.h"
#include "controls/glass/CGdiplusSession.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"
#include "tests/config/TestKey.h"
#include "tests/engine/EngineOnLaptop.h"
#include "tests/common/MainWindowSearch.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/seams/SeamClient.h"

namespace {

// What the shell was asked to do with the icon.
struct IconCall {
    // Every field is copied out of the caller's structure, so the record can still be compared
    // after the dialog and its data are gone.
    DWORD message;
    HWND window;
    UINT id, flags, callback;
    std::wstring tip;
};

// Tests read it only after Run has returned, when the helper thread is joined and the window is
// gone. SetUp empties it, so index 0 is the first call made in the current test.
std::vector<IconCall> g_iconCalls;
// Atomic because a script changes it on the helper thread while the fake reads it on the window's
// thread.
std::atomic<bool> g_shellAccepts{true};

// Takes the place of Shell_NotifyIconW through the dialog's static pointer. A call is recorded
// before its answer is chosen, so refused calls are in the list too; the taskbar test counts on
// finding the refused NIM_ADD at index 0.
BOOL WINAPI FakeShellNotifyIcon(DWORD message, PNOTIFYICONDATAW data)
{
    g_iconCalls.push_back({message, data->hWnd, data->uID, data->uFlags, data->uCallbackMessage, data->szTip});
    return g_shellAccepts ? TRUE : FALSE;
}

// The helper thread may run before DoModal has created the window, so the window is polled for by
// process id instead of being taken from the dialog object. Returns null when the time limit
// passes without one.
HWND WaitForMainWindow()
{
    HWND found = nullptr;
    // The assignment inside the predicate keeps the very handle that ended the poll; after a
    // timeout it holds the null of the last search.
    PollUntil([&] { return (found = FindMainWindow(::GetCurrentProcessId())) != nullptr; }, kPollBoundMs);
    return found;
}

// Until the window's thread has handled everything sent before, and its modal loop has been idle once.
void Settle(HWND window)
{
    ::SendMessageW(window, WM_NULL, 0, 0);
    ::SendMessageW(window, WM_NULL, 0, 0);
}

// Gives false when the wanted state has not come within kPollBoundMs. It can wait for either
// state, so callers need not know whether the change has already happened.
bool WaitForVisibility(HWND window, bool visible)
{
    return PollUntil(
        [&] {
            // Settling in each round lets queued messages and the loop's idle work take effect
            // before the visibility is read.
            Settle(window);
            return (::IsWindowVisible(window) != FALSE) == visible;
        },
        kPollBoundMs);
}

void Command(HWND window, UINT id)
{
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The icon's identifier travels in wParam and the mouse message in lParam. It is sent, not posted,
// so the handler has finished on return and its answer, 1 when it acted, can be checked.
LRESULT TrayDoubleClick(HWND window)
{
    return ::SendMessageW(window, WM_TRAYICON, IDC_TRAYICON, WM_LBUTTONDBLCLK);
}

// A missing key, a missing value and a value without data all come back as an empty vector, so a
// test that expects empty() accepts any of the three.
std::vector<uint8_t> ReadBinary(const std::wstring& keyPath, const wchar_t* name)
{
    HKEY key = nullptr;
    std::vector<uint8_t> bytes;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return bytes;
    DWORD size = 0;
    // Without a buffer the query only reports the size, which is then used to make room for the
    // data.
    if (::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        ::RegQueryValueExW(key, name, nullptr, nullptr, bytes.data(), &size);
        // The second query writes the number of bytes back into size, so the vector is cut down if
        // the value became shorter between the two calls.
        bytes.resize(size);
    }
    ::RegCloseKey(key);
    return bytes;
}

// Descendants of the main window with and without the tag with which the glass subclassing passes a window
// over.
struct Tags {
    // Counted in neither total. The test puts the status text here and checks it separately,
    // because it is the one descendant that must not carry the tag.
    HWND skipped;
    int tagged = 0;
    int untagged = 0;
};

// Answers TRUE on every path, since FALSE would stop EnumChildWindows and leave the totals short.
// The enumeration also reaches children of children, so controls inside the pages are counted.
BOOL CALLBACK CountTags(HWND child, LPARAM param)
{
    auto* tags = reinterpret_cast<Tags*>(param);
    if (child == tags->skipped)
        return TRUE;
    if (::GetWindowLongPtrW(child, GWLP_USERDATA) == kGlassPassOverTag)
        ++tags->tagged;
    else
        ++tags->untagged;
    return TRUE;
}

// The procedure installed at this moment. The glass tests compare it with AeroStaticProc, or with
// that of a neighbouring control, to tell whether a control has been subclassed.
WNDPROC ProcOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// The glass band runs only with a composed desktop: the test seams stand in for Wine's dwmapi and uxtheme
// (composition stays off until a test switches it on).
class GlassSeams {
public:
    GlassSeams() { dwm.SetComposition(false); }
    // Undoes both settings that a test may have changed, so the next test does not inherit them.
    // The body runs before the members are destroyed, so both seam clients can still be called.
    ~GlassSeams()
    {
        dwm.SetComposition(false);
        uxtheme.SetBufferedPaintInitResult(S_OK);
    }
    GlassSeams(const GlassSeams&) = delete;
    GlassSeams& operator=(const GlassSeams&) = delete;
    // The glass tests assert this first, because all their later expectations rest on what the two
    // seams answer and record.
    bool Loaded() const { return dwm.Loaded() && uxtheme.Loaded(); }

    // Declared first, so it is constructed before the two seam clients and destroyed after them.
    // No test uses it by name; it is held for its lifetime alone.
    CGdiplusSession gdiplus;
    seam::Dwm dwm;
    seam::Uxtheme uxtheme;
};

class MainWindowTest : public ::testing::Test {
protected:
    // The pointer is static and therefore shared by all dialogs in the process: the fake goes in
    // before a test creates its dialog, and TearDown puts the real function back.
    void SetUp() override
    {
        g_iconCalls.clear();
        g_shellAccepts = true;
        CVelthorncascadeDlg::s_shellNotifyIcon = FakeShellNotifyIcon;
    }
    void TearDown() override { CVelthorncascadeDlg::s_shellNotifyIcon = ::Shell_NotifyIconW; }

    // Runs the main window modally as start-up does while the script drives it from another thread.
    int Run(CVelthorncascadeDlg& dialog, const std::function<void(HWND)>& script)
    {
        // The driver has to exist before DoModal, which keeps this thread busy until the window
        // ends. A script therefore finishes by ending the window itself, with ID_TRAY_EXIT or with
        // a WM_ENDSESSION whose wParam is TRUE.
        wintest::ModalScript driver(
            [&] {
                HWND window = WaitForMainWindow();
                if (window == nullptr) {
                    ADD_FAILURE() << "the main window did not come";
                    return;
                }
                script(window);
            });
        app.m_pMainWnd = &dialog;
        const int result = static_cast<int>(dialog.DoModal());
        // The dialog is a local of the test while app is a member of the fixture and lives longer,
        // so the pointer must not stay behind.
        app.m_pMainWnd = nullptr;
        // Scripts capture locals of the test by reference. Joining before the return keeps those
        // locals alive for the script and makes what it stored in them readable by the caller.
        driver.Join();
        return result;
    }

    // Must stay above app: members are initialised in order of declaration, and app's initialiser
    // calls key.Path(). In the same way the key outlives the app at the end.
    TestKey key;
    CVelthorncascadeApp app{nullptr, key.Path()};
};

}  // namespace

// Tries the keys first, then the bare commands, then the system messages and the menu. After each
// attempt the same window must still exist and be able to come back; only ID_TRAY_EXIT may end the
// modal loop.
TEST_F(MainWindowTest, EnterEscCloseAndMinimizeNeverEndTheProgramButHideItToTheIcon)
{
    CVelthorncascadeDlg dialog(app);
    // With 1 the window appears when the modal loop first goes idle; the start-minimised test sets
    // 0 and it stays hidden.
    dialog.m_mayBeShown = 1;
    bool stillThere = false;
    const int result = Run(dialog, [&](HWND window) {
        ASSERT_TRUE(WaitForVisibility(window, true)) << "shown when the loop first goes idle";

        // Keys go through the dialog manager: Enter is IDOK, Esc IDCANCEL. Messages are handled in order,
        // so once Esc has hidden the window, Enter before it was handled too.
        ::PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitForVisibility(window, false)) << "Esc hides";
        EXPECT_TRUE(::IsWindow(window)) << "Enter did not end the program";
        EXPECT_EQ(TrayDoubleClick(window), 1);
        EXPECT_TRUE(WaitForVisibility(window, true)) << "a double-click on the icon shows it";
        // The icon must also bring the window to the front; a window shown behind others would
        // pass the visibility check alone.
        EXPECT_EQ(::GetForegroundWindow(), window);

        // The commands themselves, as a sheet page or the shell might send them.
        Command(window, IDOK);
        Command(window, IDCANCEL);
        EXPECT_TRUE(WaitForVisibility(window, false)) << "IDCANCEL hides";
        // Brings the window back for the first turn of the loop below, which asserts that it is
        // visible.
        TrayDoubleClick(window);

        struct Step {
            const char* what;
            std::function<void()> act;
        };
        const Step hiders[] = {
            {"WM_CLOSE", [&] { ::SendMessageW(window, WM_CLOSE, 0, 0); }},
            {"the close box", [&] { ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
            {"minimising", [&] { ::SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
            {"the menu's Hide", [&] { Command(window, ID_TRAY_HIDE); }},
        };
        // Each turn starts visible, hides the window one way and ends with the Show command. The
        // assertion at the top of the next turn, or the one after the loop, thus also checks that
        // Show worked.
        for (const Step& step : hiders) {
            ASSERT_TRUE(WaitForVisibility(window, true)) << step.what;
            step.act();
            EXPECT_TRUE(WaitForVisibility(window, false)) << step.what << " hides the window";
            // Hidden means hidden: an outside attempt to show it is suppressed.
            ::ShowWindowAsync(window, SW_SHOW);
            // ShowWindowAsync only queues its request. Without this wait the check could pass
            // merely because the request had not been handled yet.
            Settle(window);
            EXPECT_FALSE(::IsWindowVisible(window)) << step.what;
            Command(window, ID_TRAY_SHOW);
        }
        ASSERT_TRUE(WaitForVisibility(window, true)) << "the menu's Show";
        stillThere = ::IsWindow(window) != FALSE;
        Command(window, ID_TRAY_EXIT);
    });
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(result, 0) << "Exit ends the main window with 0";
}

// The first child of that id anywhere under the window.
HWND Descendant(HWND window, int id)
{
    // EnumChildWindows takes a plain function pointer, so the lambda may capture nothing; the
    // wanted id and the result travel together through the LPARAM.
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (::GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            // Stops at the first match in enumeration order. If nothing matches, found keeps its
            // null and the caller's assertion reports it.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(MainWindowTest, EveryNavigationCaptionIsShownWholeAndThePagesKeepTheirWidth)
{
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    const int result = Run(dialog, [&](HWND window) {
        ASSERT_TRUE(WaitForVisibility(window, true));
        HWND tree = Descendant(window, 101);
        ASSERT_NE(tree, nullptr) << "the navigation tree";
        RECT client{};
        ::GetClientRect(tree, &client);
        // A client rectangle starts at 0, so right is the width itself; 158 pixels is the least
        // accepted.
        EXPECT_GE(client.right, 160 - 2) << "never narrower than the configured column";
        int measured = 0;
        for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
            // Children have an item rectangle only while their parent is expanded; under a
            // collapsed one TreeView_GetItemRect fails.
            TreeView_Expand(tree, item, TVE_EXPAND);
            // Holds a root item and its direct children. Deeper levels are not walked, and the
            // count checked after the loop is what shows that two levels reach everything.
            std::vector<HTREEITEM> row{item};
            for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child))
                row.push_back(child);
            for (HTREEITEM shown : row) {
                wchar_t caption[64] = {};
                TVITEMW info{};
                info.mask = TVIF_TEXT;
                info.hItem = shown;
                // The tree writes the caption into this buffer from the window's thread, which
                // works because both threads belong to one process.
                info.pszText = caption;
                info.cchTextMax = 64;
                TreeView_GetItem(tree, &info);
                RECT text{};
                // TRUE asks for the rectangle of the text alone. The rectangle of the whole line
                // would say nothing about whether the caption fits.
                ASSERT_TRUE(TreeView_GetItemRect(tree, shown, &text, TRUE)) << caption;
                EXPECT_LE(text.right, client.right) << "cut: " << std::string(caption, caption + wcslen(caption));
                ++measured;
            }
        }
        // Without this count an empty or half-filled tree would pass, since the loop would have
        // had little or nothing to compare.
        EXPECT_EQ(measured, 10) << "every item of the tree was looked at";

        // The pages beside the column are as wide as their templates.
        HWND page = ::GetParent(Descendant(window, IDC_OVERVIEW_STATUS));
        ASSERT_NE(page, nullptr) << "the Overview page";
        RECT pageClient{};
        ::GetClientRect(page, &pageClient);
        // Goes in as dialog units and comes back in pixels for the page's own font, so the
        // comparison does not depend on the font size. Only the width is used.
        RECT templateSize{0, 0, 376, 250};
        ::MapDialogRect(page, &templateSize);
        EXPECT_GE(pageClient.right, templateSize.right);
        Command(window, ID_TRAY_EXIT);
    });
    EXPECT_EQ(result, 0);
}

TEST_F(MainWindowTest, StartMinimizedStaysHiddenUntilTheIconIsDoubleClicked)
{
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 0;
    Run(dialog, [&](HWND window) {
        // The idle moment at which an ordinary start shows the window must have passed, or the
        // next check would prove nothing.
        Settle(window);
        EXPECT_FALSE(::IsWindowVisible(window)) << "the loop's first idle shows nothing";
        // Another button than the icon's, or another mouse message, shows nothing either.
        ::SendMessageW(window, WM_TRAYICON, IDC_TRAYICON + 1, WM_LBUTTONDBLCLK);
        ::SendMessageW(window, WM_TRAYICON, IDC_TRAYICON, WM_LBUTTONDOWN);
        Settle(window);
        EXPECT_FALSE(::IsWindowVisible(window));
        EXPECT_EQ(TrayDoubleClick(window), 1);
        EXPECT_TRUE(WaitForVisibility(window, true));
        Command(window, ID_TRAY_EXIT);
    });
}

TEST_F(MainWindowTest, TheSessionClosesWhenTheLogOnEndsNotWhenItIsOnlyAsked)
{
    app.m_configStore.OpenSession();
    const std::vector<uint8_t> openToken = ReadBinary(key.Path(), L"SessionOpenToken");
    // Asserted before the window runs: the close token is compared with this value later, and two
    // empty vectors would be equal as well.
    ASSERT_EQ(openToken.size(), 32u);
    // A saved configuration that a confirmed restore of defaults deletes at the end.
    HKEY product = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_SET_VALUE, &product), ERROR_SUCCESS);
    // The content does not matter; the test only looks at whether the value is still there after
    // the window has ended.
    const BYTE stand[] = {1, 2, 3};
    ::RegSetValueExW(product, L"ConfigurationData", 0, REG_BINARY, stand, sizeof stand);
    ::RegCloseKey(product);
    app.m_restoreDefaultsAtExit = 1;

    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    const int result = Run(dialog, [&](HWND window) {
        // Another program may still veto: the question allows the end but closes nothing.
        EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
        EXPECT_TRUE(::IsWindow(window));
        EXPECT_TRUE(ReadBinary(key.Path(), L"SessionCloseToken").empty()) << "not closed on the question";
        // The end was called off.
        ::SendMessageW(window, WM_ENDSESSION, FALSE, 0);
        Settle(window);
        EXPECT_TRUE(::IsWindow(window));
        EXPECT_TRUE(ReadBinary(key.Path(), L"SessionCloseToken").empty()) << "not closed when called off";
        ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
        // When WM_ENDSESSION returns the process may be ended at any moment: the session is closed by then.
        EXPECT_EQ(ReadBinary(key.Path(), L"SessionCloseToken"), openToken);
    });
    // Differs from the 0 that Exit gives, so the caller of DoModal can tell the end of the log-on
    // from an Exit chosen in the menu.
    EXPECT_EQ(result, IDENDSESSION);
    EXPECT_TRUE(ReadBinary(key.Path(), L"ConfigurationData").empty()) << "the restore of defaults was carried out";
}

TEST_F(MainWindowTest, TheIconIsAddedAgainWhenTheTaskbarComesBack)
{
    g_shellAccepts = false;  // no notification area yet, as under a bare X server
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    // Kept for comparison with the recorded handles after the window has gone; only its value is
    // used then.
    HWND seen = nullptr;
    Run(dialog, [&](HWND window) {
        seen = window;
        ASSERT_TRUE(WaitForVisibility(window, true)) << "the window works without an icon";
        // A refused NIM_ADD must leave the mark clear while the window carries on as usual.
        EXPECT_FALSE(dialog.m_iconShown);
        // Has to be switched before the message is sent, because the handler calls the fake before
        // SendMessageW returns.
        g_shellAccepts = true;
        ::SendMessageW(window, CVelthorncascadeDlg::TaskbarCreatedMessage(), 0, 0);
        EXPECT_TRUE(dialog.m_iconShown);
        // Explorer restarted once more: the icon is added once more.
        ::SendMessageW(window, CVelthorncascadeDlg::TaskbarCreatedMessage(), 0, 0);
        Command(window, ID_TRAY_EXIT);
    });
    // Four calls are the least possible: the refused add at the start, one add for each of the two
    // taskbar messages and the final delete. The last one is taken with back(), so further calls
    // in between do not upset the test.
    ASSERT_GE(g_iconCalls.size(), 4u);
    EXPECT_EQ(g_iconCalls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(g_iconCalls[1].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(g_iconCalls[2].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(g_iconCalls.back().message, static_cast<DWORD>(NIM_DELETE)) << "removed when the window goes";
    // The delete gets no exception: it must carry the same window, identifier, flags, callback and
    // tip as the adds.
    for (const IconCall& call : g_iconCalls) {
        EXPECT_EQ(call.window, seen);
        EXPECT_EQ(call.id, IDC_TRAYICON);
        EXPECT_EQ(call.flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(call.callback, WM_TRAYICON);
        EXPECT_EQ(call.tip, L"Tarnwick");
    }
}

TEST_F(MainWindowTest, TheTrayMenuOffersHideOrShowThenPowerMonitorAndExit)
{
    struct Seen {
        std::vector<std::wstring> texts;
        std::vector<UINT> ids;
    };
    // Runs on the helper thread while the window's thread is inside the menu's own loop. It copies
    // what the menu offers, closes it with Esc and leaves the judging to the end of the test.
    auto readOpenMenu = [](Seen* seen) {
        HWND menuWindow = nullptr;
        const bool open = PollUntil(
            [&] {
                // #32768 is the system's class for popup menu windows. Such a window can exist
                // before it is on screen, hence the added visibility check.
                menuWindow = ::FindWindowW(L"#32768", nullptr);
                return menuWindow != nullptr && ::IsWindowVisible(menuWindow);
            },
            kPollBoundMs);
        // Leaves the record empty, so a menu that never opened shows up as a failed comparison
        // after Run.
        if (!open)
            return;
        // The popup window answers MN_GETHMENU with the handle of the menu it displays.
        HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            seen->texts.push_back(text);
            seen->ids.push_back(::GetMenuItemID(menu, i));
        }
        ::PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        // Waits until this menu is gone, so that the search for the second menu cannot find the
        // first one again.
        PollUntil([&] { return !::IsWindowVisible(menuWindow); }, kPollBoundMs);
    };

    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    Seen whileShown, whileHidden;
    Run(dialog, [&](HWND window) {
        ASSERT_TRUE(WaitForVisibility(window, true));
        ::PostMessageW(window, WM_TRAYICON, IDC_TRAYICON, WM_RBUTTONDOWN);
        // The click before this is posted because its handler does not return while the menu is
        // open; SendMessageW would block the very thread that has to read and close it.
        readOpenMenu(&whileShown);
        Command(window, ID_TRAY_HIDE);
        ASSERT_TRUE(WaitForVisibility(window, false));
        ::PostMessageW(window, WM_TRAYICON, IDC_TRAYICON, WM_CONTEXTMENU);
        // This menu was opened with WM_CONTEXTMENU and the first with WM_RBUTTONDOWN, so both
        // triggers are covered along with both states of the window.
        readOpenMenu(&whileHidden);
        Command(window, ID_TRAY_EXIT);
    });
    EXPECT_EQ(whileShown.texts,
              (std::vector<std::wstring>{L"&Hide Configuration Window", L"Power Monitor", L"Exit"}));
    EXPECT_EQ(whileShown.ids, (std::vector<UINT>{ID_TRAY_HIDE, ID_TRAY_POWERMONITOR, ID_TRAY_EXIT}));
    EXPECT_EQ(whileHidden.texts,
              (std::vector<std::wstring>{L"&Show Configuration Window", L"Power Monitor", L"Exit"}));
    EXPECT_EQ(whileHidden.ids, (std::vector<UINT>{ID_TRAY_SHOW, ID_TRAY_POWERMONITOR, ID_TRAY_EXIT}));
}

TEST_F(MainWindowTest, TheEngineKnowsTheWindowWhileItRunsAndPowerSourcesChooseTheProfile)
{
    EngineOnLaptop laptop("core2duo-mobile");
    ASSERT_TRUE(laptop.opened);
    CCpuEngine& engine = laptop.Start();
    std::unique_ptr<CPolicyManager> policies(new CPolicyManager(&engine, true));
    policies->m_batteryProfile = kNoManagementProfile;  // transitions off
    policies->m_acProfile = 3;                          // "High Performance": thresholds 40 and 20
    // The app gets bare pointers; the engine still belongs to laptop and the policy manager to the
    // unique_ptr.
    app.m_pCpuEngine = &engine;
    app.m_pPolicyManager = policies.get();

    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    HWND registered = nullptr, window = nullptr;
    Run(dialog, [&](HWND w) {
        window = w;
        Settle(w);
        // Read while the window is alive, because the registration is expected to be gone once Run
        // returns.
        registered = engine.NotifyWindow();
        struct Case {
            LPARAM lParam;
            bool transitions;
        };
        // 1 is AC power; 0, the 255 of an unknown line status and anything else are battery.
        const Case cases[] = {{1, true}, {0, false}, {1, true}, {255, false}, {1, true}, {7, false}};
        for (const Case& c : cases) {
            ::SendMessageW(w, WM_POWERSOURCECHANGED, 0, c.lParam);
            EXPECT_EQ(engine.TransitionsOn(), c.transitions) << "lParam " << c.lParam;
            // The thresholds are compared only under the AC profile, since the battery profile
            // chosen above has transitions off.
            if (c.transitions) {
                EXPECT_EQ(engine.Tunables().increaseThreshold, 40) << "the AC profile's speed policy";
            }
        }
        Command(w, ID_TRAY_EXIT);
    });
    EXPECT_EQ(registered, window) << "registered from the window's initialisation";
    EXPECT_EQ(engine.NotifyWindow(), nullptr) << "unregistered when the window went";
    // The fixture's app outlives this test's locals, so both pointers are cleared before the
    // objects behind them go. The policy manager is then deleted before the engine it points to.
    app.m_pPolicyManager = nullptr;
    app.m_pCpuEngine = nullptr;
    policies.reset();
}

TEST_F(MainWindowTest, TheGlassBandIsHandedToTheGlassSubclassingOnceThemesAndCompositionAreOnAndThatSucceeds)
{
    GlassSeams glass;
    ASSERT_TRUE(glass.Loaded()) << "the test seams are not in place (TARNWICK_TEST_SEAMS)";
    app.m_isVistaOrLater = 1;
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    Run(dialog, [&](HWND window) {
        ASSERT_TRUE(WaitForVisibility(window, true));
        HWND text = ::GetDlgItem(window, IDC_STATUS_TEXT);
        HWND icon = ::GetDlgItem(window, IDC_STATUS_ICON);
        ASSERT_NE(text, nullptr);
        // A theme without composition: every descendant but the status text is tagged, nothing attached.
        Tags tags{text};
        ::EnumChildWindows(window, CountTags, reinterpret_cast<LPARAM>(&tags));
        // Keeps the next check honest: with no descendants at all, the untagged count would be 0
        // too.
        EXPECT_GT(tags.tagged, 0);
        EXPECT_EQ(tags.untagged, 0);
        EXPECT_NE(::GetWindowLongPtrW(text, GWLP_USERDATA), kGlassPassOverTag);
        // The mark records a successful hand-over to the subclassing, not the tagging itself: the
        // descendants already carry their tags here while it is still 0.
        EXPECT_EQ(dialog.m_glassTagged, 0);
        EXPECT_EQ(AeroStateOf(window), nullptr);
        EXPECT_EQ(glass.dwm.ExtendFrameCount(), 0) << "no glass frame without composition";

        // Composition comes on, but the subclassing fails: the frame is extended, the mark stays 0.
        glass.uxtheme.SetBufferedPaintInitResult(E_FAIL);
        glass.dwm.SetComposition(true);
        ::SendMessageW(window, WM_DWMCOMPOSITIONCHANGED, 0, 0);
        HWND extended = nullptr;
        MARGINS margins{};
        ASSERT_TRUE(glass.dwm.LastExtendFrame(&extended, &margins));
        EXPECT_EQ(extended, window);
        EXPECT_EQ(margins.cxLeftWidth, 0);
        EXPECT_EQ(margins.cxRightWidth, 0);
        EXPECT_EQ(margins.cyTopHeight, 0);
        // Only the bottom edge is extended, by exactly the height of the status band.
        EXPECT_EQ(margins.cyBottomHeight, kStatusBandHeight);
        // The mark has to stay 0 after a failure, because that is what leaves the next theme
        // change free to try again.
        EXPECT_EQ(dialog.m_glassTagged, 0);
        EXPECT_EQ(AeroStateOf(window), nullptr);
        EXPECT_EQ(ProcOf(text), ProcOf(icon)) << "the label keeps its own procedure";

        // The next theme change tries again and succeeds; only the status text gets a glass procedure.
        glass.uxtheme.SetBufferedPaintInitResult(S_OK);
        EXPECT_EQ(::SendMessageW(window, WM_THEMECHANGED, 0, 0), 1);
        EXPECT_EQ(dialog.m_glassTagged, 1);
        // Kept so that the pointer can be compared after one more theme change; an equal pointer
        // shows that the existing state was left in place.
        const AeroSubclassState* state = AeroStateOf(window);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(ProcOf(text), AeroStaticProc);
        EXPECT_EQ(AeroStateOf(icon), nullptr) << "tagged";
        EXPECT_EQ(AeroStateOf(::GetDlgItem(window, IDC_LOGO)), nullptr) << "tagged";
        ::SendMessageW(window, WM_THEMECHANGED, 0, 0);
        EXPECT_EQ(AeroStateOf(window), state) << "handed over once";

        // The status text, shown with a help text as the status banner shows it, now paints on glass as
        // composited text with a glow.
        glass.uxtheme.Reset();
        ::SendMessageW(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Help text on glass"));
        ::ShowWindow(text, SW_SHOW);
        ::RedrawWindow(text, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Settle(window);
        // The seam may have recorded other texts as well, so the list is searched for the one just
        // set; the flag catches the case that it was never drawn.
        bool drawn = false;
        for (const SeamText& t : glass.uxtheme.Texts()) {
            if (std::wstring(t.text) == L"Help text on glass") {
                drawn = true;
                EXPECT_STREQ(t.themeClass, L"ControlPanelStyle");
                EXPECT_TRUE(t.composited);
                EXPECT_EQ(t.glowSize, 12);
            }
        }
        EXPECT_TRUE(drawn);
        ::SendMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    });
}

TEST_F(MainWindowTest, WithCompositionFromTheStartTheGlassBandIsHandedOverAtInitialisation)
{
    GlassSeams glass;
    ASSERT_TRUE(glass.Loaded()) << "the test seams are not in place (TARNWICK_TEST_SEAMS)";
    // Switched on before the window exists. The script sends neither a composition nor a theme
    // message, so the hand-over can only come from the window's own start.
    glass.dwm.SetComposition(true);
    app.m_isVistaOrLater = 1;
    CVelthorncascadeDlg dialog(app);
    dialog.m_mayBeShown = 1;
    Run(dialog, [&](HWND window) {
        Settle(window);
        EXPECT_EQ(dialog.m_glassTagged, 1);
        EXPECT_NE(AeroStateOf(window), nullptr);
        EXPECT_EQ(ProcOf(::GetDlgItem(window, IDC_STATUS_TEXT)), AeroStaticProc);
        EXPECT_EQ(app.m_compositionEnabled, TRUE);
        EXPECT_EQ(app.m_themeActive, 1);
        ::SendMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    });
}
