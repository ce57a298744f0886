// CDisablingListCtrl: the P-state list of a profile's power states editor. A row stands for the P-state
// record of the same index; the rows of P-states that are switched off in the P-state table are shown in
// grey and refuse every change of their state, so that they can be neither ticked, unticked nor selected
// until the P-state is switched on again. While the list is disabled its cells take the button face.
#ifndef TARNWICK_APP_PROFILES_CDISABLINGLISTCTRL_H
#define TARNWICK_APP_PROFILES_CDISABLINGLISTCTRL_H

#include <vector>

#include "platform/afx/afx.h"

struct PStateRecord;

class CDisablingListCtrl : public CMFCListCtrl {
public:
    // The engine's P-state table (null: no row is greyed or locked); it outlives the list.
    explicit CDisablingListCtrl(const std::vector<PStateRecord*>* pStates = nullptr) : m_pStates(pStates) {}

    // Ticks or unticks a row for the list's owner, also a row that refuses the user's changes: the owner
    // shows what its profile holds.
    BOOL SetCheckFromOwner(int row, BOOL check);

    COLORREF OnGetCellTextColor(int row, int column) override;
    COLORREF OnGetCellBkColor(int row, int column) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The cells' background of both disabling lists: the button face while the list has a window and is
    // disabled, else the list's own background.
    static COLORREF CellBkColorOf(const CListCtrl& list);

private:
    // The record of a row, or null for a row outside the table (or without one).
    const PStateRecord* RecordOfRow(int row) const;

    const std::vector<PStateRecord*>* m_pStates;
    bool m_ownerSetting = false;
};

#endif
