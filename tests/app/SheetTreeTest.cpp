// The main sheet's navigation tree as plain data: the order of its items and what a selection does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/sheet/MainSheetPages.h"
#include "app/sheet/SheetTree.h"

namespace {

// The whole sheet of the program: About 0, Overview 1, Settings 2, Profiles 3 (no item of its own), the
// five profile pages 4..8 in the category "Profiles" (0), Per-application policies 9.
SheetTreeModel WholeSheet()
{
    SheetTreeModel model;
    // A page's position in model.pages is its number, which the categories refer to, so this
    // relies on the table being in page order. The captions test below checks that order.
    for (const MainPagePlace& place : kMainPagePlaces)
        model.pages.push_back({place.inProfilesCategory ? 0 : -1, place.beforeCategories, place.ownItem});
    SheetTreeCategory profiles;
    // Page 3 is listed although it has no item. As the first of the category's pages it is the one
    // opened when nothing under the category has been selected yet.
    for (int page = 3; page <= 8; ++page)
        profiles.pages.push_back(page);
    model.categories.push_back(profiles);
    return model;
}

std::string Describe(const SheetTreeNode& node)
{
    switch (node.kind) {
    case SheetTreeNode::Page:
        return "page " + std::to_string(node.index);
    case SheetTreeNode::Category:
        return "category " + std::to_string(node.index);
    default:
        return "root";
    }
}

// Keeps the order of insertion, which Shown loses by regrouping the items under their parents.
std::vector<std::string> Describe(const std::vector<SheetTreeInsert>& order)
{
    std::vector<std::string> lines;
    for (const SheetTreeInsert& insert : order)
        lines.push_back(Describe(insert.node) + " under " + Describe(insert.parent));
    return lines;
}

// The tree as it shows, from the top: each item followed by its children (each inserted last among its
// siblings), two spaces of indent per level.
std::vector<std::string> Shown(const std::vector<SheetTreeInsert>& order)
{
    std::vector<std::string> lines;
    // A std::function, because the lambda has to call itself by name. Each call scans the whole
    // order for one parent, so siblings come out in insertion order even when other items were
    // inserted between them.
    std::function<void(const SheetTreeNode&, const std::string&)> walk = [&](const SheetTreeNode& parent,
                                                                           const std::string& indent) {
        for (const SheetTreeInsert& insert : order) {
            if (insert.parent == parent) {
                lines.push_back(indent + Describe(insert.node));
                // Only categories have children, so the walk ends at pages.
                if (insert.node.kind == SheetTreeNode::Category)
                    walk(insert.node, indent + "  ");
            }
        }
    };
    // A default node is the root, the parent of the top-level items.
    walk(SheetTreeNode{}, "");
    return lines;
}

}  // namespace

TEST(SheetTree, TheWholeSheetShowsAboutOverviewTheProfilesThenSettingsAndPerApplicationPolicies)
{
    const std::vector<SheetTreeInsert> order = TreeInsertionOrder(WholeSheet());
    EXPECT_EQ(Shown(order), (std::vector<std::string>{"page 0", "page 1", "category 0", "  page 4", "  page 5", "  page 6",
                                                      "  page 7", "  page 8", "page 2", "page 9"}))
        << "the Profiles page (3) has no item: the category's stands for it";
    EXPECT_EQ(Describe(order).front(), "page 0 under root") << "About and Overview come before the category";
    // The category is inserted third, ahead of its pages: a tree item needs its parent to exist
    // already.
    EXPECT_EQ(Describe(order)[2], "category 0 under root");
}

TEST(SheetTree, ASheetOfTheOverviewAloneShowsOneItem)
{
    SheetTreeModel model;
    // The values are the category (-1 for none), whether the page comes before the categories, and
    // whether it has an item.
    model.pages.push_back({-1, true, true});
    EXPECT_EQ(Describe(TreeInsertionOrder(model)), (std::vector<std::string>{"page 0 under root"}));
}

TEST(SheetTree, NestedCategoriesComeDepthFirstUnderTheirParents)
{
    SheetTreeModel model;
    // Page 0 belongs to category 1, page 1 to category 2, and page 2 stands at the root.
    model.pages = {{1, false, true}, {2, false, true}, {-1, false, true}};
    model.categories.resize(3);
    // Nesting is recorded on both sides, here and in the child's parent field, and the two must
    // agree.
    model.categories[0].subcategories = {1};
    model.categories[1].parent = 0;
    model.categories[1].pages = {0};
    model.categories[2].pages = {1};
    // Depth first puts category 1 before category 2; going level by level would give 0, 2, 1. None
    // of these pages is marked to come before the categories, so they all follow.
    EXPECT_EQ(Describe(TreeInsertionOrder(model)),
              (std::vector<std::string>{"category 0 under root", "category 1 under category 0", "category 2 under root",
                                        "page 0 under category 1", "page 1 under category 2", "page 2 under root"}));
}

TEST(SheetTree, ASelectionActivatesThePageItLeadsToAndExpandsANewCategory)
{
    // Page numbers as in WholeSheet; they have to follow the page table.
    constexpr int kOverview = 1, kSettings = 2, kProfiles = 3, kBalanced = 6, kCustom = 8;
    const SheetTreeNode category = SheetTreeNode::OfCategory(0);
    struct Case {
        const char* what;
        SheetTreeNode lastSelectedUnderProfiles;
        SheetTreeNode selected;
        int active;
        // For this and expand, -1 means there is nothing to do.
        int activate;
        int expand;
    } cases[] = {
        {"the category the first time: the Profiles page", {}, category, kOverview, kProfiles, 0},
        {"the category after a profile page: that page again", SheetTreeNode::OfPage(kBalanced), category, kOverview,
         kBalanced, 0},
        {"the category while its last page is shown: nothing", SheetTreeNode::OfPage(kBalanced), category, kBalanced, -1,
         -1},
        {"the shown page's own item: nothing", {}, SheetTreeNode::OfPage(kOverview), kOverview, -1, -1},
        {"a page at the root", {}, SheetTreeNode::OfPage(kSettings), kOverview, kSettings, -1},
        {"a profile page from outside the category", {}, SheetTreeNode::OfPage(kCustom), kSettings, kCustom, 0},
        {"a profile page beside another: the category stays as it is", {}, SheetTreeNode::OfPage(kCustom), kBalanced,
         kCustom, -1},
        {"no item", {}, SheetTreeNode{}, kOverview, -1, -1},
        {"an item of no page", {}, SheetTreeNode::OfPage(42), kOverview, -1, -1},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's last selection cannot leak into the next.
        SheetTreeModel model = WholeSheet();
        // An empty node here means that nothing under the category was selected before.
        model.categories[0].lastSelected = c.lastSelectedUnderProfiles;
        // Expansion depends on where the active page is: kCustom reached from kSettings expands
        // category 0, but from kBalanced, already inside it, gives -1. Page 42 must be refused
        // before it is used as an index.
        const TreeSelectionOutcome outcome = ChooseTreeSelection(model, c.selected, c.active);
        EXPECT_EQ(outcome.activatePage, c.activate) << c.what;
        EXPECT_EQ(outcome.expandCategory, c.expand) << c.what;
    }
}

TEST(SheetTree, ACategoryFollowsNestedLastSelectionsOrItsFirstSubCategoryDown)
{
    // Category 0 holds category 1 (pages 1, 2) and page 0; category 2 is empty.
    SheetTreeModel model;
    model.pages = {{0, false, true}, {1, false, true}, {1, false, true}, {-1, true, true}};
    model.categories.resize(3);
    model.categories[0].subcategories = {1};
    model.categories[0].pages = {0};
    model.categories[1].parent = 0;
    model.categories[1].pages = {1, 2};
    const SheetTreeNode top = SheetTreeNode::OfCategory(0);

    // With no last selection a sub-category goes before the category's own pages, so the way is
    // category 0, category 1, page 1, and not page 0.
    EXPECT_EQ(ChooseTreeSelection(model, top, 3).activatePage, 1) << "down to the sub-category's first page";
    // Sets up two hops: category 0 leads to category 1, whose own last selection leads to page 2.
    model.categories[0].lastSelected = SheetTreeNode::OfCategory(1);
    model.categories[1].lastSelected = SheetTreeNode::OfPage(2);
    const TreeSelectionOutcome followed = ChooseTreeSelection(model, top, 3);
    EXPECT_EQ(followed.activatePage, 2) << "through the sub-category's own last selection";
    // The category to expand is the one that holds the page, not the one selected.
    EXPECT_EQ(followed.expandCategory, 1);
    EXPECT_EQ(ChooseTreeSelection(model, SheetTreeNode::OfCategory(2), 3).activatePage, -1) << "an empty category";
}

TEST(SheetTree, TheProfileTreeCaptionsAreTheSheetsOwn)
{
    EXPECT_STREQ(PlaceOf(MainPage::HighPerformanceProfile).treeCaption, L"Extreme High Performance");
    EXPECT_FALSE(PlaceOf(MainPage::Profiles).ownItem);
    // Lookups by page number, such as those in WholeSheet, depend on this.
    for (size_t i = 0; i < kMainPageCount; ++i)
        EXPECT_EQ(static_cast<size_t>(kMainPagePlaces[i].page), i) << "the table is in page order";
}

TEST(SheetTree, TheNavigationColumnWidensOnlyForACaptionThatWouldBeCut)
{
    // The width is the larger of 160 and the text's right edge plus 6: 154 + 6 is still 160, 155 +
    // 6 is 161, and 172 + 6 is 178. The column never gets narrower than configured, even when
    // nothing was measured.
    const struct {
        int widestTextRight, width;
    } cases[] = {
        {100, 160},  // every caption fits: as configured
        {154, 160},  // ends exactly at the room kept before the edge
        {155, 161},  // one pixel more
        {172, 178},  // "Extreme High Performance" under its category
        {0, 160},    // nothing measured
    };
    for (const auto& c : cases)
        EXPECT_EQ(NavigationColumnWidth(160, c.widestTextRight), c.width) << c.widestTextRight;
}
