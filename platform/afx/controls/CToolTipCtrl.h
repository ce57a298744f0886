// CToolTipCtrl: the common tooltip control.
#ifndef TARNWICK_AFX_CTOOLTIPCTRL_H
#define TARNWICK_AFX_CTOOLTIPCTRL_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/CWnd.h"

class CToolTipCtrl : public CWnd {
public:
    // A tooltip window owned by the parent's window.
    BOOL Create(CWnd* parent, DWORD style = 0);
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
};

#endif
