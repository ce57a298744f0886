// CMFCListCtrl: the feature pack's list control. What the program uses of it: colours per cell, asked
// from OnGetCellTextColor and OnGetCellBkColor while the list view paints each cell (the list view's
// custom-draw notification, which the parent reflects to the control).
#ifndef TARNWICK_AFX_CMFCLISTCTRL_H
#define TARNWICK_AFX_CMFCLISTCTRL_H

#include "platform/afx/lists/CListCtrl.h"

class CMFCListCtrl : public CListCtrl {
public:
    // Base: the list's own text and text background colours.
    virtual COLORREF OnGetCellTextColor(int row, int column);
    virtual COLORREF OnGetCellBkColor(int row, int column);

    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

#endif
