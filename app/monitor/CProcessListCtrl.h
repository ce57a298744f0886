// The application power page's process list: the owner-drawn list that also answers the policy manager's
// row batches, so that one monitor tick costs one message to this thread instead of one per cell.
#ifndef TARNWICK_APP_MONITOR_CPROCESSLISTCTRL_H
#define TARNWICK_APP_MONITOR_CPROCESSLISTCTRL_H

#include "controls/CListCtrlEx.h"

class CProcessListCtrl : public CListCtrlEx {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

#endif
