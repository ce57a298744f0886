/*
 * Runs one item's update: DoUpdate clears the change flag, asks the target, and falls back to
 * whether a handler exists. The setters touch the menu by position.
 */
#include "platform/afx/menus/CCmdUI.h"

#include "platform/afx/menus/CMenu.h"

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu)
        ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    // Set even without a menu, so DoUpdate can tell that the target made its own choice.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu && !m_pSubMenu)
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(const wchar_t* text)
{
    if (m_pMenu && !m_pSubMenu) {
        // ModifyMenuW replaces the item's flags, so its grey and check marks are carried over.
        const UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenuW(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                      m_nID, text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    m_bEnableChanged = FALSE;
    if (!target)
        return FALSE;
    const BOOL updated = target->OnUpdateCmdUI(this);
    if (!updated && disableIfNoHandler && !m_bEnableChanged)
        Enable(target->HasCommandHandler(m_nID));
    return updated;
}
