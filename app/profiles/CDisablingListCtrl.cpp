/*
 * Greys and locks list rows according to a callback that is asked by row index. Painting takes the
 * text colour from the answer, and OnChildNotify vetoes state changes of rows whose answer is 0.
 * SetCheckFromOwner lifts that veto for one call through m_ownerSetting.
 */
#include "app/profiles/CDisablingListCtrl.h"

#include "controls/COurVisualManager.h"

int CDisablingListCtrl::AvailabilityOf(int row) const
{
    if (!m_availability || row < 0)
        return -1;
    return m_availability(row);
}

BOOL CDisablingListCtrl::SetCheckFromOwner(int row, BOOL check)
{
    // SetCheck sends LVN_ITEMCHANGING before it returns, so the flag has to be up just for this
    // call.
    m_ownerSetting = true;
    const BOOL set = SetCheck(row, check);
    m_ownerSetting = false;
    return set;
}

COLORREF CDisablingListCtrl::OnGetCellTextColor(int row, int column)
{
    // The manager is asked each time: the program may replace it while the list lives.
    auto* manager = dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance());
    const int available = AvailabilityOf(row);
    if (!manager || available < 0)
        return GetTextColor();
    return available == 1 ? manager->GetTextColor() : manager->GetDisabledTextColor();
}

COLORREF CDisablingListCtrl::CellBkColorOf(const CListCtrl& list)
{
    if (list.m_hWnd && !list.IsWindowEnabled())
        return ::GetSysColor(COLOR_BTNFACE);
    return list.GetBkColor();
}

COLORREF CDisablingListCtrl::OnGetCellBkColor(int, int)
{
    return CellBkColorOf(*this);
}

BOOL CDisablingListCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (msg != WM_NOTIFY || !header || header->code != LVN_ITEMCHANGING)
        return CMFCListCtrl::OnChildNotify(msg, wParam, lParam, result);
    // Ticks are kept in the item's state bits, so LVIF_STATE covers them as well as selection. A
    // result of 1 refuses the change; an answer of -1 lets it pass.
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    *result = !m_ownerSetting && (change->uChanged & LVIF_STATE) && AvailabilityOf(change->iItem) == 0 ? 1 : 0;
    return TRUE;
}
