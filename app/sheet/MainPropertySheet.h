// MainPropertySheet: the configuration window that fills the main window between its logo band and its
// status band: a feature-pack sheet in tree look with a navigation tree on the left (160 pixels wide, or
// as wide as its longest caption needs) and the pages on the right, white, with a separator line beside the tree. The main window creates it as a
// child during its own initialisation; the Overview page is active first.
//
// The sheet owns its pages as members and places each in the tree as its layout says (MainSheetPages.h):
// About and Overview at the root before the category "Profiles", which holds the Profiles page (its item
// stands for that page) and the five profile pages, then Settings and Per-application policies. A sheet
// holds only the pages that exist, and its tree shows only those.
#ifndef TARNWICK_APP_SHEET_MAINPROPERTYSHEET_H
#define TARNWICK_APP_SHEET_MAINPROPERTYSHEET_H

#include <array>

#include "app/profiles/CProfileTemplatePage.h"
#include "app/sheet/CAboutPage.h"
#include "app/sheet/CPerAppPolicyPage.h"
#include "app/sheet/CProfilesPage.h"
#include "app/sheet/CSettingsPage.h"
#include "app/sheet/CStartPropertyPage.h"
#include "app/sheet/MainSheetPages.h"
#include "app/sheet/SheetTree.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "engine/policy/SpeedPolicies.h"
#include "platform/afx/afx.h"

// The profile pages take the places from "No Management" to "Custom", one per profile in profile order.
static_assert(static_cast<int>(MainPage::CustomProfile) - static_cast<int>(MainPage::NoManagementProfile) + 1 ==
                  kProfileCount,
              "one profile page per profile");
static_assert(kProfileCount == 5, "the sheet's constructor makes five profile pages");

class MainPropertySheet : public CMFCPropertySheet {
public:
    static constexpr int kNavigationWidth = 160;
    static constexpr COLORREF kSeparatorColour = 0xEACABD;
    // The separator line stops this far above the bottom of the sheet.
    static constexpr int kSeparatorBottomGap = 16;

    explicit MainPropertySheet(const AppServices& services);
    ~MainPropertySheet() override;

    CStartPropertyPage& OverviewPage() { return m_overviewPage; }
    // The page in that place, or null while the sheet has none there.
    COurMFCPropertyPage* Page(MainPage page) const { return m_places[static_cast<size_t>(page)]; }

    // Activates the Profiles page, selects the category item "Profiles" and expands it; false without
    // a Profiles page.
    bool ShowProfiles();
    // Activates the Per-application policies page, selects its item and expands the category
    // "Profiles"; false without that page.
    bool ShowPerAppPolicies();
    // Activates the About page and selects its item.
    void ShowAbout();
    // After a theme change: the hidden tab control is hidden again (and out of the tab order), and the
    // Custom profile page's inner sheet fitted to it; 0 when the tab control or the Custom page has no
    // window.
    int RefreshCustomPage();
    // Each profile page, in profile order, shows its profile anew: the P-state and throttle lists of its
    // power states editor are refilled and its policy editor shows the profile's speed policies.
    void RefreshProfilePages();
    CProfileTemplatePage& ProfilePage(int profile) { return m_profilePages[static_cast<size_t>(profile)]; }

    CWnd* InitNavigationControl() override;
    void OnDrawPageHeader(CDC* dc, int page, CRect rectHeader) override;
    void OnSelectTree(NMTREEVIEWW* info, LRESULT* result) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    // The tree as plain data, for the tree's decisions.
    SheetTreeModel BuildTreeModel() const;
    // How much wider than 160 pixels the navigation column was made for its captions.
    int NavigationExtraWidth() const { return m_nBarWidth - kNavigationWidth; }

private:
    // Adds the page in its place (the pages come in page order) with its tree caption and flags.
    void AddMainPage(MainPage place, COurMFCPropertyPage& page);
    SheetTreeNode NodeOfItem(HTREEITEM item) const;
    int CategoryIndex(const CMFCPropertySheetCategoryInfo* category) const;
    void ExpandWithAncestors(CMFCPropertySheetCategoryInfo* category);
    // Where the widest caption of the tree ends, every category expanded while it is measured.
    int WidestCaptionRight();
    // Widens the navigation column (and the sheet with it) until every caption is shown whole.
    void FitNavigationToCaptions();

    CAboutPage m_aboutPage;
    CStartPropertyPage m_overviewPage;
    CProfilesPage m_profilesPage;
    CPerAppPolicyPage m_perAppPage;
    CSettingsPage m_settingsPage;
    std::array<CProfileTemplatePage, kProfileCount> m_profilePages;
    std::array<COurMFCPropertyPage*, kMainPageCount> m_places{};
    // Made with the first page that belongs in it.
    CMFCPropertySheetCategoryInfo* m_pProfilesCategory = nullptr;
    CPen m_separatorPen;
};

#endif
