/*
 * Turns a press into a popup menu that runs inside BeginPress: the mouse handlers call it at once,
 * the key handling at the key's release. The popup is built anew for each opening from the
 * resource and the stored items, passed through the owner's command updates and tracked until it
 * closes. m_pressMode decides whether a press may open the menu, and m_menuShowing keeps a
 * keyboard press alive while the menu is up. Messages are still dispatched during tracking, so the
 * button can be destroyed before BeginPress continues.
 */
#include "controls/buttons/CButtonVE2_Menu.h"

#include <algorithm>

using namespace buttonve;

namespace {

constexpr int kMenuTextLength = 256;
constexpr UINT kFirstSystemCommand = 0xF000;
constexpr int kArrowWidth = 8;
constexpr int kArrowGap = 8;
constexpr int kArrowHalfHeight = 2;

}  // namespace

CWnd* CButtonVE2_Menu::Owner() const
{
    return CWnd::FromHandle(m_target ? m_target : ::GetParent(m_hWnd));
}

BOOL CButtonVE2_Menu::SetMenu(CMenu* menu)
{
    if (!menu || !menu->m_hMenu)
        return FALSE;
    // A failed count is -1: the loop does not run and the result is FALSE. A menu holding nothing
    // but submenus still gives TRUE, although no item is added.
    const int count = ::GetMenuItemCount(menu->m_hMenu);
    for (int position = 0; position < count; ++position) {
        wchar_t text[kMenuTextLength] = {};
        // The structure is set up anew for every item because GetMenuItemInfoW overwrites cch with
        // the length it found.
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_TYPE | MIIM_ID | MIIM_SUBMENU;
        item.dwTypeData = text;
        item.cch = kMenuTextLength;
        if (!::GetMenuItemInfoW(menu->m_hMenu, static_cast<UINT>(position), TRUE, &item) || item.hSubMenu)
            continue;
        // The two lists grow together, so one index means the same item in both.
        m_itemTexts.push_back((item.fType & MFT_SEPARATOR) ? CString() : CString(text));
        m_itemCommands.push_back((item.fType & MFT_SEPARATOR) ? 0 : item.wID);
    }
    return count > 0;
}

void CButtonVE2_Menu::ResetState()
{
    ResetPress();
    InvalidateNow();
}

void CButtonVE2_Menu::UpdateMenuItems(CMenu* popup)
{
    CWnd* owner = Owner();
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = static_cast<UINT>(popup->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // a separator
        state.m_pSubMenu = nullptr;
        if (state.m_nID == static_cast<UINT>(-1)) {
            // An item that opens a submenu is updated through the submenu's first item.
            state.m_pSubMenu = popup->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            // A first item that is a separator (0) or opens a submenu itself (-1) has no command
            // to ask the owner about.
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(owner, FALSE);
        } else {
            // A command below 0xF000 is disabled when the owner has no handler for it; system
            // commands, from 0xF000 up, are left as they are.
            state.DoUpdate(owner, state.m_nID < kFirstSystemCommand);
        }
        // Items that the update removed: the position moves back so that none is skipped or updated twice.
        const UINT count = static_cast<UINT>(popup->GetMenuItemCount());
        if (count < state.m_nIndexMax) {
            // With 5 items and the one at index 2 removed, count is 4 and the index drops to 1;
            // the loop's increment then lands on 2, the item that followed. At index 0 the
            // unsigned index wraps round, the inner loop stops at once and the increment brings it
            // back to 0.
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

void CButtonVE2_Menu::BeginPress(int mode)
{
    // Worked out before the base call, which starts the press; a press already running does not
    // open a second menu.
    const bool show = mode != 0 && m_pressMode == 0;
    CButtonVE2::BeginPress(mode);
    if (!show)
        return;

    CRect window;
    GetWindowRect(&window);
    // Both menu objects stay in scope until the function ends, because popup refers to one of them
    // while the menu is tracked.
    CMenu loaded;
    CMenu* popup = nullptr;
    if (m_menuResourceId != -1 && loaded.LoadMenu(static_cast<UINT>(m_menuResourceId)))
        popup = loaded.GetSubMenu(0);
    CMenu created;
    if (!popup) {
        created.CreatePopupMenu();
        popup = &created;
    }
    const size_t items = std::min(m_itemTexts.size(), m_itemCommands.size());
    for (size_t i = 0; i < items; ++i)
        popup->AppendMenu(MF_STRING, m_itemCommands[i], m_itemTexts[i]);
    UpdateMenuItems(popup);

    // The handle is kept in a local because the object may be deleted with its window while the
    // menu is open; no member may be read until IsWindow has confirmed the window.
    HWND self = m_hWnd;
    m_menuShowing = TRUE;
    popup->TrackPopupMenu(TPM_CENTERALIGN, window.left + window.Width() / 2, window.bottom, Owner());
    if (!::IsWindow(self))
        return;
    m_menuShowing = FALSE;
    // A left button still held over the button ends the press through the button's release (and then
    // also clicks it).
    if (::GetAsyncKeyState(VK_LBUTTON) < 0 && IsMouseOver())
        ::SetCapture(m_hWnd);
    else
        ResetState();
}

void CButtonVE2_Menu::DrawDropArrow(CDC* dc, int left, int top, int right, int, COLORREF colour)
{
    // Each pass draws one row. From 0 to 8 the widths are 8, 6, 4 and 2, and then both edges meet
    // at 4.
    for (; left < right; ++top, ++left, --right)
        dc->FillSolidRect(left, top, right - left, 1, colour);
}

void CButtonVE2_Menu::DrawContent(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text,
                                  UINT dtFlags, BOOL enabled)
{
    const int midY = text.top + (text.bottom - text.top) / 2;
    // The text's right margin is carried over to the arrow. With client.right 100 and
    // content.right and text.right 96, x is 92, the arrow spans 76 to 84 and the text ends at 76,
    // or at 68 when right-aligned, which leaves a gap before the arrow.
    const int x = content.right - (client.right - text.right);
    CRect arrow(x - kArrowGap - kArrowWidth, midY - kArrowHalfHeight, x - kArrowGap, midY + kArrowHalfHeight);
    text.right = (dtFlags & DT_RIGHT) ? x - 3 * kArrowGap : x - 2 * kArrowGap;
    CButtonVE2::DrawContent(dc, theme, uiState, client, content, text, dtFlags, enabled);
    if (enabled) {
        DrawDropArrow(dc, arrow.left, arrow.top, arrow.right, arrow.bottom, ::GetSysColor(COLOR_BTNTEXT));
    } else {
        // The highlight goes first, so that the shadow arrow covers it where the two overlap.
        DrawDropArrow(dc, arrow.left + 1, arrow.top + 1, arrow.right + 1, arrow.bottom + 1,
                      ::GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawDropArrow(dc, arrow.left, arrow.top, arrow.right, arrow.bottom, ::GetSysColor(COLOR_BTNSHADOW));
    }
}

// A mouse press opens the menu at once; no capture here (the menu takes the mouse).
void CButtonVE2_Menu::OnLButtonDown(UINT, CPoint)
{
    BeginPress(1);
}

void CButtonVE2_Menu::OnLButtonDblClk(UINT, CPoint)
{
    BeginPress(2);
}

bool CButtonVE2_Menu::KeyboardPressReleased()
{
    // The menu opens at the key's release, so both keys are normally up while it shows; without
    // the m_menuShowing test the press would end under the open menu.
    return !m_menuShowing && ::GetKeyState(VK_SPACE) >= 0 && ::GetKeyState(VK_RETURN) >= 0;
}

BOOL CButtonVE2_Menu::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const bool menuKey = wParam == VK_SPACE || wParam == VK_RETURN;
    if (msg == WM_KEYDOWN && menuKey && m_pressMode == 0) {
        // A keyboard press opens the menu at the key's release.
        m_pressMode = 3;
        // The pressed look is set by hand, because BeginPress would open the menu now.
        m_pressedLook = TRUE;
        InvalidateNow();
        *result = 0;
        return TRUE;
    }
    if (msg == WM_KEYUP && menuKey) {
        // BeginPress opens the menu only from mode 0, so the mode set at key-down is cleared
        // first. After the call only the caller's result is written, since the button may be gone.
        m_pressMode = 0;
        BeginPress(3);
        *result = 0;
        return TRUE;
    }
    // Key-downs during a press, such as the repeats of a held key, get the default handling and
    // start nothing.
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && menuKey) {
        *result = Default();
        return TRUE;
    }
    return CButtonVE2::OnWndMsg(msg, wParam, lParam, result);
}
