/*
 * Answers the list view's custom-draw stages so that each cell's colours come from two virtual
 * methods. Each stage must ask for the next: the control's prepaint requests items, and an item's
 * prepaint requests its cells. Other notifications go to the base class.
 */
#include "platform/afx/featurepack/CMFCListCtrl.h"

COLORREF CMFCListCtrl::OnGetCellTextColor(int, int)
{
    return GetTextColor();
}

COLORREF CMFCListCtrl::OnGetCellBkColor(int, int)
{
    return GetBkColor();
}

BOOL CMFCListCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (msg != WM_NOTIFY || !header || header->code != NM_CUSTOMDRAW)
        return CListCtrl::OnChildNotify(msg, wParam, lParam, result);
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT:
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return TRUE;
    // Here dwItemSpec is the row and iSubItem the column; the colours written back apply when the
    // control draws the cell.
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        draw->clrText = OnGetCellTextColor(row, draw->iSubItem);
        draw->clrTextBk = OnGetCellBkColor(row, draw->iSubItem);
        *result = CDRF_DODEFAULT;
        return TRUE;
    }
    default:
        *result = CDRF_DODEFAULT;
        return TRUE;
    }
}
