/*
 * Turns an owner-drawn button into a link that paints its own background, text and underline.
 * WindowProc tracks the mouse in m_bHover and invalidates the window when that changes; DrawItem
 * then picks the colour from it. Clicks come back through OnChildNotify, which opens the target,
 * if one is set, before the base class handles the notification.
 */
#include "platform/afx/featurepack/CMFCLinkCtrl.h"

#include <shellapi.h>

#include "platform/afx/gdi/CDC.h"

CMFCLinkCtrl::CMFCLinkCtrl() : m_clrFace(::GetSysColor(COLOR_BTNFACE)) {}

void CMFCLinkCtrl::SetFaceColor(COLORREF colour, BOOL redraw)
{
    m_clrFace = colour;
    if (redraw && m_hWnd)
        Invalidate();
}

void CMFCLinkCtrl::PreSubclassWindow()
{
    // The button draws itself from now on.
    SetButtonStyle(BS_OWNERDRAW, FALSE);
    CButton::PreSubclassWindow();
}

void CMFCLinkCtrl::SizeToContent()
{
    CString text;
    GetWindowText(text);
    CClientDC dc(this);
    HGDIOBJ previous = ::SelectObject(dc.m_hDC, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    // DT_CALCRECT only measures. Text of 80 by 13 gives a window of 84 by 17, and the 4 extra
    // pixels of width match the 2 that DrawItem leaves free on each side.
    RECT bounds{0, 0, 0, 0};
    dc.DrawText(text, -1, &bounds, DT_SINGLELINE | DT_CALCRECT);
    ::SelectObject(dc.m_hDC, previous);
    SetWindowPos(nullptr, 0, 0, bounds.right + 4, bounds.bottom + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMFCLinkCtrl::OnFillBackground(CDC* dc, const CRect& client)
{
    dc->FillSolidRect(&client, m_clrFace);
}

void CMFCLinkCtrl::OnDrawFocusRect(CDC* dc, const CRect& client)
{
    ::DrawFocusRect(dc->m_hDC, &client);
}

void CMFCLinkCtrl::DrawItem(LPDRAWITEMSTRUCT info)
{
    CDC* dc = CDC::FromHandle(info->hDC);
    const CRect client(info->rcItem);
    OnFillBackground(dc, client);

    CString text;
    GetWindowText(text);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // WM_GETFONT returns null while no font has been set, so a stock font stands in.
    HGDIOBJ previous = ::SelectObject(dc->m_hDC, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    dc->SetBkMode(TRANSPARENT);
    COLORREF colour = m_bHover ? kHoverColour : kLinkColour;
    // Checked after the hover colour, so a disabled link is grey even under the mouse.
    if (info->itemState & ODS_DISABLED)
        colour = ::GetSysColor(COLOR_GRAYTEXT);
    dc->SetTextColor(colour);
    CRect textRect = client;
    textRect.DeflateRect(2, 0);
    const UINT format = DT_LEFT | DT_SINGLELINE | ((info->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
    // Measured on a copy, because DT_CALCRECT overwrites the rectangle it is given.
    CRect extent = textRect;
    dc->DrawText(text, -1, &extent, format | DT_CALCRECT);
    // Centred and underlined by hand: the line runs under the text's measured extent.
    textRect.top += (textRect.Height() - extent.Height()) / 2;
    dc->DrawText(text, -1, &textRect, format);
    TEXTMETRICW metrics{};
    dc->GetTextMetrics(&metrics);
    // The underline stops at the text area's edge when the text is wider than the control.
    const int width = extent.Width() < textRect.Width() ? extent.Width() : textRect.Width();
    dc->FillSolidRect(textRect.left, textRect.top + metrics.tmAscent + 1, width, 1, colour);
    ::SelectObject(dc->m_hDC, previous);

    // Drawn last, over the finished background: DrawFocusRect inverts pixels, so a fill after it
    // would wipe it out.
    if ((info->itemState & ODS_FOCUS) && !(info->itemState & ODS_NOFOCUSRECT))
        OnDrawFocusRect(dc, client);
}

BOOL CMFCLinkCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The parent still gets the click; a link with a target also opens it.
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && !m_strURL.IsEmpty()) {
        const CString target = m_strURLPrefix + m_strURL;
        ::ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return CButton::OnChildNotify(msg, wParam, lParam, result);
}

LRESULT CMFCLinkCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // Returns without the base class, whose default handling would put the window class's cursor
    // back.
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_MOUSEMOVE:
        // TME_LEAVE is used up by one WM_MOUSELEAVE, so tracking is requested again on each entry;
        // m_bHover keeps further moves from repeating it.
        if (!m_bHover) {
            m_bHover = TRUE;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&track);
            Invalidate(FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        m_bHover = FALSE;
        Invalidate(FALSE);
        break;
    default:
        break;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}
