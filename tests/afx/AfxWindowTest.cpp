// The handle map, message dispatch and reflection of the framework.
#include <gtest/gtest.h>

#include "platform/afx/afx.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// CreateWindowExW takes a child window's id in its menu parameter, hence the cast; for a popup, id
// 0 means no menu.
HWND MakeWindow(const wchar_t* cls, DWORD style, HWND parent, int id)
{
    return ::CreateWindowExW(0, cls, L"", style, 0, 0, 100, 40, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
}

// Sees each message before the control does and passes it on unchanged, so counting does not alter
// how the static behaves.
class Counting : public CStatic {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SETTEXT)
            ++setTexts;
        return CStatic::WindowProc(msg, wParam, lParam);
    }
    void PostNcDestroy() override { ++ended; }
    int setTexts = 0;
    int ended = 0;
};

}  // namespace

TEST(AfxHandleMap, BindingDoesNotUseTheWindowsUserData)
{
    HWND hwnd = MakeWindow(L"STATIC", WS_POPUP, nullptr, 0);
    ASSERT_NE(hwnd, nullptr);
    Counting wnd;
    // Other windows may already be in the map, so the size is compared with this starting value
    // and not with a fixed number.
    size_t before = AfxHandleMapSize();
    ASSERT_TRUE(wnd.SubclassWindow(hwnd));
    EXPECT_EQ(AfxHandleMapSize(), before + 1);
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0) << "the framework leaves the user data alone";

    // The main window tags its descendants this way; binding and dispatch must not notice.
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0x11223344);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &wnd);
    ::SetWindowTextW(hwnd, L"routed");
    // SetWindowTextW sends WM_SETTEXT and returns only after it was handled, so the count can be
    // read at once.
    EXPECT_EQ(wnd.setTexts, 1);
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, L"routed") << "the static's own procedure still runs";

    ::DestroyWindow(hwnd);
    EXPECT_EQ(wnd.m_hWnd, nullptr) << "unbound when the window goes";
    EXPECT_EQ(wnd.ended, 1);
    EXPECT_EQ(AfxHandleMapSize(), before);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(AfxHandleMap, TemporaryWrappersAndDetach)
{
    HWND hwnd = MakeWindow(L"STATIC", WS_POPUP, nullptr, 0);
    // Taken before any object subclasses the window, to be compared with the procedure after
    // Detach.
    auto original = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    CWnd* temporary = CWnd::FromHandle(hwnd);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, hwnd);
    EXPECT_EQ(CWnd::FromHandle(hwnd), temporary) << "one wrapper per handle";

    {
        // The inner scope ends both objects before the checks below, so IsWindow is asked after
        // the destructor of the detached object has run.
        CWnd bound;
        ASSERT_TRUE(bound.SubclassWindow(hwnd));
        EXPECT_EQ(CWnd::FromHandle(hwnd), &bound) << "a bound object wins over the wrapper";
        CWnd second;
        EXPECT_FALSE(second.SubclassWindow(hwnd)) << "one object per window";
        EXPECT_EQ(bound.Detach(), hwnd);
    }
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original) << "detaching restores the procedure";
    EXPECT_TRUE(::IsWindow(hwnd)) << "a detached object leaves its window alone";
    ::DestroyWindow(hwnd);
    // Frees the temporary wrappers, so the pointer in temporary must not be used after this.
    AfxDeleteTempObjects();
}

namespace {

class Child : public CButton {
public:
    // The returned brush becomes the result of the WM_CTLCOLORBTN sent to the parent, and the text
    // colour stays set in the caller's device context.
    HBRUSH CtlColor(CDC* dc, UINT) override
    {
        dc->SetTextColor(RGB(1, 2, 3));
        return brush;
    }
    void DrawItem(LPDRAWITEMSTRUCT info) override { drawn = info->CtlID; }
    void MeasureItem(LPMEASUREITEMSTRUCT info) override { info->itemHeight = 77; }
    // TRUE claims the click, which makes CWnd::OnCommand in the parent return TRUE as well;
    // everything else goes to CButton, which leads on to CtlColor, DrawItem and MeasureItem.
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            ++clicks;
            return TRUE;
        }
        return CButton::OnChildNotify(msg, wParam, lParam, result);
    }
    // A stock object belongs to the system, so nothing has to delete it.
    HBRUSH brush = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    UINT drawn = 0;
    int clicks = 0;
};

class Parent : public CWnd {
public:
    // The base class offers the command to the child's object first. Only a command that no child
    // claimed is counted here.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (CWnd::OnCommand(wParam, lParam))
            return TRUE;
        ++commandsLeft;
        return TRUE;
    }
    int commandsLeft = 0;
};

}  // namespace

TEST(AfxReflection, ParentMessagesReachTheChildObjectFirst)
{
    Parent parent;
    ASSERT_TRUE(parent.CreateEx(0, L"STATIC", L"parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    // Button 41 gets a C++ object below and button 42 stays a bare window, so each message can be
    // tried with and without a bound child.
    HWND button = MakeWindow(L"BUTTON", WS_CHILD | BS_OWNERDRAW, parent.m_hWnd, 41);
    HWND plain = MakeWindow(L"BUTTON", WS_CHILD, parent.m_hWnd, 42);
    Child child;
    ASSERT_TRUE(child.SubclassWindow(button));

    HDC dc = ::GetDC(button);
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)),
              reinterpret_cast<LRESULT>(child.brush));
    EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_NE(parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(plain)),
              reinterpret_cast<LRESULT>(child.brush))
        << "an unbound control gets the default";
    ::ReleaseDC(button, dc);

    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_BUTTON;
    draw.CtlID = 41;
    draw.hwndItem = button;
    EXPECT_TRUE(parent.SendMessage(WM_DRAWITEM, 41, reinterpret_cast<LPARAM>(&draw)));
    EXPECT_EQ(child.drawn, 41u);

    // Unlike DRAWITEMSTRUCT this structure carries no window handle, so only CtlID can lead to the
    // child; its itemHeight starts at 0 and comes back as 77.
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    measure.CtlID = 41;
    parent.SendMessage(WM_MEASUREITEM, 41, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemHeight, 77u) << "found by id";

    // The click from 41 ends in Child::OnChildNotify and leaves commandsLeft at 0; the one from 42
    // finds no object and raises it to 1.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(41, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), reinterpret_cast<LPARAM>(plain));
    EXPECT_EQ(child.clicks, 1);
    EXPECT_EQ(parent.commandsLeft, 1) << "only the unbound control's command reaches the parent";

    // Windows destroys the children along with their parent, so this one call must unbind both
    // objects.
    parent.DestroyWindow();
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(parent.m_hWnd, nullptr);
}
