// The pages of the main configuration sheet: their places in the sheet's page order and how each stands
// in the navigation tree (fixed English captions, independent of the pages' templates).
#ifndef TARNWICK_APP_SHEET_MAINSHEETPAGES_H
#define TARNWICK_APP_SHEET_MAINSHEETPAGES_H

#include <cstddef>

// In the sheet's page order (the order of the hidden tab control).
enum class MainPage {
    About,
    Overview,
    Settings,
    Profiles,
    NoManagementProfile,
    ExtremePowerSaverProfile,
    BalancedProfile,
    HighPerformanceProfile,
    CustomProfile,
    PerAppPolicies,
};
constexpr size_t kMainPageCount = static_cast<size_t>(MainPage::PerAppPolicies) + 1;

struct MainPagePlace {
    MainPage page;
    const wchar_t* treeCaption;
    bool inProfilesCategory;
    bool beforeCategories;
    bool ownItem;  // false: the category's item stands for the page
};

// Indexed by MainPage.
constexpr MainPagePlace kMainPagePlaces[kMainPageCount] = {
    {MainPage::About, L"About", false, true, true},
    {MainPage::Overview, L"Overview", false, true, true},
    {MainPage::Settings, L"Settings", false, false, true},
    {MainPage::Profiles, L"Profiles", true, false, false},
    {MainPage::NoManagementProfile, L"No Management", true, false, true},
    {MainPage::ExtremePowerSaverProfile, L"Extreme Power Saver", true, false, true},
    {MainPage::BalancedProfile, L"Balanced", true, false, true},
    {MainPage::HighPerformanceProfile, L"Extreme High Performance", true, false, true},
    {MainPage::CustomProfile, L"Custom", true, false, true},
    {MainPage::PerAppPolicies, L"Per-application policies", false, false, true},
};

// Every row of the table sits at the index of its page.
constexpr bool PlacesInPageOrder()
{
    for (size_t i = 0; i < kMainPageCount; ++i)
        if (static_cast<size_t>(kMainPagePlaces[i].page) != i)
            return false;
    return true;
}
static_assert(PlacesInPageOrder(), "kMainPagePlaces is indexed by MainPage");

constexpr const MainPagePlace& PlaceOf(MainPage page)
{
    return kMainPagePlaces[static_cast<size_t>(page)];
}

// The tree category that holds the profile pages.
constexpr const wchar_t* kProfilesCategoryName = L"Profiles";

#endif
