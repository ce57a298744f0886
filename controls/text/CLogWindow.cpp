/*
 * Keeps one edit control filling the window and colours it by answering its colour requests.
 * OnCreate makes the edit, its font and the brush; until then, sizing and SetText leave the edit
 * alone and colour requests go to the base class.
 */
#include "controls/text/CLogWindow.h"

#include "controls/SharedFonts.h"

CLogWindow::~CLogWindow()
{
    m_edit.DestroyWindow();
}

int CLogWindow::OnCreate(LPCREATESTRUCTW create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    m_edit.CreateEx(0, L"EDIT", L"",
                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                        ES_READONLY,
                    client, this, kEditId);
    m_edit.SetFont(&g_logFont);
    m_textColour = kTextColour;
    m_bkColour = kBackgroundColour;
    // Frees any earlier brush before the member takes a new one.
    m_bkBrush.DeleteObject();
    m_bkBrush.CreateSolidBrush(m_bkColour);
    m_edit.RedrawWindow();
    return 0;
}

void CLogWindow::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (m_edit.m_hWnd)
        m_edit.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
}

void CLogWindow::OnClose()
{
    m_edit.DestroyWindow();
    CWnd::OnClose();
}

HBRUSH CLogWindow::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // A read-only edit asks for the colours of a static.
    if (wnd && m_edit.m_hWnd && wnd->m_hWnd == m_edit.m_hWnd && m_bkBrush.m_hObject) {
        dc->SetTextColor(m_textColour);
        // Same colour as the brush: this one fills behind the characters, the brush fills the
        // rest.
        dc->SetBkColor(m_bkColour);
        // m_bkBrush keeps ownership, so it must stay alive while the edit paints.
        return static_cast<HBRUSH>(m_bkBrush.m_hObject);
    }
    return CWnd::OnCtlColor(dc, wnd, ctlColor);
}

void CLogWindow::SetText(const wchar_t* text)
{
    if (!m_edit.m_hWnd)
        return;
    m_edit.SetWindowText(text);
    m_edit.RedrawWindow();
    RedrawWindow();
}
