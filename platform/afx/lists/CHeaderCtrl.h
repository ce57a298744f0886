// CHeaderCtrl: the header control of a report list view (reached through CListCtrl::GetHeaderCtrl).
#ifndef TARNWICK_AFX_CHEADERCTRL_H
#define TARNWICK_AFX_CHEADERCTRL_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/CWnd.h"

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
};

#endif
