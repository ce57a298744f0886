/*
 * Adds a navigation tree beside the pages of a property sheet and keeps the tree's selection and
 * the active page in step. Categories and pages are registered first; OnInitDialog then builds the
 * tree, widens the window and lays everything out. A user's selection travels from OnNotify
 * through OnSelectTree to SetActivePage, while OnActivatePage carries a page change back to the
 * tree. Two flags keep these paths from triggering each other: m_bSelectingQuietly marks
 * selections made by code, and m_bIsInSelectTree marks activations that began in the tree.
 */
#include "platform/afx/featurepack/CMFCPropertySheet.h"

namespace {

// Item data holds a CObject pointer, for pages and categories alike. The insert methods cast to
// CObject before storing, which makes the cast back valid and lets callers tell the two apart with
// dynamic_cast.
CObject* ItemObject(const CTreeCtrl& tree, HTREEITEM item)
{
    return item ? reinterpret_cast<CObject*>(tree.GetItemData(item)) : nullptr;
}

}  // namespace

CMFCPropertySheet::~CMFCPropertySheet()
{
    // Sub-categories are in this flat list too, so no walk down the hierarchy is needed. Pages are
    // not deleted here.
    for (CMFCPropertySheetCategoryInfo* category : m_lstTreeCategories)
        delete category;
}

void CMFCPropertySheet::SetLook(PropSheetLook look, int navControlWidth)
{
    m_look = look;
    m_nBarWidth = navControlWidth;
}

CMFCPropertySheetCategoryInfo* CMFCPropertySheet::AddTreeCategory(const wchar_t* label, int iconNum,
                                                                  int selectedIconNum,
                                                                  const CMFCPropertySheetCategoryInfo* parentCategory)
{
    auto* category = new CMFCPropertySheetCategoryInfo(label, iconNum, selectedIconNum,
                                                       const_cast<CMFCPropertySheetCategoryInfo*>(parentCategory));
    m_lstTreeCategories.push_back(category);
    return category;
}

void CMFCPropertySheet::AddPageToTree(CMFCPropertySheetCategoryInfo* category, CMFCPropertyPage* page, int iconNum,
                                      int selIconNum)
{
    if (!page)
        return;
    page->m_pCategory = category;
    page->m_nIcon = iconNum;
    page->m_nSelIconNum = selIconNum;
    if (category)
        category->m_lstPages.push_back(page);
    // Comes last, so the page already knows its category and icons when the sheet receives it.
    AddPage(page);
}

BOOL CMFCPropertySheet::CreateNavigationTree()
{
    // A repeated call keeps the existing tree window and reports success.
    if (m_wndTree.m_hWnd)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    const CRect column(0, 0, m_nBarWidth, client.Height());
    if (!m_wndTree.CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, column, this,
                            kNavigationTreeId))
        return FALSE;
    if (m_Icons)
        m_wndTree.SetImageList(m_Icons, TVSIL_NORMAL);
    m_wndTree.SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
    return TRUE;
}

void CMFCPropertySheet::InsertCategoryItem(CMFCPropertySheetCategoryInfo* category)
{
    // The parent's item must already exist, since a parent without one sends this category to the
    // root. Insert parents first.
    HTREEITEM parent = category->m_pParentCategory ? category->m_pParentCategory->m_hTreeItem : TVI_ROOT;
    const UINT mask = TVIF_TEXT | TVIF_PARAM | (m_Icons ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    category->m_hTreeItem = m_wndTree.InsertItem(mask, category->m_strName, category->m_nIcon, category->m_nSelectedIcon,
                                                 0, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(category)),
                                                 parent ? parent : TVI_ROOT, TVI_LAST);
}

void CMFCPropertySheet::InsertCategoryItems(CMFCPropertySheetCategoryInfo* category)
{
    InsertCategoryItem(category);
    for (CMFCPropertySheetCategoryInfo* sub : category->m_lstSubCategories)
        InsertCategoryItems(sub);
}

HTREEITEM CMFCPropertySheet::InsertPageItem(CMFCPropertyPage* page, const wchar_t* text)
{
    // A category not yet inserted has no item, and its page would land at the root, so categories
    // go in before pages.
    HTREEITEM parent = page->m_pCategory && page->m_pCategory->m_hTreeItem ? page->m_pCategory->m_hTreeItem : TVI_ROOT;
    const UINT mask = TVIF_TEXT | TVIF_PARAM | (m_Icons ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    page->m_hTreeNode = m_wndTree.InsertItem(mask, text, page->m_nIcon, page->m_nSelIconNum, 0, 0,
                                             reinterpret_cast<LPARAM>(static_cast<CObject*>(page)), parent, TVI_LAST);
    return page->m_hTreeNode;
}

HTREEITEM CMFCPropertySheet::InsertPageItem(CMFCPropertyPage* page)
{
    // The page's caption as the system shows it on its tab.
    wchar_t text[128] = {};
    TCITEMW info{};
    info.mask = TCIF_TEXT;
    info.pszText = text;
    info.cchTextMax = 128;
    // Relies on the tabs standing in the same order as the pages. Without a tab window the text
    // stays empty.
    if (m_wndTab.m_hWnd)
        m_wndTab.GetItem(GetPageIndex(page), &info);
    return InsertPageItem(page, text);
}

CWnd* CMFCPropertySheet::InitNavigationControl()
{
    if (m_look != PropSheetLook_Tree || !CreateNavigationTree())
        return nullptr;
    // Starts from root categories only, because InsertCategoryItems reaches the others by
    // recursion; starting from every category would insert the nested ones twice.
    for (CMFCPropertySheetCategoryInfo* category : m_lstTreeCategories)
        if (!category->m_pParentCategory)
            InsertCategoryItems(category);
    for (CPropertyPage* page : m_pages)
        if (auto* mfcPage = dynamic_cast<CMFCPropertyPage*>(page))
            InsertPageItem(mfcPage);
    return &m_wndTree;
}

void CMFCPropertySheet::SelectTreeItemQuietly(HTREEITEM item)
{
    // The tree view sends TVN_SELCHANGED before SelectItem returns, so the flag is still set when
    // OnNotify sees the message.
    m_bSelectingQuietly = TRUE;
    m_wndTree.SelectItem(item);
    m_bSelectingQuietly = FALSE;
}

void CMFCPropertySheet::SelectTreeItemOfPage(CMFCPropertyPage* page)
{
    if (!page || !m_wndTree.m_hWnd)
        return;
    // A page without an item of its own is represented by its category's item; with neither, the
    // selection stays as it is.
    HTREEITEM item = page->m_hTreeNode;
    if (!item && page->m_pCategory)
        item = page->m_pCategory->m_hTreeItem;
    if (item && item != m_wndTree.GetSelectedItem()) {
        SelectTreeItemQuietly(item);
        m_wndTree.EnsureVisible(item);
    }
}

void CMFCPropertySheet::OnActivatePage(CPropertyPage* page)
{
    auto* mfcPage = dynamic_cast<CMFCPropertyPage*>(page);
    if (!mfcPage || m_look != PropSheetLook_Tree)
        return;
    // The page's item becomes the one each of its categories leads back to.
    HTREEITEM item = mfcPage->m_hTreeNode;
    // Each level records the item directly below it. For a page in category B under category A, B
    // records the page's item and A records B's item. A page without an item leaves the records
    // unchanged.
    for (CMFCPropertySheetCategoryInfo* category = mfcPage->m_pCategory; item && category;
         category = category->m_pParentCategory) {
        category->m_hLastSelectedItem = item;
        item = category->m_hTreeItem;
    }
    if (!m_wndTree.m_hWnd)
        return;
    // A page window can be created after the last layout, so it is put in place on activation as
    // well.
    if (mfcPage->m_hWnd) {
        const CRect area = PageArea();
        mfcPage->MoveWindow(&area);
    }
    // When the user picked a category, its item stays selected instead of the selection jumping to
    // the page.
    if (!m_bIsInSelectTree)
        SelectTreeItemOfPage(mfcPage);
}

void CMFCPropertySheet::OnSelectTree(NMTREEVIEWW* info, LRESULT* result)
{
    *result = 0;
    CObject* chosen = ItemObject(m_wndTree, info->itemNew.hItem);
    CPropertyPage* page = dynamic_cast<CMFCPropertyPage*>(chosen);
    // Choosing a category opens the first page registered in it; an empty category leaves the
    // active page alone.
    if (auto* category = dynamic_cast<CMFCPropertySheetCategoryInfo*>(chosen))
        page = category->m_lstPages.empty() ? nullptr : category->m_lstPages.front();
    if (!page || page == GetActivePage())
        return;
    m_bIsInSelectTree = TRUE;
    SetActivePage(page);
    m_bIsInSelectTree = FALSE;
}

BOOL CMFCPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only this tree's selection changes are taken here. Quiet ones are also reported as handled,
    // but OnSelectTree is not called for them.
    if (header && m_wndTree.m_hWnd && header->hwndFrom == m_wndTree.m_hWnd && header->code == TVN_SELCHANGEDW) {
        *result = 0;
        if (!m_bSelectingQuietly)
            OnSelectTree(reinterpret_cast<NMTREEVIEWW*>(lParam), result);
        return TRUE;
    }
    return CPropertySheet::OnNotify(wParam, lParam, result);
}

CRect CMFCPropertySheet::PageArea() const
{
    CRect client;
    GetClientRect(&client);
    // With a column of 100, the gap of 8 and a header of 20, pages start at (108, 20).
    return CRect(m_nBarWidth + kPageGap, m_nHeaderHeight, client.right, client.bottom);
}

void CMFCPropertySheet::LayoutTreeLook()
{
    if (!m_wndTree.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    m_wndTree.MoveWindow(1, 1, m_nBarWidth - 2, client.Height() - 2);
    const CRect area = PageArea();
    if (m_wndTab.m_hWnd) {
        // The hidden tabs' display area is where the system puts pages it makes.
        CRect tabs = area;
        // With TRUE, AdjustRect turns the wanted display area into the window rectangle that
        // surrounds it.
        m_wndTab.AdjustRect(TRUE, &tabs);
        m_wndTab.MoveWindow(&tabs, FALSE);
    }
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->MoveWindow(&area);
}

BOOL CMFCPropertySheet::OnInitDialog()
{
    // The base class runs first, as the tab control has to exist before it can be subclassed.
    const BOOL result = CPropertySheet::OnInitDialog();
    if (HWND tabs = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL)))
        if (!m_wndTab.m_hWnd)
            m_wndTab.SubclassWindow(tabs);
    if (m_look == PropSheetLook_OneNoteTabs && m_wndTab.m_hWnd)
        m_wndTab.EnableAutoColor(TRUE);
    if (m_look == PropSheetLook_Tree && InitNavigationControl()) {
        if (m_wndTab.m_hWnd) {
            // Keeps the Tab key from stopping at the hidden control.
            m_wndTab.ModifyStyle(WS_TABSTOP, 0);
            m_wndTab.ShowWindow(SW_HIDE);
        }
        // The pages keep their width beside the new column.
        CRect window;
        GetWindowRect(&window);
        // A column of 100 adds 108 pixels to the width; the height is unchanged.
        SetWindowPos(nullptr, 0, 0, window.Width() + m_nBarWidth + kPageGap, window.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        LayoutTreeLook();
        // The page activated while the tree did not exist yet gets its place and its item now.
        OnActivatePage(GetActivePage());
    }
    return result;
}

void CMFCPropertySheet::OnSize(UINT type, int cx, int cy)
{
    CPropertySheet::OnSize(type, cx, cy);
    // A minimised window has no useful client area to lay out. Size messages that arrive before
    // the tree exists end inside LayoutTreeLook.
    if (m_look == PropSheetLook_Tree && type != SIZE_MINIMIZED)
        LayoutTreeLook();
}

void CMFCPropertySheet::OnPaint()
{
    // Decided before CPaintDC is constructed, because BeginPaint validates the update region and
    // would leave the base class nothing to paint.
    if (m_look != PropSheetLook_Tree || m_nHeaderHeight <= 0) {
        CPropertySheet::OnPaint();
        return;
    }
    CPaintDC dc(this);
    const CRect area = PageArea();
    OnDrawPageHeader(&dc, GetActiveIndex(), CRect(area.left, 0, area.right, m_nHeaderHeight));
}

void CMFCPropertySheet::OnDrawPageHeader(CDC* dc, int page, CRect rectHeader)
{
    // Filled before the caption is looked up, so a header without an active page or caption is
    // still a clean band.
    dc->FillSolidRect(&rectHeader, ::GetSysColor(COLOR_3DFACE));
    wchar_t text[128] = {};
    TCITEMW info{};
    info.mask = TCIF_TEXT;
    info.pszText = text;
    info.cchTextMax = 128;
    if (page < 0 || !m_wndTab.m_hWnd || !m_wndTab.GetItem(page, &info))
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    CRect textRect = rectHeader;
    textRect.DeflateRect(6, 0);
    dc->DrawText(text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
