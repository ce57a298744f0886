// CComboBox: the standard combo box.
#ifndef TARNWICK_AFX_CCOMBOBOX_H
#define TARNWICK_AFX_CCOMBOBOX_H

#include <windows.h>

#include "platform/afx/core/CString.h"
#include "platform/afx/core/CWnd.h"

// Each method sends one message to the control's window, so the items and the selection live in
// the control and the object keeps no copy. The window must exist before the other methods are
// used.
class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, L"COMBOBOX", nullptr, style | WS_CHILD, rect, parent, id);
    }
    // Returns the new item's index, or a negative value on failure. In a sorted box the index need
    // not be the last one.
    int AddString(const wchar_t* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    // Unlike AddString this does not sort; index -1 appends.
    int InsertString(int index, const wchar_t* text)
    {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // -1 when nothing is selected; passing -1 to SetCurSel clears the selection.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // A failed call gives CB_ERR, which looks the same as stored data of -1.
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // The search begins after startAfter and wraps around, so -1 covers the whole list from the
    // top.
    int FindStringExact(int startAfter, const wchar_t* text) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    // Matches the start of an item, not the whole text: "ab" also selects "abc".
    int SelectString(int startAfter, const wchar_t* text)
    {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    void GetLBText(int index, CString& text) const;
};

#endif
