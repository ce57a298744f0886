// The power monitor's window in this process: it initialises once (one tab per page), closing it destroys
// the window and its pages without selecting a page on the way out and takes the menu off the window before
// the menu is deleted, and the next opening starts afresh.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/CVelthorncascadeApp.h"
#include "app/monitor/CPowerMonitorSheet.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/config/TestKey.h"

namespace {

// Watches this thread's windows being made and destroyed while it lives.
class WindowEvents {
public:
    explicit WindowEvents(HWND watched)
    {
        s_watched = watched;
        s_created = 0;
        s_menuAtDestruction = reinterpret_cast<HMENU>(-1);
        m_hook = ::SetWindowsHookExW(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~WindowEvents()
    {
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
    }
    bool Hooked() const { return m_hook != nullptr; }
    // Windows made since.
    int Created() const { return s_created; }
    // The watched window's menu when its destruction began.
    HMENU MenuAtDestruction() const { return s_menuAtDestruction; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND)
            ++s_created;
        else if (code == HCBT_DESTROYWND && reinterpret_cast<HWND>(wParam) == s_watched)
            s_menuAtDestruction = ::GetMenu(s_watched);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline HWND s_watched = nullptr;
    static inline int s_created = 0;
    static inline HMENU s_menuAtDestruction = nullptr;
    HHOOK m_hook = nullptr;
};

}  // namespace

TEST(PowerMonitorSheet, InitialisesOnceAndClosingSelectsNoPageAndTakesTheMenuOffBeforeDeletingIt)
{
    TestKey key;
    CVelthorncascadeApp app{nullptr, key.Path()};  // no engine: the pages show nothing, which is enough here
    CPowerMonitorSheet sheet(app.Services());
    sheet.Open();
    HWND window = sheet.m_hWnd;
    ASSERT_TRUE(::IsWindow(window));
    wintest::PumpMessages();
    HMENU menu = ::GetMenu(window);
    ASSERT_NE(menu, nullptr) << "the window has its menu";
    for (WPARAM size : {ICON_BIG, ICON_SMALL})
        EXPECT_NE(::SendMessageW(window, WM_GETICON, size, 0), 0) << "the program's icon, not the system's default";
    HWND tab = reinterpret_cast<HWND>(::SendMessageW(window, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 4) << "one tab per page: the sheet initialised once";
    // Only the first page has a window: any page made on the way out would be one the close selected.
    {
        WindowEvents events(window);
        ASSERT_TRUE(events.Hooked());
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(window));
        EXPECT_EQ(events.Created(), 0) << "no page was selected (and made) while the pages went";
        EXPECT_EQ(events.MenuAtDestruction(), nullptr) << "the menu was off the window when it was destroyed";
    }
    EXPECT_FALSE(::IsMenu(menu)) << "and deleted with its object";
    EXPECT_FALSE(sheet.HasPages());

    sheet.Open();
    ASSERT_TRUE(::IsWindow(sheet.m_hWnd)) << "the next opening makes a fresh window";
    EXPECT_TRUE(sheet.HasPages());
    EXPECT_NE(::GetMenu(sheet.m_hWnd), nullptr);
    ::SendMessageW(sheet.m_hWnd, WM_CLOSE, 0, 0);
}
