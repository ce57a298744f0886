// CTabCtrl: the common controls' tab control (a property sheet's tabs are one).
#ifndef TARNWICK_AFX_CTABCTRL_H
#define TARNWICK_AFX_CTABCTRL_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/CWnd.h"

// Tabs are addressed by zero-based index, and the control holds their data. It does not show or
// hide page windows; that is left to its owner.
class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, WC_TABCONTROLW, nullptr, style | WS_CHILD, rect, parent, id);
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Returns the previous index, or -1. The change sends no selection notification, so the caller
    // must switch the visible page itself.
    int SetCurSel(int item) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item))); }
    BOOL GetItemRect(int item, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
    }
    // The caller sets info's mask first, and for text also a buffer and its size.
    BOOL GetItem(int item, TCITEMW* info) const
    {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
    }
    LONG InsertItem(int item, const wchar_t* text)
    {
        TCITEMW info{};
        info.mask = TCIF_TEXT;
        // The cast is only for the structure's type; inserting reads the text and does not write
        // to it.
        info.pszText = const_cast<wchar_t*>(text);
        return static_cast<LONG>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
    }
    // larger TRUE: the window rectangle for a display rectangle; FALSE: the display rectangle inside.
    void AdjustRect(BOOL larger, RECT* rect) const
    {
        // The rectangle is changed in place.
        SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
    }
};

#endif
