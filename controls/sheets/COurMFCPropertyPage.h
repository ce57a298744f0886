// COurMFCPropertyPage: the common base of the pages of the main configuration sheet. Beside the
// feature-pack page (its category and tree item) it carries what the main sheet needs to place the
// page in its tree: the item's caption, whether the item stands at the root before the categories, and
// whether the page has no item of its own (its category's item stands for it). The main sheet sets and
// reads these fields; the page itself never does.
#ifndef TARNWICK_CONTROLS_COURMFCPROPERTYPAGE_H
#define TARNWICK_CONTROLS_COURMFCPROPERTYPAGE_H

#include "platform/afx/afx.h"

class COurMFCPropertyPage : public CMFCPropertyPage {
public:
    explicit COurMFCPropertyPage(UINT templateId) : CMFCPropertyPage(templateId, 0) {}

    bool m_bBeforeCategories = false;
    bool m_bNoTreeItem = false;
    CString m_strTreeCaption;
};

#endif
