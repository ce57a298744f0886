/*
 * Holds the configuration pages in a property sheet with a navigation tree. The constructor
 * registers each page at the place PlaceOf gives it, and the tree is built later from what was
 * registered. Building the tree and reacting to a selection both work on a plain model:
 * BuildTreeModel copies the live page and category lists into indices, separate functions decide
 * on that model, and the indices are turned back into pages and categories here. Once the tree has
 * its font, the column and the sheet are widened to fit the captions.
 */
#include "app/sheet/MainPropertySheet.h"

#include <algorithm>
#include <vector>

#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"

namespace {

// No horizontal scroll bar: the column is made as wide as its captions need.
constexpr DWORD kTreeStyles = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOHSCROLL;

}  // namespace

// The pages are members of the sheet, which hands out pointers to them, so they last exactly as
// long as the sheet does.
MainPropertySheet::MainPropertySheet(const AppServices& services)
    : m_aboutPage(services),
      m_overviewPage(services),
      m_profilesPage(services),
      m_perAppPage(services),
      m_settingsPage(services),
      m_profilePages{{CProfileTemplatePage(services), CProfileTemplatePage(services), CProfileTemplatePage(services),
                      CProfileTemplatePage(services), CProfileTemplatePage(services)}},
      m_separatorPen(PS_SOLID, 1, kSeparatorColour)
{
    // The tree look is chosen before any page is added, because AddMainPage may create a tree
    // category.
    SetLook(PropSheetLook_Tree, kNavigationWidth);
    // In page order: About, Overview, Settings, the Profiles page and the five profile pages (in the
    // category "Profiles"), Per-application policies.
    AddMainPage(MainPage::About, m_aboutPage);
    AddMainPage(MainPage::Overview, m_overviewPage);
    AddMainPage(MainPage::Settings, m_settingsPage);
    AddMainPage(MainPage::Profiles, m_profilesPage);
    // The profile pages use consecutive places: profile 0 goes to NoManagementProfile, profile 2
    // to the place two further on. The enumeration must therefore keep these places together and
    // in profile order.
    for (int profile = 0; profile < kProfileCount; ++profile) {
        m_profilePages[static_cast<size_t>(profile)].SetProfileIndex(profile);
        AddMainPage(static_cast<MainPage>(static_cast<int>(MainPage::NoManagementProfile) + profile),
                    m_profilePages[static_cast<size_t>(profile)]);
    }
    AddMainPage(MainPage::PerAppPolicies, m_perAppPage);
    // The overview opens first although About was added before it.
    SetActivePage(&m_overviewPage);
}

MainPropertySheet::~MainPropertySheet() = default;

// The order of the calls is the order of the pages. The caption and the two flags are put on the
// page itself, where InitNavigationControl and BuildTreeModel read them later.
void MainPropertySheet::AddMainPage(MainPage place, COurMFCPropertyPage& page)
{
    const MainPagePlace& layout = PlaceOf(place);
    page.m_strTreeCaption = layout.treeCaption;
    page.m_bBeforeCategories = layout.beforeCategories;
    page.m_bNoTreeItem = !layout.ownItem;
    m_places[static_cast<size_t>(place)] = &page;
    if (layout.inProfilesCategory) {
        // The category is created when the first page that belongs to it arrives, and later pages
        // reuse it.
        if (!m_pProfilesCategory)
            m_pProfilesCategory = AddTreeCategory(kProfilesCategoryName, 0, 1);
        AddPageToTree(m_pProfilesCategory, &page);
    } else {
        AddPage(&page);
    }
}

// Gives -1 for null and for a category that is not in the list; a top-level category, whose parent
// is null, therefore gets parent -1 in the model.
int MainPropertySheet::CategoryIndex(const CMFCPropertySheetCategoryInfo* category) const
{
    for (size_t i = 0; i < m_lstTreeCategories.size(); ++i)
        if (m_lstTreeCategories[i] == category)
            return static_cast<int>(i);
    return -1;
}

// An item's data is a pointer to either a page or a category, and the casts find out which. A null
// item, a tree without a window or any other object gives an empty node.
SheetTreeNode MainPropertySheet::NodeOfItem(HTREEITEM item) const
{
    if (!item || !m_wndTree.m_hWnd)
        return SheetTreeNode{};
    auto* object = reinterpret_cast<CObject*>(m_wndTree.GetItemData(item));
    if (auto* page = dynamic_cast<CPropertyPage*>(object))
        return SheetTreeNode::OfPage(GetPageIndex(page));
    if (auto* category = dynamic_cast<CMFCPropertySheetCategoryInfo*>(object))
        return SheetTreeNode::OfCategory(CategoryIndex(category));
    return SheetTreeNode{};
}

SheetTreeModel MainPropertySheet::BuildTreeModel() const
{
    SheetTreeModel model;
    for (CPropertyPage* page : m_pages) {
        SheetTreePage entry;
        if (auto* ours = dynamic_cast<COurMFCPropertyPage*>(page)) {
            entry.category = CategoryIndex(ours->m_pCategory);
            entry.beforeCategories = ours->m_bBeforeCategories;
            entry.ownItem = !ours->m_bNoTreeItem;
        }
        // A page of another class is added too, with default values, so that a position in the
        // model stays equal to the page's index in the sheet.
        model.pages.push_back(entry);
    }
    for (const CMFCPropertySheetCategoryInfo* category : m_lstTreeCategories) {
        SheetTreeCategory entry;
        entry.parent = CategoryIndex(category->m_pParentCategory);
        for (const CMFCPropertySheetCategoryInfo* sub : category->m_lstSubCategories)
            entry.subcategories.push_back(CategoryIndex(sub));
        for (const CMFCPropertyPage* page : category->m_lstPages)
            entry.pages.push_back(GetPageIndex(page));
        entry.lastSelected = NodeOfItem(category->m_hLastSelectedItem);
        model.categories.push_back(entry);
    }
    return model;
}

// Returning null means that there is no navigation control, either because the look is not the
// tree or because the tree could not be created.
CWnd* MainPropertySheet::InitNavigationControl()
{
    if (GetLook() != PropSheetLook_Tree || !CreateNavigationTree())
        return nullptr;
    // The model decides the order of insertion, and each index in the result refers to the same
    // lists from which the model was just built.
    for (const SheetTreeInsert& insert : TreeInsertionOrder(BuildTreeModel())) {
        if (insert.node.kind == SheetTreeNode::Category) {
            InsertCategoryItem(m_lstTreeCategories[static_cast<size_t>(insert.node.index)]);
        } else if (auto* page = dynamic_cast<COurMFCPropertyPage*>(GetPage(insert.node.index))) {
            InsertPageItem(page, page->m_strTreeCaption);
        }
    }
    return &m_wndTree;
}

void MainPropertySheet::OnDrawPageHeader(CDC*, int, CRect)
{
    // The pages draw their own headers.
}

// Walks from the category up to its topmost parent, because an expanded category stays out of
// sight while a parent is closed. Categories without an item are passed over.
void MainPropertySheet::ExpandWithAncestors(CMFCPropertySheetCategoryInfo* category)
{
    for (; category; category = category->m_pParentCategory)
        if (category->m_hTreeItem)
            m_wndTree.Expand(category->m_hTreeItem, TVE_EXPAND);
}

// One selection can activate a page, expand a category or do both; a negative index means that the
// part does not apply.
void MainPropertySheet::OnSelectTree(NMTREEVIEWW* info, LRESULT* result)
{
    *result = 0;
    if (!info->itemNew.hItem)
        return;
    const TreeSelectionOutcome outcome =
        ChooseTreeSelection(BuildTreeModel(), NodeOfItem(info->itemNew.hItem), GetActiveIndex());
    if (outcome.activatePage >= 0) {
        m_bIsInSelectTree = TRUE;
        const BOOL activated = SetActivePage(outcome.activatePage);
        // Cleared before the result is tested, so that the flag does not stay set when the page
        // change is refused.
        m_bIsInSelectTree = FALSE;
        if (!activated) {
            // The pages refused: the tree shows the page that is shown.
            SelectTreeItemOfPage(dynamic_cast<CMFCPropertyPage*>(GetActivePage()));
            return;
        }
    }
    if (outcome.expandCategory >= 0)
        ExpandWithAncestors(m_lstTreeCategories[static_cast<size_t>(outcome.expandCategory)]);
}

// The selection goes to the category's item, not to an item of the page. When the page or the
// category is missing, nothing changes and the result is false.
bool MainPropertySheet::ShowProfiles()
{
    COurMFCPropertyPage* page = Page(MainPage::Profiles);
    if (!page || !m_pProfilesCategory)
        return false;
    SetActivePage(page);
    if (m_pProfilesCategory->m_hTreeItem) {
        SelectTreeItemQuietly(m_pProfilesCategory->m_hTreeItem);
        m_wndTree.Expand(m_pProfilesCategory->m_hTreeItem, TVE_EXPAND);
    }
    return true;
}

// Opens the Profiles category as well if it has an item, but a missing category does not make the
// call fail.
bool MainPropertySheet::ShowPerAppPolicies()
{
    COurMFCPropertyPage* page = Page(MainPage::PerAppPolicies);
    if (!page)
        return false;
    SetActivePage(page);
    SelectTreeItemOfPage(page);
    if (m_pProfilesCategory && m_pProfilesCategory->m_hTreeItem)
        m_wndTree.Expand(m_pProfilesCategory->m_hTreeItem, TVE_EXPAND);
    return true;
}

void MainPropertySheet::ShowAbout()
{
    SetActivePage(&m_aboutPage);
    SelectTreeItemOfPage(&m_aboutPage);
}

// The tree does the navigation, so the tab control is hidden and taken out of the keyboard's tab
// order. That happens even when the result is 0 because the custom profile page has no window yet.
int MainPropertySheet::RefreshCustomPage()
{
    if (!m_wndTab.m_hWnd)
        return 0;
    m_wndTab.ModifyStyle(WS_TABSTOP, 0);
    m_wndTab.ShowWindow(SW_HIDE);
    CProfileTemplatePage& custom = ProfilePage(kCustomProfile);
    if (!custom.m_hWnd)
        return 0;
    custom.ResizeInnerSheet();
    return 1;
}

void MainPropertySheet::RefreshProfilePages()
{
    for (CProfileTemplatePage& page : m_profilePages) {
        page.PowerStatesPage().FillLists();
        page.PolicyPage().UpdatePolicyFields();
    }
}

BOOL MainPropertySheet::OnInitDialog()
{
    // The base initialisation comes first because the tree's window is expected to exist after it.
    const BOOL result = CMFCPropertySheet::OnInitDialog();
    SetFont(&g_messageFont);
    if (m_wndTree.m_hWnd) {
        // No redraw is asked for here, since the styles and the width still change and the tree is
        // redrawn at the end.
        m_wndTree.SetFont(&g_messageFont, FALSE);
        m_wndTree.ModifyStyle(0, kTreeStyles);
        m_wndTree.ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
        // Measured in the tree's own font, now that it has it.
        FitNavigationToCaptions();
        m_wndTree.SetFocus();
        m_wndTree.RedrawWindow();
    }
    return result;
}

// Collects the top-level items and their direct children, then measures them all; deeper levels
// are not visited. The right edge includes the indentation, so edges at 120, 164 and 150 give 164.
// An empty tree gives 0.
int MainPropertySheet::WidestCaptionRight()
{
    HWND tree = m_wndTree.m_hWnd;
    // Items under a collapsed category have no place to measure: each category is opened for it and
    // closed again when it was closed.
    std::vector<HTREEITEM> opened;
    std::vector<HTREEITEM> items;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        items.push_back(item);
        if (HTREEITEM child = TreeView_GetChild(tree, item)) {
            // Only categories that were closed are noted, so one that was already open is not
            // closed afterwards.
            if (!(TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
                TreeView_Expand(tree, item, TVE_EXPAND);
                opened.push_back(item);
            }
            for (; child; child = TreeView_GetNextSibling(tree, child))
                items.push_back(child);
        }
    }
    int widest = 0;
    for (HTREEITEM item : items) {
        RECT text{};
        // TRUE asks for the rectangle of the text alone; otherwise the right edge would be that of
        // the whole row.
        if (TreeView_GetItemRect(tree, item, &text, TRUE))
            widest = std::max(widest, static_cast<int>(text.right));
    }
    for (HTREEITEM item : opened)
        TreeView_Expand(tree, item, TVE_COLLAPSE);
    return widest;
}

// The column only ever grows. If it is 180 wide and 210 is needed, the extra 30 is also added to
// the sheet, so a 700 wide window becomes 730 and the pages keep their width.
void MainPropertySheet::FitNavigationToCaptions()
{
    const int width = NavigationColumnWidth(kNavigationWidth, WidestCaptionRight());
    const int extra = width - m_nBarWidth;
    if (extra <= 0)
        return;
    // Set before the window is resized, so that the layout done during the resize already uses the
    // new column width.
    m_nBarWidth = width;
    // The pages keep their width beside the wider column (the sheet lays itself out again as it grows).
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width() + extra, window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutTreeLook();
}

BOOL MainPropertySheet::OnEraseBkgnd(CDC* dc)
{
    const CRect client = FillClientWhite(*this, dc);
    if (m_wndTree.m_hWnd) {
        CRect tree;
        m_wndTree.GetWindowRect(&tree);
        ScreenToClient(&tree);
        // The line's position is taken from the tree's current right edge, four pixels beyond it,
        // so it moves along when the column is widened.
        const int x = tree.right + 4;
        CPen* previous = dc->SelectObject(&m_separatorPen);
        dc->MoveTo(x, client.bottom - kSeparatorBottomGap);
        dc->LineTo(x, client.top);
        dc->SelectObject(previous);
    }
    return TRUE;
}
