/*
 * Connects a BUTTON control's messages to the shared painting and animation of the base class. The
 * control's own BM_GETSTATE answer decides whether the button looks pushed and whether a release
 * counts as a click. On release the check state changes first, then a separate target is told, and
 * only then does the base handler run.
 */
#include "controls/buttons/CButtonVE.h"

using namespace buttonve;

CButtonVE::CButtonVE() : CButtonVE_Base(ButtonKind::Control)
{
}

HFONT CButtonVE::ContentFont()
{
    return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
}

void CButtonVE::DrawItem(LPDRAWITEMSTRUCT info)
{
    if (!info || info->CtlType != ODT_BUTTON)
        return;
    const bool pushed = (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
    PaintButton(info->hDC, pushed, ::GetFocus() == m_hWnd);
}

void CButtonVE::OnTimer(UINT_PTR id)
{
    AnimationTimerTick();
    CButtonVE_Base::OnTimer(id);
}

void CButtonVE::OnLButtonDblClk(UINT flags, CPoint point)
{
    // An owner-drawn control answers a double click with BN_DOUBLECLICKED only; pressing it as a single
    // click makes the second click of a double click count too.
    m_doubleClick = TRUE;
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    CButtonVE_Base::OnLButtonDblClk(flags, point);
}

void CButtonVE::OnLButtonUp(UINT flags, CPoint point)
{
    // Read before the base handler below, because the control drops its pushed state when it
    // handles the release.
    const bool pushed = (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
    if (pushed)
        m_checkState = CheckStateAfterClick((GetStyle() & kBsPushLike) != 0, m_checkState);
    HWND parent = ::GetParent(m_hWnd);
    // The parent is left out because the control notifies it itself; sending here too would report
    // the click twice.
    if (m_target && m_target != parent && pushed) {
        const int code = ClickCode(m_doubleClick != FALSE, (GetStyle() & kBsNotify) != 0);
        ::SendMessageW(m_target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
    }
    m_doubleClick = FALSE;
    CButtonVE_Base::OnLButtonUp(flags, point);
}

BOOL CButtonVE::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (msg) {
    case WM_GETDLGCODE:
        *result = GetDialogCode(false);
        return TRUE;
    case WM_KILLFOCUS:
        // The focus is part of what DrawItem paints, so its loss needs a repaint.
        Invalidate(FALSE);
        *result = Default();
        return TRUE;
    default:
        return CButtonVE_Base::OnWndMsg(msg, wParam, lParam, result);
    }
}
