// The feature-pack sheet in tree look (navigation tree, categories, page placement, selection both
// ways), its tab control drawn through the visual manager, and the link control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "tests/afx/DialogTemplate.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// A property page built from a template in memory: PSP_DLGINDIRECT makes the sheet read pResource
// instead of a resource id. Only the pointer is kept, so the Template must outlive the page.
class Page : public CMFCPropertyPage {
public:
    explicit Page(const Template& shape)
    {
        m_psp.dwFlags |= PSP_DLGINDIRECT;
        m_psp.pResource = shape.Get();
    }
};

// Sheet with one top-level page and a category of two. Members are constructed in the order
// declared, so the templates must stay above the pages that point to them.
struct TreeSheet {
    Template shapeA{L"Alpha", 1, Template::kPage};
    Template shapeB{L"Beta", 1, Template::kPage};
    Template shapeC{L"Gamma", 1, Template::kPage};
    Page a{shapeA}, b{shapeB}, c{shapeC};
    CMFCPropertySheet sheet{L"Tree look"};
    CMFCPropertySheetCategoryInfo* group = nullptr;
    TreeSheet()
    {
        // The look is chosen before categories and pages are added; 120 is the width of the
        // navigation column that the tests measure against.
        sheet.SetLook(CMFCPropertySheet::PropSheetLook_Tree, 120);
        group = sheet.AddTreeCategory(L"Group");
        sheet.AddPageToTree(nullptr, &a);
        sheet.AddPageToTree(group, &b);
        sheet.AddPageToTree(group, &c);
    }
    CTreeCtrl& Tree() { return sheet.GetNavigationTree(); }
};

CRect PlaceIn(HWND child, HWND parent)
{
    // GetWindowRect gives screen coordinates; mapping the rectangle's two corners from the null
    // window turns them into the parent's client coordinates, the ones PageArea is compared in.
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

TEST(AfxTreeSheet, TheTreeShowsCategoriesThenPagesAndThePagesFillTheAreaBesideIt)
{
    TreeSheet t;
    ASSERT_TRUE(t.sheet.Create());
    CTreeCtrl& tree = t.Tree();
    ASSERT_NE(tree.m_hWnd, nullptr);
    EXPECT_EQ(tree.GetDlgCtrlID(), 101);
    // One category and three pages.
    EXPECT_EQ(tree.GetCount(), 4u);
    HTREEITEM first = tree.GetRootItem();
    EXPECT_EQ(std::wstring(tree.GetItemText(first)), L"Group");
    EXPECT_EQ(std::wstring(tree.GetItemText(tree.GetNextSiblingItem(first))), L"Alpha");
    // Beta was the first page added to the group, so it is the group's first child; Alpha, added
    // without a category, is the group's sibling.
    EXPECT_EQ(tree.GetChildItem(first), t.b.m_hTreeNode);
    EXPECT_EQ(t.group->m_hTreeItem, first);

    EXPECT_FALSE(t.sheet.GetTab().IsWindowVisible()) << "the tab control stays, hidden";
    const CRect area = t.sheet.PageArea();
    EXPECT_GE(area.left, 120) << "right of the navigation column";
    EXPECT_EQ(PlaceIn(t.a.m_hWnd, t.sheet.m_hWnd), area);
    EXPECT_LE(PlaceIn(tree.m_hWnd, t.sheet.m_hWnd).right, 120);
    EXPECT_EQ(tree.GetSelectedItem(), t.a.m_hTreeNode) << "the active page's item is selected";

    // The layout follows the sheet's size.
    CRect window;
    t.sheet.GetWindowRect(&window);
    // The navigation column keeps its width, so all 50 extra pixels must go to the page area.
    t.sheet.SetWindowPos(nullptr, 0, 0, window.Width() + 50, window.Height() + 30, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(PlaceIn(t.a.m_hWnd, t.sheet.m_hWnd), t.sheet.PageArea());
    EXPECT_EQ(t.sheet.PageArea().Width(), area.Width() + 50);
    t.sheet.DestroyWindow();
}

TEST(AfxTreeSheet, SelectingAnItemActivatesItsPageAndActivatingAPageSelectsItsItem)
{
    TreeSheet t;
    ASSERT_TRUE(t.sheet.Create());
    CTreeCtrl& tree = t.Tree();

    // Goes from the tree to the sheet; SetActivePage further down tests the opposite direction.
    tree.SelectItem(t.c.m_hTreeNode);
    EXPECT_EQ(t.sheet.GetActivePage(), &t.c);
    EXPECT_EQ(PlaceIn(t.c.m_hWnd, t.sheet.m_hWnd), t.sheet.PageArea()) << "a page made later is placed too";
    EXPECT_EQ(t.group->m_hLastSelectedItem, t.c.m_hTreeNode) << "the category leads back to it";

    // The category remembers Gamma at this point, yet selecting it must show Beta: the base sheet
    // doesn't follow m_hLastSelectedItem by itself.
    tree.SelectItem(t.group->m_hTreeItem);
    EXPECT_EQ(t.sheet.GetActivePage(), &t.b) << "the base sheet: a category's item shows its first page";

    EXPECT_TRUE(t.sheet.SetActivePage(&t.a));
    EXPECT_EQ(tree.GetSelectedItem(), t.a.m_hTreeNode);
    t.sheet.DestroyWindow();
}

namespace {

// Paints the tabs' area, the tabs' faces and the frame area in colours of its own.
class MarkingManager : public CMFCVisualManager {
public:
    // Three distinct colours, one for each override, so that a single pixel tells which of them
    // painted it.
    static constexpr COLORREF kArea = RGB(0, 200, 0);
    static constexpr COLORREF kFace = RGB(250, 240, 0);
    static constexpr COLORREF kFrame = RGB(0, 0, 220);
    MarkingManager() : m_face(kFace) {}
    void OnEraseTabsArea(CDC* dc, CRect rect, const CMFCBaseTabCtrl*) override { dc->FillSolidRect(&rect, kArea); }
    void GetTabFrameColors(const CMFCBaseTabCtrl* tabs, COLORREF& dark, COLORREF& black, COLORREF& highlight,
                           COLORREF& face, COLORREF& darkShadow, COLORREF& light, CBrush*& faceBrush,
                           CBrush*& blackBrush) override
    {
        // The base fills all the output references first; only the face is replaced afterwards, so
        // no colour or brush is left unset.
        CMFCVisualManager::GetTabFrameColors(tabs, dark, black, highlight, face, darkShadow, light, faceBrush,
                                             blackBrush);
        face = kFace;
        // The caller gets a bare pointer, so the brush is a member and lives as long as the
        // manager.
        faceBrush = &m_face;
    }
    BOOL OnEraseTabsFrame(CDC* dc, CRect rect, const CMFCBaseTabCtrl*) override
    {
        dc->FillSolidRect(&rect, kFrame);
        return TRUE;
    }

private:
    CBrush m_face;
};

}  // namespace

TEST(AfxTabSheet, TheFeaturePackTabsDrawThroughTheVisualManager)
{
    CMFCVisualManager::SetDefaultManager<MarkingManager>();
    Template shapeA(L"One", 1, Template::kPage), shapeB(L"Two", 1, Template::kPage);
    Page a(shapeA), b(shapeB);
    CMFCPropertySheet sheet(L"Tabs");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create());
    CMFCTabCtrl& tabs = sheet.GetTab();
    ASSERT_NE(tabs.m_hWnd, nullptr) << "the sheet's tab control is the feature pack's";
    // With the frame on, its line could cover the bottom left pixel that is checked below for the
    // frame area's colour.
    tabs.SetDrawFrame(FALSE);
    tabs.RedrawWindow();
    const wintest::Pixels pixels = wintest::Capture(tabs.m_hWnd);
    CRect second, client;
    tabs.GetItemRect(1, &second);
    tabs.GetClientRect(&client);
    // The two short tabs leave the right end of the row free, so this point lies in the tab row
    // but on no tab.
    EXPECT_EQ(pixels.At(client.right - 3, second.top + 2), MarkingManager::kArea) << "beside the tabs";
    // A few pixels in from the left and bottom edges, to miss both the tab's border and its text.
    EXPECT_EQ(pixels.At(second.left + 3, second.bottom - 2), MarkingManager::kFace) << "inside a tab";
    EXPECT_EQ(pixels.At(client.left, client.bottom - 1), MarkingManager::kFrame) << "no frame line drawn";
    sheet.DestroyWindow();
    // The manager is set for the whole program, not for this sheet; if it stayed, later tests
    // would draw with its colours.
    CMFCVisualManager::DestroyInstance();
}

TEST(AfxTabSheet, TheOneNoteLookGivesEachTabAColourOfItsOwn)
{
    // This manager gives every tab the face kFace, so the pixels below also show that the
    // automatic colours win over it.
    CMFCVisualManager::SetDefaultManager<MarkingManager>();
    Template shapeA(L"One", 1, Template::kPage), shapeB(L"Two", 1, Template::kPage);
    Page a(shapeA), b(shapeB);
    CMFCPropertySheet sheet(L"Tabs");
    sheet.SetLook(CMFCPropertySheet::PropSheetLook_OneNoteTabs);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create());
    CMFCTabCtrl& tabs = sheet.GetTab();
    EXPECT_TRUE(tabs.IsAutoColor());
    // If the two colours were equal, the pixel checks could not tell one tab's colour from the
    // other's.
    EXPECT_NE(CMFCBaseTabCtrl::AutoColorOf(0), CMFCBaseTabCtrl::AutoColorOf(1));
    tabs.RedrawWindow();
    const wintest::Pixels pixels = wintest::Capture(tabs.m_hWnd);
    for (int item : {0, 1}) {
        CRect tab;
        tabs.GetItemRect(item, &tab);
        EXPECT_EQ(pixels.At(tab.left + 3, tab.bottom - 2), CMFCBaseTabCtrl::AutoColorOf(item)) << "tab " << item;
    }
    sheet.DestroyWindow();
    CMFCVisualManager::DestroyInstance();
}

namespace {

class LinkHost : public CDialog {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // For a control's notification the low word is its id, here the link's 77, and the high
        // word is the notification code.
        if (LOWORD(wParam) == 77 && HIWORD(wParam) == BN_CLICKED)
            ++clicks;
        return CDialog::OnCommand(wParam, lParam);
    }
    int clicks = 0;
};

}  // namespace

TEST(AfxLink, ALinkDrawsItsTextInTheLinkColourOnItsFaceAndClicksLikeAButton)
{
    Template shape(L"Links", 0);
    LinkHost host;
    ASSERT_TRUE(host.CreateIndirect(shape.Get()));
    CMFCLinkCtrl link;
    ASSERT_TRUE(link.Create(L"WWWWWWWW", WS_VISIBLE, CRect(5, 5, 150, 30), &host, 77));
    link.SetFaceColor(RGB(255, 255, 255));
    link.RedrawWindow();
    const wintest::Pixels pixels = wintest::Capture(link.m_hWnd);
    int linkColoured = 0, face = 0;
    // Only exact matches count; smoothed edge pixels of the text, blends of both colours, fall
    // into neither sum.
    for (COLORREF p : pixels.data) {
        linkColoured += p == CMFCLinkCtrl::kLinkColour;
        face += p == RGB(255, 255, 255);
    }
    EXPECT_GT(linkColoured, 20) << "the text and its underline";
    // The face must fill more than half of the control, so a link painted over with its text
    // colour would fail.
    EXPECT_GT(face, static_cast<int>(pixels.data.size()) / 2);
    // SendMessage returns after the click has been handled, so the count can be read at once
    // without a message loop.
    link.SendMessage(BM_CLICK);
    EXPECT_EQ(host.clicks, 1) << "the parent gets BN_CLICKED";
    host.DestroyWindow();
}
