// CMFCPropertySheet: the feature pack's property sheet, in tab look or tree look.
//
// Tab look: the sheet's tab control is subclassed by the feature pack's tab control (GetTab), which
// draws through the visual manager.
//
// Tree look (SetLook(PropSheetLook_Tree, width)): a navigation tree of the given width on the left and
// the pages on the right; the tab control stays, hidden, as the system's record of the pages. Pages are
// placed in the tree with AddPageToTree under categories made by AddTreeCategory (or AddPage: at the
// root). InitNavigationControl makes the tree (id 101, in the sheet's font) and its items; a derived sheet may build the
// items in its own order with CreateNavigationTree, InsertCategoryItem and InsertPageItem. A click on a
// page's item activates the page (OnSelectTree; a derived sheet may choose otherwise); activating a page
// selects its item (or its category's, for a page without an item of its own) and records that item as
// the last one selected under each of the page's categories. The layout follows the sheet's size: the
// tree fills the left column and every page the area right of it (PageArea), below a page header of
// EnablePageHeader's height drawn by OnDrawPageHeader.
#ifndef TARNWICK_AFX_CMFCPROPERTYSHEET_H
#define TARNWICK_AFX_CMFCPROPERTYSHEET_H

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/afx/featurepack/CMFCBaseTabCtrl.h"
#include "platform/afx/featurepack/CMFCPropertyPage.h"
#include "platform/afx/featurepack/CMFCPropertySheetCategoryInfo.h"
#include "platform/afx/sheets/CPropertySheet.h"
#include "platform/afx/lists/CTreeCtrl.h"

class CMFCPropertySheet : public CPropertySheet {
public:
    enum PropSheetLook {
        PropSheetLook_Tabs,
        PropSheetLook_OutlookBar,
        PropSheetLook_Tree,
        PropSheetLook_OneNoteTabs,
        PropSheetLook_List,
    };
    // The navigation tree's control id.
    static constexpr UINT kNavigationTreeId = 101;
    // The gap between the navigation column and the pages (the separator line runs in it).
    static constexpr int kPageGap = 8;

    CMFCPropertySheet() = default;
    explicit CMFCPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0)
        : CPropertySheet(captionId, parent, selectPage) {}
    explicit CMFCPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0)
        : CPropertySheet(caption, parent, selectPage) {}
    ~CMFCPropertySheet() override;

    // Before the window is made. This stand-in draws the tab, OneNote tab (tabs in colours of their own)
    // and tree looks; the others show as tabs.
    void SetLook(PropSheetLook look, int navControlWidth = 100);
    PropSheetLook GetLook() const { return m_look; }
    int GetNavBarWidth() const { return m_nBarWidth; }
    // A page header of this height above every page (0, the default: none).
    void EnablePageHeader(int height) { m_nHeaderHeight = height; }
    int GetHeaderHeight() const { return m_nHeaderHeight; }
    // The icons of the navigation tree's items (the sheet does not own the list).
    void SetIconsList(HIMAGELIST icons) { m_Icons = icons; }

    // A category under parent (null: at the root); the sheet owns it.
    CMFCPropertySheetCategoryInfo* AddTreeCategory(const wchar_t* label, int iconNum = -1, int selectedIconNum = -1,
                                                   const CMFCPropertySheetCategoryInfo* parentCategory = nullptr);
    // Adds the page to the sheet and to the category (null: at the tree's root).
    void AddPageToTree(CMFCPropertySheetCategoryInfo* category, CMFCPropertyPage* page, int iconNum = -1,
                       int selIconNum = -1);
    CMFCTabCtrl& GetTab() { return m_wndTab; }
    CTreeCtrl& GetNavigationTree() { return m_wndTree; }

    // Tree look: makes the tree and its items (categories first, then the pages); returns it, or null
    // in another look.
    virtual CWnd* InitNavigationControl();
    // Draws the header above the page with this index (base: the page's caption on the face colour).
    virtual void OnDrawPageHeader(CDC* dc, int page, CRect rectHeader);
    // A selection in the navigation tree made by the user (base: a page's item activates the page).
    virtual void OnSelectTree(NMTREEVIEWW* info, LRESULT* result);

    // Base initialisation, then the tab control subclassed and, in tree look, the tree made and laid out.
    BOOL OnInitDialog() override;
    void OnActivatePage(CPropertyPage* page) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

    // Tree look: where the pages go, in the sheet's client coordinates.
    CRect PageArea() const;

protected:
    // Parts of InitNavigationControl for a sheet that orders the items itself.
    BOOL CreateNavigationTree();
    // The category's item under its parent's item (or at the root).
    void InsertCategoryItem(CMFCPropertySheetCategoryInfo* category);
    // The page's own item under its category's item (or at the root), with this text or with the
    // page's caption.
    HTREEITEM InsertPageItem(CMFCPropertyPage* page, const wchar_t* text);
    HTREEITEM InsertPageItem(CMFCPropertyPage* page);
    // Selects the item that stands for the page without taking the selection as the user's.
    void SelectTreeItemOfPage(CMFCPropertyPage* page);
    // Selects an item without taking the selection as the user's.
    void SelectTreeItemQuietly(HTREEITEM item);
    // Tree look: places the tree, the hidden tab control and every page that has a window.
    void LayoutTreeLook();

    CTreeCtrl m_wndTree;
    CMFCTabCtrl m_wndTab;
    HIMAGELIST m_Icons = nullptr;
    PropSheetLook m_look = PropSheetLook_Tabs;
    int m_nBarWidth = 100;
    int m_nHeaderHeight = 0;
    // A selection made in the tree is being acted on: activating its page must not select again.
    BOOL m_bIsInSelectTree = FALSE;
    // Every category, in the order they were made.
    std::vector<CMFCPropertySheetCategoryInfo*> m_lstTreeCategories;

private:
    // The category's item, then its sub-categories', depth first.
    void InsertCategoryItems(CMFCPropertySheetCategoryInfo* category);

    BOOL m_bSelectingQuietly = FALSE;
};

#endif
