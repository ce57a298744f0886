/*
 * Writes process records into a list-view control: free functions queue text changes, and the
 * class sends the messages that find, add, delete and fill rows. A row is tied to its record by
 * the address in its item data, so Find still gives the right row when deletions have shifted the
 * index noted in the record.
 */
#include "engine/policy/ProcessListRows.h"

#include <commctrl.h>

namespace {

// These are the control's sub-item numbers. Column 0 is the item itself, so Append sets the name
// with the insertion and the other cells through SetText.
enum Column { kColumnName = 0, kColumnPid = 1, kColumnShare = 2, kColumnTotal = 3, kColumnKernel = 4, kColumnUser = 5 };

std::wstring ShareText(int share)
{
    return std::to_wstring(share) + L" %";
}

}  // namespace

void AddTimeChanges(CProcessRecord* record, ProcessRowChanges* changes)
{
    changes->push_back({ProcessRowChange::SetText, record, kColumnTotal, record->totalTimeText});
    changes->push_back({ProcessRowChange::SetText, record, kColumnKernel, record->kernelTimeText});
    changes->push_back({ProcessRowChange::SetText, record, kColumnUser, record->userTimeText});
}

void AddShareChange(CProcessRecord* record, int share, ProcessRowChanges* changes)
{
    changes->push_back({ProcessRowChange::SetText, record, kColumnShare, ShareText(share)});
}

int CProcessListRows::Find(const CProcessRecord* record) const
{
    // The list looks through its rows' item data itself: one message, not one per row.
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(record);
    // A start of -1 makes the search begin with the first row, and the control itself answers -1
    // when nothing matches.
    return static_cast<int>(SendMessageW(m_list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

bool CProcessListRows::Visible(int row) const
{
    if (!m_isVistaOrLater)
        return true;
    return SendMessageW(m_list, LVM_ISITEMVISIBLE, static_cast<WPARAM>(row), 0) != 0;
}

int CProcessListRows::Append(CProcessRecord* record) const
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The row count as index puts the row at the end. The cells below use the index the control
    // returns, since that is where the row really went.
    item.iItem = static_cast<int>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
    item.iSubItem = kColumnName;
    item.pszText = const_cast<wchar_t*>(record->imageName.c_str());
    item.lParam = reinterpret_cast<LPARAM>(record);
    const int row = static_cast<int>(SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0)
        return -1;
    record->row = row;
    SetText(row, kColumnPid, record->pidText);
    SetText(row, kColumnShare, ShareText(0));
    SetText(row, kColumnTotal, record->totalTimeText);
    SetText(row, kColumnKernel, record->kernelTimeText);
    SetText(row, kColumnUser, record->userTimeText);
    return row;
}

void CProcessListRows::Delete(int row) const
{
    SendMessageW(m_list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void CProcessListRows::SetText(int row, int column, const std::wstring& text) const
{
    LVITEMW item = {};
    item.iSubItem = column;
    // The structure's text pointer is not const because other messages write through it; this one
    // only reads the text.
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}
