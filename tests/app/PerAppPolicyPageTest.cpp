// The per-application page in a sheet of this process, over a policy manager on the virtual laptop: its
// editing controls follow the selected row however the row was selected (the page itself, the keyboard),
// a profile chosen there is stored on that row, and Up, Down and Delete are worked out again after every
// change of the list.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "app/CVelthorncascadeApp.h"
#include "app/sheet/CPerAppPolicyPage.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "controls/sheets/CWhitePropertySheet.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"
#include "tests/common/HostWindow.h"
#include "tests/config/TestKey.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

constexpr wchar_t kNotepad[] = L"C:\\windows\\notepad.exe";
constexpr wchar_t kRegedit[] = L"C:\\windows\\regedit.exe";
constexpr wchar_t kWinver[] = L"C:\\windows\\system32\\winver.exe";
constexpr int kPowerSaver = 1;  // "Extreme Power Saver"

const CRect kHostPlace(40, 40, 760, 560);

// Builds fresh surroundings for each test: a laptop engine, a policy manager over it and a child
// sheet that holds the page. Members are destroyed in reverse order, so the sheet goes before the
// page it points to, and the app before the key whose path it was given.
class PerAppPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMFCVisualManager::SetDefaultManager<COurVisualManager>();
        CreateAppFonts(::GetDesktopWindow());
        ASSERT_TRUE(laptop.opened);
        policies = std::make_unique<CPolicyManager>(&laptop.Start(), true);
        app.m_pPolicyManager = policies.get();
        page = std::make_unique<CPerAppPolicyPage>(app.Services());
        sheet.AddPage(page.get());
        ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE | DS_CONTROL));
        // Creating the sheet has to create the page's window as well, because the helpers below
        // look their controls up in that window.
        ASSERT_NE(page->m_hWnd, nullptr);
        list = Control(IDC_APPLICATION_LIST);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // The windows go first, while the policy manager behind the page still exists. The app's
        // raw pointer is cleared next, so it never refers to a manager that has been freed.
        sheet.DestroyWindow();
        app.m_pPolicyManager = nullptr;
        policies.reset();
        CMFCVisualManager::DestroyInstance();
    }

    HWND Control(int id) const { return ::GetDlgItem(page->m_hWnd, id); }
    bool Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }
    // The result is compared directly with profile indices, so entry n of a combo box has to stand
    // for profile n. CB_GETCURSEL gives -1 when nothing is chosen.
    int Shown(int comboId) const { return static_cast<int>(::SendMessageW(Control(comboId), CB_GETCURSEL, 0, 0)); }
    // The search starts at -1, that is before row 0, and the result is -1 again when no row is
    // selected.
    int SelectedRow() const { return ListView_GetNextItem(list, -1, LVNI_SELECTED); }
    // As the user picks a profile in a combo box: the box changes and tells its page.
    void Choose(int comboId, int profile)
    {
        ::SendMessageW(Control(comboId), CB_SETCURSEL, static_cast<WPARAM>(profile), 0);
        ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(Control(comboId)));
    }
    void Press(int buttonId) { ::SendMessageW(Control(buttonId), BM_CLICK, 0, 0); }
    // An arrow key on the list, as the keyboard gives it while the list has the focus.
    void Key(UINT key)
    {
        ::SendMessageW(list, WM_KEYDOWN, key, 1);
        ::SendMessageW(list, WM_KEYUP, key, 0xC0000001);
    }
    // Entries stand in the order of the rows. at() throws on an index past the end, so a missing
    // entry fails the test instead of reading beyond the list.
    const AppPolicyEntry& Entry(size_t index) const { return *policies->m_applications.at(index); }

    TestKey key;
    CVelthorncascadeApp app{nullptr, key.Path()};
    EngineOnLaptop laptop{"core2duo-mobile"};
    std::unique_ptr<CPolicyManager> policies;
    HostWindow host{kHostPlace};
    // Made in SetUp, once the policy manager it is handed exists.
    std::unique_ptr<CPerAppPolicyPage> page;
    CWhitePropertySheet sheet;
    HWND list = nullptr;
};

}  // namespace

TEST_F(PerAppPage, TheEditingControlsFollowTheRowSelectedByKeyboardAndAProfileIsStoredOnThatRow)
{
    page->AddChosenFile(kNotepad);
    page->AddChosenFile(kRegedit);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_FALSE(Enabled(IDC_APP_AC_PROFILE)) << "nothing selected yet";

    // The focus bit matters as much as the selection, because a list view moves from its focused
    // row when an arrow key arrives.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(Enabled(IDC_APP_AC_PROFILE)) << "a row selected by code is edited";
    Choose(IDC_APP_AC_PROFILE, kCustomProfile);
    EXPECT_EQ(Entry(0).acProfile, kCustomProfile);

    ::SetFocus(list);
    // Row 0 now holds Custom for AC while row 1 still has its starting Balanced, so a combo box
    // left on row 0 would fail the checks that follow.
    Key(VK_DOWN);
    ASSERT_EQ(SelectedRow(), 1) << "the arrow key moves the selection";
    EXPECT_EQ(Shown(IDC_APP_AC_PROFILE), kBalancedProfile) << "the combo boxes show the newly selected row";
    EXPECT_EQ(Shown(IDC_APP_BATTERY_PROFILE), kBalancedProfile);
    EXPECT_TRUE(Enabled(IDC_APPLICATION_UP));
    EXPECT_FALSE(Enabled(IDC_APPLICATION_DOWN)) << "the last row";

    Choose(IDC_APP_BATTERY_PROFILE, kPowerSaver);
    EXPECT_EQ(Entry(1).batteryProfile, kPowerSaver) << "stored on the selected row";
    EXPECT_EQ(Entry(1).acProfile, kBalancedProfile) << "with the row's own AC choice";
    EXPECT_EQ(Entry(0).acProfile, kCustomProfile) << "the first row keeps its choice";
    EXPECT_EQ(Entry(0).batteryProfile, kBalancedProfile);

    // Coming back has to read row 0 again, which holds Custom and Balanced. Boxes left as they
    // were for row 1 would show Balanced and 1.
    Key(VK_UP);
    ASSERT_EQ(SelectedRow(), 0);
    EXPECT_EQ(Shown(IDC_APP_AC_PROFILE), kCustomProfile);
    EXPECT_EQ(Shown(IDC_APP_BATTERY_PROFILE), kBalancedProfile);
    EXPECT_FALSE(Enabled(IDC_APPLICATION_UP)) << "the first row";
    EXPECT_TRUE(Enabled(IDC_APPLICATION_DOWN));
}

TEST_F(PerAppPage, UpDownAndDeleteAreWorkedOutAgainAfterEveryChangeOfTheList)
{
    page->AddChosenFile(kNotepad);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(Enabled(IDC_DELETE_APPLICATION));
    EXPECT_FALSE(Enabled(IDC_APPLICATION_DOWN)) << "a single row moves nowhere";

    // The selection stays on row 0 while the count goes from 1 to 2, so Down becomes available
    // only if adding a file works the buttons out again.
    page->AddChosenFile(kRegedit);
    ASSERT_EQ(SelectedRow(), 0) << "adding keeps the selection";
    EXPECT_TRUE(Enabled(IDC_APPLICATION_DOWN)) << "the selected row has gained a row below it";
    EXPECT_FALSE(Enabled(IDC_APPLICATION_UP));

    page->AddChosenFile(kWinver);
    // The order goes from Notepad, Regedit, Winver to Regedit, Notepad, Winver, and the selection
    // travels with Notepad.
    Press(IDC_APPLICATION_DOWN);
    ASSERT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Entry(1).path, kNotepad) << "moved down one place";
    EXPECT_TRUE(Enabled(IDC_APPLICATION_UP));
    EXPECT_TRUE(Enabled(IDC_APPLICATION_DOWN)) << "a middle row";
    Press(IDC_APPLICATION_DOWN);
    ASSERT_EQ(SelectedRow(), 2);
    EXPECT_FALSE(Enabled(IDC_APPLICATION_DOWN)) << "now the last row";
    // Notepad returns from row 2 to row 1, so the delete below takes a middle row: Regedit stays
    // above it and Winver below.
    Press(IDC_APPLICATION_UP);
    ASSERT_EQ(SelectedRow(), 1);
    EXPECT_TRUE(Enabled(IDC_APPLICATION_DOWN));

    Press(IDC_DELETE_APPLICATION);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    ASSERT_EQ(SelectedRow(), 0) << "the row above takes the selection";
    EXPECT_EQ(Entry(0).path, kRegedit);
    EXPECT_FALSE(Enabled(IDC_APPLICATION_UP));
    EXPECT_TRUE(Enabled(IDC_APPLICATION_DOWN));
    // The selection after a delete is the deleted index less one: 1 gave 0 above, and 0 gives -1
    // here. Winver is still listed, yet with no row selected the controls checked below go off.
    Press(IDC_DELETE_APPLICATION);
    EXPECT_EQ(SelectedRow(), -1) << "deleting the first row leaves none selected";
    EXPECT_FALSE(Enabled(IDC_DELETE_APPLICATION));
    EXPECT_FALSE(Enabled(IDC_APPLICATION_DOWN));
    EXPECT_FALSE(Enabled(IDC_APP_AC_PROFILE));
}
