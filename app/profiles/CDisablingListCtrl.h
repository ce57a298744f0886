// CDisablingListCtrl: the P-state list of a profile's power states editor. A row stands for the P-state
// record of the same index; the rows of P-states that are switched off in the P-state table are shown in
// grey and refuse every change of their state, so that they can be neither ticked, unticked nor selected
// until the P-state is switched on again. While the list is disabled its cells take the button face.
#ifndef TARNWICK_APP_PROFILES_CDISABLINGLISTCTRL_H
#define TARNWICK_APP_PROFILES_CDISABLINGLISTCTRL_H

#include <functional>
#include <utility>

#include "platform/afx/afx.h"

class CDisablingListCtrl : public CMFCListCtrl {
public:
    // Whether the P-state of a row is switched on: 1 on, 0 off, -1 no such P-state. Asked afresh at each
    // paint and change, so a P-state switched on or off while the list lives is followed.
    using AvailabilityOfRow = std::function<int(int row)>;

    // Without an answer no row is greyed or locked.
    explicit CDisablingListCtrl(AvailabilityOfRow availability = nullptr) : m_availability(std::move(availability)) {}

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
    // 1 on, 0 off, -1 for a row outside the table (or without one).
    int AvailabilityOf(int row) const;

    AvailabilityOfRow m_availability;
    bool m_ownerSetting = false;
};

#endif
