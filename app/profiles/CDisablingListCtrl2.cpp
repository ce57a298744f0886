/*
 * Vetoes state changes of rows whose entry in an optional flag array is 0, while SetCheckFromOwner
 * bypasses the veto through m_ownerSetting.
 */
#include "app/profiles/CDisablingListCtrl2.h"

#include "app/profiles/CDisablingListCtrl.h"

BOOL CDisablingListCtrl2::SetCheckFromOwner(int row, BOOL check)
{
    m_ownerSetting = true;
    const BOOL set = SetCheck(row, check);
    m_ownerSetting = false;
    return set;
}

COLORREF CDisablingListCtrl2::OnGetCellBkColor(int, int)
{
    return CDisablingListCtrl::CellBkColorOf(*this);
}

BOOL CDisablingListCtrl2::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (msg != WM_NOTIFY || !header || header->code != LVN_ITEMCHANGING)
        return CMFCListCtrl::OnChildNotify(msg, wParam, lParam, result);
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // The null and range tests come before the array is read. With flags {1, 0}, a user's change
    // of row 1 gives result 1 and is refused, while rows 0 and 2 pass.
    const bool locked = !m_ownerSetting && m_pRowFlags && (change->uChanged & LVIF_STATE) && change->iItem >= 0 &&
                        static_cast<size_t>(change->iItem) < m_pRowFlags->size() &&
                        (*m_pRowFlags)[static_cast<size_t>(change->iItem)] == 0;
    *result = locked ? 1 : 0;
    return TRUE;
}
