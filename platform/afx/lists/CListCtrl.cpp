/*
 * Turns calls into list view messages, filling an LVITEMW or LVCOLUMNW where one is needed. The
 * control itself keeps the rows, texts and states; nothing is cached here, so a getter asks the
 * window again. For columns, insertions and item data the mask names the fields that the control
 * reads, so a field set without its bit is ignored.
 */
#include "platform/afx/lists/CListCtrl.h"

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::CreateEx(0, WC_LISTVIEWW, nullptr, style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const wchar_t* heading, int format, int width, int subItem)
{
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    info.fmt = format;
    info.pszText = const_cast<wchar_t*>(heading);
    // -1 means not given: without LVCF_WIDTH the control does not read cx.
    if (width != -1) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    if (subItem != -1) {
        info.mask |= LVCF_SUBITEM;
        info.iSubItem = subItem;
    }
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    // The header has no object of its own: a temporary wrapper, which adds no data to CWnd.
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))));
}

int CListCtrl::InsertItem(int item, const wchar_t* text)
{
    LVITEMW info{};
    info.mask = LVIF_TEXT;
    info.iItem = item;
    info.pszText = const_cast<wchar_t*>(text);
    return InsertItem(&info);
}

BOOL CListCtrl::SetItemText(int item, int subItem, const wchar_t* text)
{
    LVITEMW info{};
    info.iSubItem = subItem;
    info.pszText = const_cast<wchar_t*>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    // LVM_GETITEMTEXT answers the length it copied; a full buffer may mean a longer text: grow and ask again.
    CString text;
    for (int size = 256;; size *= 2) {
        LVITEMW info{};
        info.iSubItem = subItem;
        info.cchTextMax = size;
        // Fetched afresh on each pass, since growing the string may move its buffer.
        info.pszText = text.GetBufferSetLength(size);
        const int length = static_cast<int>(
            SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
        // The size counts the terminator. A text of 300 characters copies 255 at size 256, which
        // is not below 255, so 512 is tried and 300 is accepted. The second test ends the loop at
        // 65536, where a longer text is cut.
        if (length < size - 1 || size >= 0x10000) {
            text.ReleaseBuffer(length);
            return text;
        }
    }
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMW info{};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    info.lParam = static_cast<LPARAM>(data);
    return SetItem(&info);
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEMW info{};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    // 0 stands both for a failed read and for stored data of 0.
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMW info{};
    info.state = state;
    info.stateMask = mask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const
{
    // LVM_GETITEMRECT reads the wanted part from rect->left before it overwrites the rectangle.
    rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetCheck(int item) const
{
    // The state image index sits in bits 12 to 15: 0x2000 shifted gives 2, ticked. A row without a
    // state image gives 0 and counts as unticked.
    return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    // The mask confines the change to the state image bits, so selection and focus stay as they
    // are.
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}
