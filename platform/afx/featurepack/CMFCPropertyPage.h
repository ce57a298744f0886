// CMFCPropertyPage: a page of a feature-pack sheet (CMFCPropertySheet). Beside the plain page it
// carries its place in the sheet's navigation tree: its category, its icons and its own tree item.
#ifndef TARNWICK_AFX_CMFCPROPERTYPAGE_H
#define TARNWICK_AFX_CMFCPROPERTYPAGE_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/sheets/CPropertyPage.h"

class CMFCPropertySheetCategoryInfo;

class CMFCPropertyPage : public CPropertyPage {
public:
    CMFCPropertyPage() = default;
    explicit CMFCPropertyPage(UINT templateId, UINT captionId = 0) : CPropertyPage(templateId, captionId) {}

    // Set by CMFCPropertySheet::AddPageToTree; null for a page at the tree's root.
    CMFCPropertySheetCategoryInfo* m_pCategory = nullptr;
    int m_nIcon = -1;
    int m_nSelIconNum = -1;
    // The page's own tree item, once the tree exists (null: none).
    HTREEITEM m_hTreeNode = nullptr;
};

#endif
