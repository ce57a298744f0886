// The framework's default window class, and the scroll and wheel messages decoded into handlers, with a
// scroll-bar control's messages offered to its object first.
#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/afx.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// One recorded scroll message. The bar is kept as a window handle and not as a CWnd pointer, since
// the wrapper passed to a handler may be temporary, while the handle can be compared later.
struct ScrollCall {
    UINT code;
    UINT pos;
    HWND bar;
    bool horizontal;
};

class ScrollHost : public CWnd {
public:
    ScrollHost() { CreateEx(0, nullptr, L"Scroll host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0); }
    ~ScrollHost() override { DestroyWindow(); }
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override
    {
        calls.push_back({code, pos, bar ? bar->m_hWnd : nullptr, true});
        // The base class still gets the message, so recording leaves the default handling in
        // place.
        CWnd::OnHScroll(code, pos, bar);
    }
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override
    {
        calls.push_back({code, pos, bar ? bar->m_hWnd : nullptr, false});
        CWnd::OnVScroll(code, pos, bar);
    }
    // Takes the message without calling the base class. The TRUE comes back as the result of
    // SendMessage.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override
    {
        wheelDelta = delta;
        wheelPoint = point;
        wheelFlags = flags;
        return TRUE;
    }
    std::vector<ScrollCall> calls;
    short wheelDelta = 0;
    CPoint wheelPoint;
    UINT wheelFlags = 0;
};

// A scroll-bar control whose object takes the reflected scroll messages.
class ReflectedBar : public CWnd {
public:
    // Takes horizontal scrolls by returning TRUE and leaves other messages to the base class. The
    // scroll code is the low word of wParam.
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (msg == WM_HSCROLL) {
            reflectedCodes.push_back(LOWORD(wParam));
            return TRUE;
        }
        return CWnd::OnChildNotify(msg, wParam, lParam, result);
    }
    std::vector<UINT> reflectedCodes;
};

}  // namespace

TEST(AfxWindowClass, CreateExWithoutAClassNameUsesTheDefaultClass)
{
    ScrollHost host;
    ASSERT_NE(host.m_hWnd, nullptr);
    wchar_t name[64] = {};
    ::GetClassNameW(host.m_hWnd, name, 64);
    // EXPECT_STREQ compares the characters, as name is a local copy.
    EXPECT_STREQ(name, AfxDefaultWndClass());
    WNDCLASSW info{};
    ASSERT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), name, &info));
    EXPECT_EQ(info.style & CS_DBLCLKS, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(info.hbrBackground, nullptr) << "windows of the default class paint themselves";
    EXPECT_NE(info.hCursor, nullptr);
    // EXPECT_EQ on two string pointers compares addresses, so registering the same attributes
    // again must return the very same name and not an equal copy.
    EXPECT_EQ(AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW)), AfxDefaultWndClass())
        << "the same attributes give the same class";
    EXPECT_STRNE(AfxRegisterWndClass(CS_SAVEBITS), AfxDefaultWndClass());
}

TEST(AfxScroll, WindowScrollAndWheelMessagesAreDecoded)
{
    ScrollHost host;
    // The scroll code goes in the low word and the position in the high word, so 321 must come out
    // as pos. An lParam of 0 stands for the window's own scroll bar.
    host.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 321), 0);
    host.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].code, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_EQ(host.calls[0].pos, 321u);
    EXPECT_TRUE(host.calls[0].horizontal);
    EXPECT_EQ(host.calls[0].bar, nullptr) << "the window's own bar";
    EXPECT_EQ(host.calls[1].code, static_cast<UINT>(SB_PAGEDOWN));
    EXPECT_FALSE(host.calls[1].horizontal);

    // The high word carries the distance: -240 is stored as 65296 and must be read back as a
    // signed short, two notches towards the user. The keys are in the low word. In lParam, x = -5
    // becomes 65531 and needs the same signed reading.
    const LRESULT handled = host.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-240)),
                                             MAKELPARAM(static_cast<WORD>(-5), 300));
    EXPECT_EQ(handled, TRUE);
    EXPECT_EQ(host.wheelDelta, -240);
    EXPECT_EQ(host.wheelFlags, static_cast<UINT>(MK_SHIFT));
    EXPECT_EQ(host.wheelPoint.x, -5) << "screen coordinates may be negative";
    EXPECT_EQ(host.wheelPoint.y, 300);
}

TEST(AfxScroll, AScrollBarControlsMessagesAreReflectedToItsObject)
{
    ScrollHost host;
    ReflectedBar bar;
    ASSERT_TRUE(bar.CreateEx(0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 150, 16), &host, 7));
    // A scroll-bar control reports to its parent with its own handle in lParam. Sending that
    // message by hand imitates a click on the right arrow.
    host.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(bar.m_hWnd));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].bar, bar.m_hWnd) << "the parent's handler sees the control";
    // Both sides see the message once: the object taking it does not keep it from the parent's
    // handler.
    EXPECT_EQ(bar.reflectedCodes, (std::vector<UINT>{SB_LINERIGHT})) << "and its object had it first";

    // A scroll bar without an object: the parent's default handling, nothing reflected.
    HWND plain = ::CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | SBS_VERT, 0, 20, 16, 60, host.m_hWnd, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    host.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(plain));
    ASSERT_EQ(host.calls.size(), 2u);
    // The handler still gets a CWnd for a bar that no object was created for, and its handle is
    // the control's.
    EXPECT_EQ(host.calls[1].bar, plain);
    EXPECT_EQ(bar.reflectedCodes.size(), 1u);
}
