// CButtonVE2_Menu: a window-based button that drops down a popup menu centred under itself when pressed
// (mouse press at once, Space or Enter at their release); the chosen command reaches the button's owner
// (the target window, else the parent) as an ordinary menu command. The popup is a menu resource's first
// submenu, or items taken over from a menu by SetMenu, or both (the stored items follow the resource's).
// Before it opens, each item is enabled or disabled by the command-update pass against the owner. A small
// arrow right of the text shows what the button does.
#ifndef TARNWICK_CONTROLS_CBUTTONVE2_MENU_H
#define TARNWICK_CONTROLS_CBUTTONVE2_MENU_H

#include <vector>

#include "controls/buttons/CButtonVE2.h"

class CButtonVE2_Menu : public CButtonVE2 {
public:
    // Appends the texts and commands of the menu's items that open no submenu (a separator gives an
    // empty text and command 0); the items kept so far stay. FALSE for a null or empty menu.
    virtual BOOL SetMenu(CMenu* menu);
    void BeginPress(int mode) override;
    // The command-update pass over the popup's items against the owner.
    virtual void UpdateMenuItems(CMenu* popup);
    // Rows of the colour narrowing by one pixel on each side: an 8-pixel arrow has 4 rows.
    virtual void DrawDropArrow(CDC* dc, int left, int top, int right, int bottom, COLORREF colour);
    // The press ends without a click.
    virtual void ResetState();

    void DrawContent(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text, UINT dtFlags,
                     BOOL enabled) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

    int m_menuResourceId = -1;  // -1: no resource
    std::vector<CString> m_itemTexts;
    std::vector<UINT> m_itemCommands;
    BOOL m_menuShowing = FALSE;

protected:
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool KeyboardPressReleased() override;
    CWnd* Owner() const;
};

#endif
