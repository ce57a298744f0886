// The themed buttons in a real dialog, pressed the way a user presses them (the system's mouse and
// keyboard input): the BUTTON-based button, the window-based button attached to a push button, and
// windows of the library's own classes from the dialog template.
#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

#include "controls/buttons/CButtonVE.h"
#include "controls/buttons/CButtonVE2.h"
#include "controls/buttons/CButtonVE2_Image.h"
#include "controls/buttons/CButtonVE2_Menu.h"
#include "controls/buttons/CButtonVE2_Task.h"
#include "controls/ControlLibraryClasses.h"
#include "controls/UxThemeLibrary.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/controls/buttons/ButtonTestDialogs.h"

namespace {

// A bound that only stops a hang.
constexpr DWORD kClickTimeoutMs = kPollBoundMs;

POINT CentreOf(HWND window)
{
    RECT r;
    ::GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Offers each message to the framework first (dialog keys), then translates and dispatches it.
void FrameworkDispatch(MSG& msg)
{
    if (!AfxPreTranslateMessage(&msg))
        TranslateAndDispatch(msg);
}

// Runs the thread's messages through the framework until pred holds or the time is up; true when it held.
template <class Pred>
bool PumpUntil(Pred pred, DWORD timeoutMs)
{
    return PollUntil(pred, timeoutMs, 20, FrameworkDispatch);
}

// Mouse input at a screen point. The points are absolute: a cursor moved by SetCursorPos reaches Wine's
// input queue later than input sent right after it, which would then land at the old place.
INPUT MouseInput(POINT at, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(at.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(at.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// Moves the pointer and waits until the system reports it there: under Wine, GetCursorPos (which the
// buttons' hot tracking reads) follows sent input a little later, and a press sent at once would be
// judged by the old position. A failure when it did not get there.
::testing::AssertionResult MoveMouseTo(POINT at)
{
    INPUT move = MouseInput(at, 0);
    ::SendInput(1, &move, sizeof(INPUT));
    POINT now{};
    if (PumpUntil([&] { return ::GetCursorPos(&now) && now.x == at.x && now.y == at.y; }, kClickTimeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the cursor did not reach (" << at.x << ", " << at.y << "); it is at ("
                                         << now.x << ", " << now.y << ")";
}

::testing::AssertionResult ClickMouseAt(POINT at)
{
    ::testing::AssertionResult moved = MoveMouseTo(at);
    if (!moved)
        return moved;
    INPUT press[2] = {MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP)};
    ::SendInput(2, press, sizeof(INPUT));
    return moved;
}

void PressKey(WORD key)
{
    INPUT press[2]{};
    press[0].type = press[1].type = INPUT_KEYBOARD;
    press[0].ki.wVk = press[1].ki.wVk = key;
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, press, sizeof(INPUT));
}

// The test dialog, counting the notifications it receives by control and code.
class ButtonHost : public CDialog {
public:
    ButtonHost()
    {
        Create(IDD_BUTTON_TEST, nullptr);
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        UpdateWindow();
    }
    ~ButtonHost() override { DestroyWindow(); }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_control.SubclassDlgItem(IDC_CONTROL_BUTTON, this);
        m_attached.SubclassDlgItem(IDC_ATTACHED_BUTTON, this);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        ++notifications[{LOWORD(wParam), HIWORD(wParam)}];
        return TRUE;
    }
    // Menu commands: 2001 is handled, 2002 is handled but switched off by its update, others are not.
    BOOL HasCommandHandler(UINT id) override { return id == kHandled || id == kSwitchedOff; }
    BOOL OnUpdateCmdUI(CCmdUI* item) override
    {
        if (item->m_nID != kSwitchedOff)
            return FALSE;
        item->Enable(FALSE);
        return TRUE;
    }
    // A menu that opens is counted and closed again at once; so is its close, and the marker message.
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (msg == kMarker)
            ++markers;
        if (msg == WM_EXITMENULOOP)
            ++menusClosed;
        if (msg == WM_ENTERMENULOOP) {
            ++menusOpened;
            ::SetTimer(m_hWnd, kEndMenuTimer, 50, [](HWND window, UINT, UINT_PTR id, DWORD) {
                ::KillTimer(window, id);
                ::EndMenu();
            });
        }
        return CDialog::OnWndMsg(msg, wParam, lParam, result);
    }
    static constexpr UINT kHandled = 2001;
    static constexpr UINT kSwitchedOff = 2002;
    static constexpr UINT kUnhandled = 2003;
    static constexpr UINT_PTR kEndMenuTimer = 77;
    static constexpr UINT kMarker = WM_APP + 7;
    int menusOpened = 0;
    int menusClosed = 0;
    int markers = 0;
    int Clicks(int id) const
    {
        auto found = notifications.find({id, BN_CLICKED});
        return found == notifications.end() ? 0 : found->second;
    }
    int AllNotifications() const
    {
        int all = 0;
        for (const auto& n : notifications)
            all += n.second;
        return all;
    }
    std::string Describe() const
    {
        std::string all;
        for (const auto& n : notifications)
            all += std::to_string(n.first.first) + "/" + std::to_string(n.first.second) + " x" +
                   std::to_string(n.second) + "; ";
        return all;
    }
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // Until the thread has handled every message posted to it before this call (posted messages are
    // handled in order); false when that did not happen within the bound.
    bool HandledWhatWasPosted()
    {
        const int seen = markers;
        PostMessage(kMarker, 0, 0);
        return PumpUntil([&] { return markers > seen; }, kClickTimeoutMs);
    }
    void Focus(int id) { SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE); }

    std::map<std::pair<int, int>, int> notifications;
    CButtonVE m_control;
    CButtonVE2 m_attached;
};

class Buttons : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterControlLibraryClasses();
        LoadUxThemeLibrary();
    }
};

}  // namespace

TEST_F(Buttons, EveryPressByMouseEnterOrSpaceGivesExactlyOneClick)
{
    ButtonHost host;
    ASSERT_NE(host.m_hWnd, nullptr);
    const int ids[] = {IDC_CONTROL_BUTTON, IDC_ATTACHED_BUTTON, IDC_OWN_CLASS_BUTTON};
    const struct {
        const char* how;
        bool mouse;
        WORD key;
    } presses[] = {{"mouse", true, 0}, {"Enter", false, VK_RETURN}, {"Space", false, VK_SPACE}};
    for (int id : ids) {
        for (const auto& press : presses) {
            SCOPED_TRACE(testing::Message() << "control " << id << " pressed by " << press.how);
            host.notifications.clear();
            if (press.mouse) {
                ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(id))));
            } else {
                host.Focus(id);
                EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == host.Item(id); }, kClickTimeoutMs));
                PressKey(press.key);
            }
            EXPECT_TRUE(PumpUntil([&] { return host.Clicks(id) >= 1; }, kClickTimeoutMs));
            // A click on another button after it: input is handled in order, so once that click has come,
            // whatever the press gave has come too.
            ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(IDC_OWN_TASK_BUTTON))));
            EXPECT_TRUE(PumpUntil([&] { return host.Clicks(IDC_OWN_TASK_BUTTON) == 1; }, kClickTimeoutMs));
            EXPECT_EQ(host.Clicks(id), 1);
            EXPECT_EQ(host.AllNotifications(), 2) << "no other notification, no IDOK";
        }
    }
}

TEST_F(Buttons, ADisabledButtonGivesNoClick)
{
    ButtonHost host;
    for (int id : {IDC_CONTROL_BUTTON, IDC_ATTACHED_BUTTON, IDC_OWN_CLASS_BUTTON}) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        host.notifications.clear();
        ::EnableWindow(host.Item(id), FALSE);
        ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(id))));
        // A click on an enabled button after it: input is handled in order, so once that click has come,
        // the disabled button has had its press.
        ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(IDC_OWN_TASK_BUTTON))));
        EXPECT_TRUE(PumpUntil([&] { return host.Clicks(IDC_OWN_TASK_BUTTON) == 1; }, kClickTimeoutMs));
        EXPECT_EQ(host.Clicks(id), 0) << host.Describe();
        EXPECT_EQ(host.AllNotifications(), 1) << host.Describe();
        ::EnableWindow(host.Item(id), TRUE);
    }
}

TEST_F(Buttons, AMouseReleaseOutsideTheButtonIsNoClick)
{
    ButtonHost host;
    for (int id : {IDC_CONTROL_BUTTON, IDC_ATTACHED_BUTTON, IDC_OWN_CLASS_BUTTON}) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        host.notifications.clear();
        RECT dialog;
        ::GetWindowRect(host.m_hWnd, &dialog);
        const POINT inside = CentreOf(host.Item(id));
        const POINT outside{dialog.right - 10, dialog.bottom - 10};
        ASSERT_TRUE(MoveMouseTo(inside));
        INPUT down = MouseInput(inside, MOUSEEVENTF_LEFTDOWN);
        ::SendInput(1, &down, sizeof(INPUT));
        ASSERT_TRUE(MoveMouseTo(outside));
        INPUT up = MouseInput(outside, MOUSEEVENTF_LEFTUP);
        ::SendInput(1, &up, sizeof(INPUT));
        ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(IDC_OWN_TASK_BUTTON))));
        EXPECT_TRUE(PumpUntil([&] { return host.Clicks(IDC_OWN_TASK_BUTTON) == 1; }, kClickTimeoutMs));
        EXPECT_EQ(host.Clicks(id), 0);
    }
}

TEST_F(Buttons, ThemeStatesFollowTheDefaultTheMouseAndEnabling)
{
    ButtonHost host;
    if (!vetheme::OpenButtonTheme(host.m_hWnd))
        GTEST_SKIP() << "visual styles are off in this prefix";
    ASSERT_TRUE(MoveMouseTo(POINT{0, 0}));
    host.Focus(IDC_OWN_TASK_BUTTON);
    host.Focus(IDC_CONTROL_BUTTON);  // the dialog manager makes the focused push button the default one
    EXPECT_TRUE(PumpUntil([&] { return host.m_control.ThemeState() == buttonve::kDefaulted; }, kClickTimeoutMs))
        << "state " << host.m_control.ThemeState();
    EXPECT_TRUE(host.m_control.IsDefault());

    ASSERT_TRUE(MoveMouseTo(CentreOf(host.Item(IDC_CONTROL_BUTTON))));
    EXPECT_TRUE(PumpUntil([&] { return host.m_control.ThemeState() == buttonve::kHot; }, kClickTimeoutMs))
        << "state " << host.m_control.ThemeState();

    ::EnableWindow(host.Item(IDC_CONTROL_BUTTON), FALSE);
    EXPECT_TRUE(PumpUntil([&] { return host.m_control.ThemeState() == buttonve::kDisabled; }, kClickTimeoutMs))
        << "state " << host.m_control.ThemeState();
    EXPECT_FALSE(host.m_control.IsHot());

    // The window-based button shows the defaulted look while it has the focus.
    ::EnableWindow(host.Item(IDC_CONTROL_BUTTON), TRUE);
    ASSERT_TRUE(MoveMouseTo(POINT{0, 0}));
    host.Focus(IDC_ATTACHED_BUTTON);
    EXPECT_TRUE(PumpUntil([&] { return host.m_attached.ThemeState() == buttonve::kDefaulted; }, kClickTimeoutMs))
        << "state " << host.m_attached.ThemeState();
}

TEST_F(Buttons, WindowsOfTheLibraryClassesGetTheirObjectsAndKeepTheirText)
{
    const size_t before = AfxHandleMapSize();
    {
        ButtonHost host;
        auto* own = dynamic_cast<CButtonVE2*>(CWnd::FromHandlePermanent(host.Item(IDC_OWN_CLASS_BUTTON)));
        ASSERT_NE(own, nullptr) << "the template's control got its object without any code in the dialog";
        CString text;
        own->GetWindowText(text);
        EXPECT_STREQ(text.GetString(), L"Own class") << "the text given at creation is kept";
        auto* task = dynamic_cast<CButtonVE2_Task*>(CWnd::FromHandlePermanent(host.Item(IDC_OWN_TASK_BUTTON)));
        ASSERT_NE(task, nullptr);

        // An object that makes its own window of the class is not given a second one.
        auto* made = new CButtonVE2;  // owned by its window from its creation on
        ASSERT_TRUE(made->CreateEx(0, L"CButtonVE2", L"Made", WS_CHILD | WS_VISIBLE, CRect(8, 120, 80, 140), &host, 950));
        EXPECT_EQ(CWnd::FromHandlePermanent(made->m_hWnd), made);
        made->GetWindowText(text);
        EXPECT_STREQ(text.GetString(), L"Made");
        EXPECT_EQ(AfxHandleMapSize(), before + 7) << "dialog, two attached buttons, four class windows";
    }
    EXPECT_EQ(AfxHandleMapSize(), before) << "every window's object is unbound when the dialog goes";
}

TEST_F(Buttons, TheMenuButtonKeepsTheItemsOfEveryMenuItIsGiven)
{
    ButtonHost host;
    auto* button = dynamic_cast<CButtonVE2_Menu*>(CWnd::FromHandlePermanent(host.Item(IDC_OWN_MENU_BUTTON)));
    ASSERT_NE(button, nullptr);
    CMenu first, second, sub;
    first.CreatePopupMenu();
    first.AppendMenu(MF_STRING, ButtonHost::kHandled, L"One");
    first.AppendMenu(MF_SEPARATOR);
    first.AppendMenu(MF_STRING, ButtonHost::kSwitchedOff, L"Two");
    second.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 2100, L"Inside");
    second.AppendMenu(MF_STRING, ButtonHost::kUnhandled, L"Three");
    second.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"More");
    EXPECT_TRUE(button->SetMenu(&first));
    EXPECT_TRUE(button->SetMenu(&second));
    EXPECT_FALSE(button->SetMenu(nullptr));
    ASSERT_EQ(button->m_itemTexts.size(), 4u) << "the second menu's items follow the first's; no submenu";
    EXPECT_STREQ(button->m_itemTexts[0].GetString(), L"One");
    EXPECT_STREQ(button->m_itemTexts[1].GetString(), L"");
    EXPECT_STREQ(button->m_itemTexts[3].GetString(), L"Three");
    const std::vector<UINT> commands{ButtonHost::kHandled, 0, ButtonHost::kSwitchedOff, ButtonHost::kUnhandled};
    EXPECT_EQ(button->m_itemCommands, commands);
}

TEST_F(Buttons, MenuItemsAreUpdatedAgainstTheOwnerBeforeTheMenuOpens)
{
    ButtonHost host;
    auto* button = dynamic_cast<CButtonVE2_Menu*>(CWnd::FromHandlePermanent(host.Item(IDC_OWN_MENU_BUTTON)));
    ASSERT_NE(button, nullptr);
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, ButtonHost::kHandled, L"Handled");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ButtonHost::kSwitchedOff, L"Switched off");
    popup.AppendMenu(MF_STRING, ButtonHost::kUnhandled, L"Unhandled");
    popup.AppendMenu(MF_STRING, SC_CLOSE, L"System");
    button->UpdateMenuItems(&popup);
    auto grayed = [&](int position) { return (::GetMenuState(popup, position, MF_BYPOSITION) & MF_GRAYED) != 0; };
    EXPECT_FALSE(grayed(0)) << "a handled command";
    EXPECT_TRUE(grayed(2)) << "switched off by its update";
    EXPECT_TRUE(grayed(3)) << "no handler";
    EXPECT_FALSE(grayed(4)) << "system commands are left alone";
}

TEST_F(Buttons, SpaceOpensTheMenuAtItsReleaseAndAClickAtOnce)
{
    ButtonHost host;
    host.Focus(IDC_OWN_MENU_BUTTON);
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == host.Item(IDC_OWN_MENU_BUTTON); }, kClickTimeoutMs));
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = VK_SPACE;
    ::SendInput(1, &down, sizeof(INPUT));
    // The thread's key state turns to "down" when it takes the press from its queue, and the poll hands the
    // press to the button before it looks; whatever the button posted in answer is handled after that. (A
    // menu opened at the press ends the wait too: its own loop may take the key's state along.)
    ASSERT_TRUE(PumpUntil([&] { return ::GetKeyState(VK_SPACE) < 0 || host.menusOpened > 0; }, kClickTimeoutMs));
    ASSERT_TRUE(host.HandledWhatWasPosted());
    EXPECT_EQ(host.menusOpened, 0) << "not at the key's press";
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(1, &up, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return host.menusOpened == 1; }, kClickTimeoutMs));

    ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(IDC_OWN_MENU_BUTTON))));
    EXPECT_TRUE(PumpUntil([&] { return host.menusOpened == 2 && host.menusClosed == 2; }, kClickTimeoutMs));
    // A click on another button after it: input is handled in order, so once that click has come, the
    // rest of the press (its release) has been handled too.
    ASSERT_TRUE(ClickMouseAt(CentreOf(host.Item(IDC_OWN_TASK_BUTTON))));
    EXPECT_TRUE(PumpUntil([&] { return host.Clicks(IDC_OWN_TASK_BUTTON) == 1; }, kClickTimeoutMs));
    ASSERT_TRUE(host.HandledWhatWasPosted());
    EXPECT_EQ(host.menusOpened, 2) << "one menu per press";
}

TEST_F(Buttons, WithoutAThemeTheButtonsPaintTheClassicFace)
{
    ButtonHost host;
    host.Focus(IDC_OWN_TASK_BUTTON);  // no focus frame on the buttons looked at
    for (int id : {IDC_CONTROL_BUTTON, IDC_OWN_CLASS_BUTTON}) {
        SCOPED_TRACE(testing::Message() << "control " << id);
        HWND button = host.Item(id);
        // Visual styles off for this window alone: the theme change reaches the button, which repaints.
        ::SetWindowTheme(button, L" ", L" ");
        RECT client{};
        ::GetClientRect(button, &client);
        PumpUntil([&] { return wintest::Capture(button).At(6, client.bottom / 2) == ::GetSysColor(COLOR_BTNFACE); },
                  kClickTimeoutMs);
        const wintest::Pixels p = wintest::Capture(button);
        EXPECT_EQ(p.At(6, client.bottom / 2), ::GetSysColor(COLOR_BTNFACE)) << "the face";
        EXPECT_EQ(p.At(client.right - 1, client.bottom - 1), ::GetSysColor(COLOR_3DDKSHADOW)) << "the raised frame";
    }
}

TEST_F(Buttons, AnImageButtonOwnsOneCopyOfEachImageAndFreesWhatItReplaces)
{
    auto bitmap = [] { return ::CreateBitmap(14, 14, 1, 32, nullptr); };
    auto alive = [](HBITMAP b) {
        BITMAP info{};
        return ::GetObjectW(b, sizeof(info), &info) != 0;
    };
    HBITMAP first = bitmap(), second = bitmap(), hot = bitmap(), hotAgain = bitmap();
    {
        CButtonVE2_Image button;
        button.SetBitmap(first);
        button.SetBitmap(second);
        EXPECT_FALSE(alive(first)) << "the replaced image is freed";
        button.SetBitmap(second);
        EXPECT_TRUE(alive(second)) << "giving the same image again keeps it";
        button.SetHotBitmap(hot);
        button.SetHotBitmap(hotAgain);
        EXPECT_FALSE(alive(hot));
        EXPECT_TRUE(alive(hotAgain));
    }
    EXPECT_FALSE(alive(second)) << "the button frees what it holds";
    EXPECT_FALSE(alive(hotAgain));
}

namespace {

// A themed button whose background is one plain colour per state, and which notes the colour at its
// centre once the background and the fade are drawn: what the paint would show.
class ColourButton : public CButtonVE {
public:
    static COLORREF StateColour(int state) { return state == buttonve::kDisabled ? RGB(0, 0, 255) : RGB(255, 0, 0); }

    void DrawThemedBackground(HDC, CDC* dc, HTHEME, int state, RECT* client, RECT* content) override
    {
        dc->FillSolidRect(client, StateColour(state));
        *content = *client;
    }
    void DrawContent(CDC* dc, HTHEME, DWORD, RECT client, RECT, RECT, UINT, BOOL) override
    {
        shown = ::GetPixel(dc->m_hDC, (client.left + client.right) / 2, (client.top + client.bottom) / 2);
    }
    COLORREF shown = CLR_INVALID;
};

// Near enough to a colour for a blend that is all but finished or barely started.
bool Near(COLORREF seen, COLORREF expected)
{
    const auto close = [](int a, int b) { return a - b <= 12 && b - a <= 12; };
    return close(GetRValue(seen), GetRValue(expected)) && close(GetGValue(seen), GetGValue(expected)) &&
           close(GetBValue(seen), GetBValue(expected));
}

}  // namespace

TEST_F(Buttons, AStateChangeDuringAFadeStartsFromThePictureAsItStands)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"Fade host", WS_POPUP | WS_VISIBLE, CRect(300, 300, 420, 360), nullptr, 0));
    HWND control = ::CreateWindowW(L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 80, 30, host.m_hWnd,
                                   reinterpret_cast<HMENU>(100), nullptr, nullptr);
    ColourButton button;
    ASSERT_TRUE(button.SubclassWindow(control));
    if (!vetheme::OpenButtonTheme(control) || !button.IsVistaOrLater()) {
        host.DestroyWindow();
        GTEST_SKIP() << "no visual styles or no fades here";
    }
    ASSERT_TRUE(MoveMouseTo(POINT{0, 0}));
    // Painted at once, without running the thread's messages: no timer tick moves a fade on meanwhile.
    const auto paint = [&] { ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    paint();
    ASSERT_EQ(button.ThemeState(), buttonve::kNormal);
    EXPECT_EQ(button.shown, ColourButton::StateColour(buttonve::kNormal));

    // Disabled: the fade from the normal look starts, so the button still looks all but normal.
    ::EnableWindow(control, FALSE);
    paint();
    ASSERT_EQ(button.ThemeState(), buttonve::kDisabled);
    EXPECT_TRUE(Near(button.shown, ColourButton::StateColour(buttonve::kNormal))) << std::hex << button.shown;

    // Enabled again before that fade has moved: the new fade starts from that same picture, not from the
    // plain disabled look, so the button does not jump to it for a frame.
    ::EnableWindow(control, TRUE);
    paint();
    ASSERT_EQ(button.ThemeState(), buttonve::kNormal);
    EXPECT_TRUE(Near(button.shown, ColourButton::StateColour(buttonve::kNormal))) << std::hex << button.shown;
    host.DestroyWindow();
}
