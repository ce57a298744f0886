/*
 * Implements a button's press handling itself, for mouse and keyboard. m_pressMode tells how the
 * press began (0 none, 1 click, 2 double click, 3 Space) and m_pressedLook whether it is drawn
 * down. BeginPress sets both; EndPress sends the click if asked, then clears them through
 * ResetPress. Losing the focus, deactivation or a disabled paint drops a press without a click. A
 * click can destroy the window, so code that runs after one checks the handle first.
 */
#include "controls/buttons/CButtonVE2.h"

using namespace buttonve;

namespace {

// WM_KEYDOWN's previous-key-state bit: set for an auto-repeat.
constexpr LPARAM kKeyWasDown = 0x40000000;

}  // namespace

CButtonVE2::CButtonVE2()
    : CButtonVE_Base(ButtonKind::Window), m_font(static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT)))
{
}

LRESULT CButtonVE2::SetButtonFont(WPARAM font, LPARAM)
{
    // Only the handle is stored, so the font must outlive its use here; the redraw flag is
    // ignored.
    m_font = reinterpret_cast<HFONT>(font);
    return 0;
}

void CButtonVE2::ResetPress()
{
    m_pressMode = 0;
    m_pressedLook = FALSE;
}

void CButtonVE2::OnPaintedDisabled()
{
    ResetPress();
}

void CButtonVE2::BeginPress(int mode)
{
    // Holding the focus lets its later loss cancel the press through WM_KILLFOCUS.
    SetFocus();
    m_pressMode = mode;
    m_pressedLook = mode != 0;
    InvalidateNow();
}

void CButtonVE2::EndPress(BOOL notify)
{
    // Kept in a local because the object may be gone when SendMessageW returns.
    HWND self = m_hWnd;
    HWND recipient = m_target ? m_target : ::GetParent(self);
    if (recipient && notify) {
        // The mode must be read before ResetPress, as only mode 2 can become a double-click code.
        const int code = ClickCode(m_pressMode == 2, (GetStyle() & kBsNotify) != 0);
        ::SendMessageW(recipient, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(self));
        // The click may have ended the window, and with it an object that belongs to its window.
        if (!::IsWindow(self))
            return;
    }
    ResetPress();
    InvalidateNow();
}

void CButtonVE2::OnPaint()
{
    CPaintDC dc(this);
    PaintButton(dc.m_hDC, m_pressedLook != FALSE, m_focus != FALSE);
}

bool CButtonVE2::KeyboardPressReleased()
{
    // GetKeyState sets the high bit while a key is down, which makes the value negative.
    return ::GetKeyState(VK_SPACE) >= 0;
}

void CButtonVE2::OnTimer(UINT_PTR id)
{
    AnimationTimerTick();
    // Catches a Space release whose WM_KEYUP did not arrive here; the press is dropped and no
    // click is sent.
    if (m_pressMode > 2 && KeyboardPressReleased()) {
        ResetPress();
        InvalidateNow();
    }
    CButtonVE_Base::OnTimer(id);
}

// The press messages are not passed on: an attached BUTTON would send a click of its own.
void CButtonVE2::OnLButtonDown(UINT, CPoint)
{
    ::SetCapture(m_hWnd);
    // With the mouse captured, moves and the release reach this window even outside the button.
    BeginPress(1);
}

void CButtonVE2::OnLButtonDblClk(UINT, CPoint)
{
    ::SetCapture(m_hWnd);
    BeginPress(2);
}

void CButtonVE2::OnLButtonUp(UINT, CPoint)
{
    ::ReleaseCapture();
    // The look is false when the mouse has left the button, so such a release changes no check
    // state and sends no click, but still ends the press.
    if (m_pressedLook)
        m_checkState = CheckStateAfterClick((GetStyle() & kBsPushLike) != 0, m_checkState);
    EndPress(m_pressedLook);
}

void CButtonVE2::OnMouseMove(UINT flags, CPoint point)
{
    if (m_pressMode != 0) {
        const BOOL over = IsMouseOver();
        if (over != m_pressedLook) {
            m_pressedLook = over;
            InvalidateNow();
        }
    }
    CButtonVE_Base::OnMouseMove(flags, point);
}

BOOL CButtonVE2::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            HWND self = m_hWnd;
            EndPress(TRUE);
            // Default needs a living window and object, and the click just sent may have ended
            // both.
            if (::IsWindow(self))
                *result = Default();
        } else if (wParam == VK_SPACE) {
            // Auto-repeats of a held Space, and Space during another press, start nothing.
            if (!(lParam & kKeyWasDown) && m_pressMode == 0)
                BeginPress(3);
        } else {
            *result = Default();
        }
        return TRUE;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            // A Space that went down elsewhere, before the focus came here, must not click on
            // release.
            if (m_pressMode > 2)
                EndPress(TRUE);
        } else {
            *result = Default();
        }
        return TRUE;
    case WM_SETFOCUS:
        m_focus = TRUE;
        InvalidateNow();
        // Focus notifications go to the parent, even when clicks go to a separate target.
        if (HWND parent = ::GetParent(m_hWnd); parent && (GetStyle() & kBsNotify))
            ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kBnSetFocus), reinterpret_cast<LPARAM>(m_hWnd));
        return TRUE;
    case WM_KILLFOCUS:
        m_focus = FALSE;
        ResetPress();
        InvalidateNow();
        if (HWND parent = ::GetParent(m_hWnd); parent && (GetStyle() & kBsNotify))
            ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kBnKillFocus), reinterpret_cast<LPARAM>(m_hWnd));
        return TRUE;
    case WM_ENABLE:
        *result = Default();
        InvalidateNow();
        return TRUE;
    case WM_ACTIVATE:
        *result = Default();
        // The low word holds the activation state; the high word tells whether the window is
        // minimized.
        if (LOWORD(wParam) == WA_INACTIVE) {
            m_focus = FALSE;
            ResetPress();
            InvalidateNow();
        }
        return TRUE;
    case WM_GETDLGCODE: {
        // lParam is null when the query concerns no particular message. Claiming Enter makes the
        // dialog manager deliver it to WM_KEYDOWN above.
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        *result = GetDialogCode(message && IsEnterMessage(message->message, message->wParam));
        return TRUE;
    }
    case WM_SETFONT:
        *result = SetButtonFont(wParam, lParam);
        return TRUE;
    default:
        return CButtonVE_Base::OnWndMsg(msg, wParam, lParam, result);
    }
}
