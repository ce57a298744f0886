/*
 * Keeps one menu handle per object and destroys it on replacement or destruction, except that
 * temporary wrappers leave their menu alone when they die.
 */
#include "platform/afx/menus/CMenu.h"

#include "platform/afx/core/CWinApp.h"
#include "platform/afx/core/CWnd.h"
#include "platform/afx/core/TempObjects.h"

CMenu::~CMenu()
{
    if (!m_temporary)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    return TempObjects<CMenu, HMENU>::Get(menu);
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu)
        return FALSE;
    DestroyMenu();
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::LoadMenu(UINT id)
{
    // A failed load passes null, which Attach rejects before it destroys the current menu.
    return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach clears the member first, so no stale handle remains.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
