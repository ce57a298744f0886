// CTreeCtrl: the common controls' tree view (the main sheet's navigation is one).
#ifndef TARNWICK_AFX_CTREECTRL_H
#define TARNWICK_AFX_CTREECTRL_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/CString.h"
#include "platform/afx/core/CWnd.h"

// Keeps no item state of its own: queries and changes are messages to the control, so they need a
// created window. Items are named by HTREEITEM handles, and a null handle means that no such item
// exists.
class CTreeCtrl : public CWnd {
public:
    // WS_CHILD is added here, so callers pass only the tree's own styles.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::CreateEx(0, WC_TREEVIEWW, nullptr, style | WS_CHILD, rect, parent, id);
    }

    // Returns the new item's handle, or null when the control refuses it.
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
    }
    // A text item with its images and item data, under parent (TVI_ROOT) after insertAfter (TVI_LAST).
    HTREEITEM InsertItem(UINT mask, const wchar_t* text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM data, HTREEITEM parent, HTREEITEM insertAfter);
    // With TVIF_TEXT as the whole mask, the zeros passed for images, state and data are ignored.
    HTREEITEM InsertItem(const wchar_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST)
    {
        return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, insertAfter);
    }
    // Deleting an item also deletes its whole subtree.
    BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }

    // The base of the navigation calls below: code picks the relation to follow from item, and
    // null marks the end of a walk.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // Gives the first top-level item; the other top-level items follow through GetNextSiblingItem.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Counts items at every level, including those under collapsed parents.
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

    BOOL SelectItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item))); }
    BOOL Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
    BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }
    // The item travels in wParam and the mask in lParam, unlike SelectItem and Expand, which pass
    // the item in lParam.
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    CString GetItemText(HTREEITEM item) const;
    // FALSE when the item is not visible, for example under a collapsed parent; rect then holds no
    // usable rectangle.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    // Returns the previous list. The control does not destroy image lists, so both remain the
    // caller's to free.
    HIMAGELIST SetImageList(HIMAGELIST images, int kind)
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(images)));
    }
};

#endif
