// The main sheet's navigation tree as plain data, and the two decisions made on it: the order in which
// the tree's items are inserted, and what a selection in the tree does. Pages are named by their index
// in the sheet's page order, categories by theirs.
#ifndef TARNWICK_APP_SHEET_SHEETTREE_H
#define TARNWICK_APP_SHEET_SHEETTREE_H

#include <cstddef>
#include <vector>

struct SheetTreeNode {
    enum Kind { None, Page, Category };
    Kind kind = None;
    int index = -1;

    static SheetTreeNode OfPage(int page) { return SheetTreeNode{Page, page}; }
    static SheetTreeNode OfCategory(int category) { return SheetTreeNode{Category, category}; }
    bool operator==(const SheetTreeNode& other) const { return kind == other.kind && index == other.index; }
};

struct SheetTreePage {
    int category = -1;              // -1: at the root
    bool beforeCategories = false;  // the item stands at the root ahead of the categories
    bool ownItem = true;            // false: the category's item stands for the page
};

struct SheetTreeCategory {
    int parent = -1;              // -1: at the root
    std::vector<int> subcategories;  // in the order they were made
    std::vector<int> pages;          // in the order they were added
    SheetTreeNode lastSelected;      // the item last selected under it (a page's or a sub-category's)
};

struct SheetTreeModel {
    std::vector<SheetTreePage> pages;
    std::vector<SheetTreeCategory> categories;
};

struct SheetTreeInsert {
    SheetTreeNode node;
    SheetTreeNode parent;  // None: at the root
};

// The items in insertion order, each inserted last among its siblings: first the pages that stand before
// the categories (in page order), then each root category followed by its sub-categories (depth first),
// then the remaining pages with an item of their own (in page order), each under its category's item.
std::vector<SheetTreeInsert> TreeInsertionOrder(const SheetTreeModel& model);

struct TreeSelectionOutcome {
    int activatePage = -1;    // the page to activate; -1: nothing changes
    int expandCategory = -1;  // the category whose item (and every ancestor's) to expand; -1: none
};

// What selecting this item does while activePage is shown:
// - a page's item activates that page, unless it is the page shown;
// - a category's item follows the item last selected under it (through nested categories, each by its
//   own last selected item) to a page; a category never selected under follows its first sub-category
//   down while there is one and takes the first page of the category reached;
// - the category of the page reached is expanded when it differs from the shown page's category.
TreeSelectionOutcome ChooseTreeSelection(const SheetTreeModel& model, SheetTreeNode selected, int activePage);

// Room kept between the end of the widest caption and the navigation column's edge.
constexpr int kNavigationCaptionRoom = 4;

// The navigation column's width: as configured, or wider when a caption would not be shown whole.
// widestTextRight is where the widest item's text ends in the tree (its indent included); the tree stands
// one pixel inside the column on each side.
int NavigationColumnWidth(int configured, int widestTextRight);

#endif
