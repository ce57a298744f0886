// CDisablingListCtrl2: the throttle-level list of a profile's power states editor. With a row-flag array,
// the rows whose flag is 0 refuse every change of their state; without one (as in every list of the
// program) every change is allowed. While the list is disabled its cells take the button face.
#ifndef TARNWICK_APP_PROFILES_CDISABLINGLISTCTRL2_H
#define TARNWICK_APP_PROFILES_CDISABLINGLISTCTRL2_H

#include <cstdint>
#include <vector>

#include "platform/afx/afx.h"

class CDisablingListCtrl2 : public CMFCListCtrl {
public:
    // One flag per row (null: none); rows past its end are not locked. It outlives the list.
    explicit CDisablingListCtrl2(const std::vector<uint8_t>* rowFlags = nullptr) : m_pRowFlags(rowFlags) {}

    // Ticks or unticks a row for the list's owner, also a row whose flag locks it.
    BOOL SetCheckFromOwner(int row, BOOL check);

    COLORREF OnGetCellBkColor(int row, int column) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    const std::vector<uint8_t>* m_pRowFlags;
    bool m_ownerSetting = false;
};

#endif
