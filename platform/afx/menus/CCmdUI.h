// CCmdUI: one item of a command-update pass over a popup menu: the target of the commands enables,
// checks or renames the item before the menu opens.
#ifndef TARNWICK_AFX_CCMDUI_H
#define TARNWICK_AFX_CCMDUI_H

#include <windows.h>

#include "platform/afx/core/CObject.h"

class CMenu;

class CCmdUI {
public:
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;         // the command of the item
    UINT m_nIndex = 0;      // its position in m_pMenu
    UINT m_nIndexMax = 0;   // the number of items of m_pMenu
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;  // set when the item opens a submenu (updated through its first item)
    BOOL m_bEnableChanged = FALSE;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetText(const wchar_t* text);

    // Asks the target to update the item; when it does not and disableIfNoHandler is set, the item is
    // enabled only when the target handles the command. TRUE when the target updated it.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

#endif
