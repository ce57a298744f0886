/*
 * Works out the navigation tree's item order, column width and selection results from a
 * SheetTreeModel alone, without a tree control. Nodes refer to pages and categories by index, with
 * -1 or None for the root or no target. A selection is first resolved to a page, through
 * PageOfCategory when a category was selected, and then compared with the active page to decide
 * what to activate and expand. The model is never changed, so the caller has to carry out the
 * outcome.
 */
#include "app/sheet/SheetTree.h"

#include <algorithm>

namespace {

// Appends a category before its sub-categories, so a parent's item exists by the time a child
// needs it. The recursion has no step limit and relies on the sub-category lists being free of
// cycles.
void InsertCategory(const SheetTreeModel& model, int category, std::vector<SheetTreeInsert>* order)
{
    const SheetTreeCategory& info = model.categories[static_cast<size_t>(category)];
    const SheetTreeNode parent = info.parent >= 0 ? SheetTreeNode::OfCategory(info.parent) : SheetTreeNode{};
    order->push_back({SheetTreeNode::OfCategory(category), parent});
    for (int sub : info.subcategories)
        InsertCategory(model, sub, order);
}

int CategoryOfPage(const SheetTreeModel& model, int page)
{
    if (page < 0 || page >= static_cast<int>(model.pages.size()))
        return -1;
    return model.pages[static_cast<size_t>(page)].category;
}

bool ValidCategory(const SheetTreeModel& model, int category)
{
    return category >= 0 && category < static_cast<int>(model.categories.size());
}

// The page a click on the category leads to; -1 when it holds none.
int PageOfCategory(const SheetTreeModel& model, int category)
{
    // A remembered selection takes precedence over the first-page search below, even when its
    // chain ends without a page.
    SheetTreeNode node = model.categories[static_cast<size_t>(category)].lastSelected;
    if (node.kind != SheetTreeNode::None) {
        // Each category on the way is visited once, so a broken chain cannot loop.
        for (size_t steps = 0; node.kind == SheetTreeNode::Category && steps <= model.categories.size(); ++steps) {
            if (!ValidCategory(model, node.index))
                return -1;
            node = model.categories[static_cast<size_t>(node.index)].lastSelected;
        }
        // A chain that ends at None, or is still at a category when the steps run out, leads to no
        // page.
        return node.kind == SheetTreeNode::Page ? node.index : -1;
    }
    int reached = category;
    for (size_t steps = 0; steps <= model.categories.size(); ++steps) {
        const SheetTreeCategory& info = model.categories[static_cast<size_t>(reached)];
        // Sub-categories win over the category's own pages: with both present, the walk goes down
        // and those pages are not considered.
        if (info.subcategories.empty() || !ValidCategory(model, info.subcategories.front()))
            break;
        reached = info.subcategories.front();
    }
    const SheetTreeCategory& last = model.categories[static_cast<size_t>(reached)];
    return last.pages.empty() ? -1 : last.pages.front();
}

}  // namespace

std::vector<SheetTreeInsert> TreeInsertionOrder(const SheetTreeModel& model)
{
    std::vector<SheetTreeInsert> order;
    for (size_t p = 0; p < model.pages.size(); ++p)
        if (model.pages[p].beforeCategories && model.pages[p].ownItem)
            order.push_back({SheetTreeNode::OfPage(static_cast<int>(p)), SheetTreeNode{}});
    // Only roots start here; nested categories are reached through their parent's list, so each
    // must be listed there to get an item.
    for (size_t c = 0; c < model.categories.size(); ++c)
        if (model.categories[c].parent < 0)
            InsertCategory(model, static_cast<int>(c), &order);
    for (size_t p = 0; p < model.pages.size(); ++p) {
        const SheetTreePage& page = model.pages[p];
        if (page.beforeCategories || !page.ownItem)
            continue;
        const SheetTreeNode parent = page.category >= 0 ? SheetTreeNode::OfCategory(page.category) : SheetTreeNode{};
        order.push_back({SheetTreeNode::OfPage(static_cast<int>(p)), parent});
    }
    return order;
}

int NavigationColumnWidth(int configured, int widestTextRight)
{
    // The 2 is the tree's one-pixel inset on both sides. With 160 configured, text ending at 170
    // gives 176, while text ending at 150 needs only 156 and leaves 160.
    return std::max(configured, widestTextRight + 2 + kNavigationCaptionRoom);
}

TreeSelectionOutcome ChooseTreeSelection(const SheetTreeModel& model, SheetTreeNode selected, int activePage)
{
    TreeSelectionOutcome outcome;
    int reached = -1;
    if (selected.kind == SheetTreeNode::Page) {
        if (selected.index < 0 || selected.index >= static_cast<int>(model.pages.size()))
            return outcome;
        reached = selected.index;
    } else if (selected.kind == SheetTreeNode::Category) {
        if (!ValidCategory(model, selected.index))
            return outcome;
        reached = PageOfCategory(model, selected.index);
    }
    // Covers an empty selection and a category without pages as well as the page already shown;
    // nothing is expanded then either.
    if (reached < 0 || reached == activePage)
        return outcome;
    outcome.activatePage = reached;
    const int category = CategoryOfPage(model, reached);
    // Going from a root page (-1) to a page in category 0 expands 0; moving between two pages of
    // category 0 expands nothing.
    if (category >= 0 && category != CategoryOfPage(model, activePage))
        outcome.expandCategory = category;
    return outcome;
}
