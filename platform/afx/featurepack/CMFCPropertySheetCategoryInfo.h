// CMFCPropertySheetCategoryInfo: a category of a feature-pack sheet's navigation tree. It holds its
// sub-categories and pages in the order they were added, its tree item once the tree exists, and the
// item last selected under it (a page's item or a sub-category's), which a click on the category
// follows back. Made by CMFCPropertySheet::AddTreeCategory and owned by the sheet.
#ifndef TARNWICK_AFX_CMFCPROPERTYSHEETCATEGORYINFO_H
#define TARNWICK_AFX_CMFCPROPERTYSHEETCATEGORYINFO_H

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/afx/core/CObject.h"
#include "platform/afx/core/CString.h"

class CMFCPropertyPage;

class CMFCPropertySheetCategoryInfo : public CObject {
public:
    // Registers itself with its parent category (null: a category at the root).
    CMFCPropertySheetCategoryInfo(const wchar_t* name, int icon, int selectedIcon,
                                  CMFCPropertySheetCategoryInfo* parent)
        : m_strName(name), m_nIcon(icon), m_nSelectedIcon(selectedIcon), m_pParentCategory(parent)
    {
        if (parent)
            parent->m_lstSubCategories.push_back(this);
    }
    CMFCPropertySheetCategoryInfo(const CMFCPropertySheetCategoryInfo&) = delete;
    CMFCPropertySheetCategoryInfo& operator=(const CMFCPropertySheetCategoryInfo&) = delete;

    const CString m_strName;
    const int m_nIcon;
    const int m_nSelectedIcon;
    CMFCPropertySheetCategoryInfo* const m_pParentCategory;
    HTREEITEM m_hTreeItem = nullptr;
    HTREEITEM m_hLastSelectedItem = nullptr;
    std::vector<CMFCPropertySheetCategoryInfo*> m_lstSubCategories;
    std::vector<CMFCPropertyPage*> m_lstPages;
};

#endif
