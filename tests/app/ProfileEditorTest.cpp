// The profile pages' power states editor in this process, on an engine over the virtual laptop: the P-state
// list that greys and locks the rows of switched-off P-states, and the editor's lists, whose filling never
// counts as the user's changes while a click on a row edits the profile and reaches the engine only for the
// side in force.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/CVelthorncascadeApp.h"
#include "app/profiles/CCPUProfileEditDialog.h"
#include "app/profiles/CDisablingListCtrl.h"
#include "controls/COurVisualManager.h"
#include "controls/sheets/CWhitePropertySheet.h"
#include "controls/SharedFonts.h"
#include "controls/labels/CStaticST.h"
#include "engine/core/CpuManagementSettings.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"
#include "tests/common/HostWindow.h"
#include "tests/config/TestKey.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

constexpr int kListId = 1011;
constexpr int kBalancedPolicyUp = 50;
// A value no speed policy has: the engine keeps it until a profile is applied.
constexpr int kUntouchedThreshold = 77;

const CRect kHostPlace(40, 40, 700, 500);

// Gives 1 for an unticked box, 2 for a ticked one and 0 for a row without a state image, by
// shifting the image number down from bits 12 to 15.
int StateImage(HWND list, int row)
{
    return static_cast<int>((ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
}

// As a click on the row's check box does: the list view is asked to change the row's state image.
void ClickCheckBox(HWND list, int row, bool tick)
{
    ListView_SetCheckState(list, row, tick ? TRUE : FALSE);
}

}  // namespace

// Drives the list control alone, with a small table of records in place of an engine. Row 1 is the
// locked one, and the same tick is tried on it as the user, as the owner, and as the user again
// after its record is switched on.
TEST(DisablingListCtrl, RowsOfSwitchedOffPStatesAreGreyAndRefuseTheUserButTakeTheirOwnersTicks)
{
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    std::vector<PStateRecord> records(3);
    records[1].available = 0;
    HostWindow host(kHostPlace);
    // The list asks this for a row's availability: 0 locks the row and -1 says there is no record.
    // The records are captured by reference, so a later change to the table counts at the next
    // question without telling the list.
    CDisablingListCtrl list([&records](int row) {
        return static_cast<size_t>(row) < records.size() ? static_cast<int>(records[static_cast<size_t>(row)].available) : -1;
    });
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, kListId));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, L"Index", LVCFMT_LEFT, 80);
    // Four rows over three records, so that row 3 has no record behind it.
    for (int row = 0; row < 4; ++row)
        list.InsertItem(row, L"row");

    for (int row : {0, 1, 2, 3}) {
        ClickCheckBox(list.m_hWnd, row, true);
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    EXPECT_EQ(StateImage(list.m_hWnd, 0), 2);
    EXPECT_EQ(StateImage(list.m_hWnd, 1), 1) << "a switched-off P-state cannot be ticked";
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u) << "nor selected";
    EXPECT_EQ(StateImage(list.m_hWnd, 2), 2);
    EXPECT_EQ(StateImage(list.m_hWnd, 3), 2) << "a row past the table is not locked";

    // The owner's own call gets past the lock that has just refused the same tick, since the
    // display has to match the profile even on a locked row.
    EXPECT_TRUE(list.SetCheckFromOwner(1, TRUE));
    EXPECT_EQ(StateImage(list.m_hWnd, 1), 2) << "the owner shows what its profile holds";
    ClickCheckBox(list.m_hWnd, 1, false);
    EXPECT_EQ(StateImage(list.m_hWnd, 1), 2) << "and the user still cannot untick it";
    records[1].available = 1;
    ClickCheckBox(list.m_hWnd, 1, false);
    EXPECT_EQ(StateImage(list.m_hWnd, 1), 1) << "switched on again, the row is the user's";

    records[1].available = 0;
    EXPECT_EQ(list.OnGetCellTextColor(0, 0), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(list.OnGetCellTextColor(1, 2), ::GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(list.OnGetCellTextColor(3, 0), list.GetTextColor()) << "no record: the list's own colour";
    EXPECT_EQ(list.OnGetCellBkColor(0, 0), list.GetBkColor());
    list.EnableWindow(FALSE);
    EXPECT_EQ(list.OnGetCellBkColor(0, 0), ::GetSysColor(COLOR_BTNFACE)) << "a disabled list takes the face";
    list.DestroyWindow();
    CMFCVisualManager::DestroyInstance();
}

// Puts a profile page on a running engine and leaves a marker threshold in that engine, so a test
// can tell whether a profile has been applied since. The page edits the Balanced profile, which is
// also chosen for both power sources at the start.
class PowerStatesEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMFCVisualManager::SetDefaultManager<COurVisualManager>();
        CreateAppFonts(::GetDesktopWindow());
        ASSERT_TRUE(laptop.opened);
        engine = &laptop.Start();
        policies = std::make_unique<CPolicyManager>(engine, true);
        policies->m_batteryProfile = kBalancedProfile;
        policies->m_acProfile = kBalancedProfile;
        app.m_pCpuEngine = engine;
        app.m_pPolicyManager = policies.get();
        // Points into the policy manager, which keeps ownership, so it must not be used once
        // TearDown has reset the manager.
        profile = policies->m_profiles[kBalancedProfile].get();
        // Done before the page exists, so a profile applied while the page is being created would
        // be noticed too. It needs the policy manager, whose settings it starts from.
        MarkEngineUntouched();

        page = std::make_unique<CCPUProfileEditDialog>(app.Services());
        page->SetProfileIndex(kBalancedProfile);
        sheet.AddPage(page.get());
        ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE | DS_CONTROL));
        ASSERT_NE(page->m_hWnd, nullptr);
        acList = ::GetDlgItem(page->m_hWnd, IDC_AC_PSTATE_LIST);
        batteryList = ::GetDlgItem(page->m_hWnd, IDC_BATTERY_PSTATE_LIST);
        ASSERT_NE(acList, nullptr);
        ASSERT_NE(batteryList, nullptr);
    }
    void TearDown() override
    {
        // The page's windows go while the engine and the policy manager are still there. The app's
        // raw pointers are cleared before the manager is freed.
        sheet.DestroyWindow();
        app.m_pPolicyManager = nullptr;
        app.m_pCpuEngine = nullptr;
        policies.reset();
        CMFCVisualManager::DestroyInstance();
    }

    // The engine gets settings no profile makes, so that any application of a profile shows.
    void MarkEngineUntouched()
    {
        CpuManagementSettings settings;
        // Starts from the full AC settings and alters one threshold, so the engine otherwise runs
        // as the chosen profile asks.
        policies->BuildSettings(kPowerSourceAc, &settings);
        settings.tunables.increaseThreshold = kUntouchedThreshold;
        engine->ApplySettings(settings);
    }
    // Works only while no speed policy has 77 as its increase threshold. Applying Balanced, for
    // example, replaces 77 with 50.
    bool ProfileApplied() const { return engine->Tunables().increaseThreshold != kUntouchedThreshold; }

    TestKey key;
    CVelthorncascadeApp app{nullptr, key.Path()};
    EngineOnLaptop laptop{"core2duo-mobile"};
    CCpuEngine* engine = nullptr;
    std::unique_ptr<CPolicyManager> policies;
    PowerProfile* profile = nullptr;
    HostWindow host{kHostPlace};
    // Made once the engine is there (its lists take the engine's table); it outlives the sheet.
    std::unique_ptr<CCPUProfileEditDialog> page;
    CWhitePropertySheet sheet;
    HWND acList = nullptr;
    HWND batteryList = nullptr;
};

TEST_F(PowerStatesEditor, RefillingShowsTheProfileAlsoOnLockedRowsAndIsNeverTakenForTheUsersChanges)
{
    // The tests use P-states up to index 6, so the table needs at least 7.
    ASSERT_GE(engine->PStateCount(), 7u);
    engine->DisableState(6);
    // Written straight into the profile, so the lists learn of it only through the filling below.
    profile->acStates[3] = false;
    // The second filling meets rows that are already there. It must neither double them, which the
    // item count below would show, nor let its own ticking flow back into the profile.
    page->FillLists();
    page->FillLists();
    EXPECT_EQ(StateImage(acList, 6), 2) << "the profile allows the switched-off P-state: its tick shows";
    EXPECT_EQ(StateImage(acList, 3), 1);
    EXPECT_EQ(StateImage(batteryList, 6), 2);
    EXPECT_TRUE(profile->acStates[6]) << "no bit changed";
    EXPECT_FALSE(profile->acStates[3]);
    EXPECT_FALSE(ProfileApplied()) << "filling re-applies nothing";
    EXPECT_EQ(ListView_GetItemCount(acList), static_cast<int>(engine->PStateCount()));
    EXPECT_EQ(ListView_GetItemCount(::GetDlgItem(page->m_hWnd, IDC_AC_THROTTLE_LIST)), 9);
    engine->EnableState(6);
}

TEST_F(PowerStatesEditor, AClickEditsTheProfileAndReachesTheEngineOnlyForTheSideInForce)
{
    ASSERT_FALSE(engine->OnBattery()) << "the laptop starts on AC power";
    // The battery half goes first, because the marker is still in the engine at this point. After
    // an AC edit has applied the profile, ProfileApplied() would stay true until the engine is
    // marked again.
    ClickCheckBox(batteryList, 2, false);
    EXPECT_FALSE(profile->batteryStates[2]) << "the battery half is edited";
    EXPECT_FALSE(ProfileApplied()) << "but not applied while on AC";

    ClickCheckBox(acList, 5, false);
    EXPECT_FALSE(profile->acStates[5]);
    EXPECT_TRUE(ProfileApplied()) << "the AC half is in force: applied at once";
    // The threshold shows that the whole profile was applied and not just the one P-state bit.
    // P-state 4 is then checked to show that its neighbour was left alone.
    EXPECT_EQ(engine->Tunables().increaseThreshold, kBalancedPolicyUp);
    EXPECT_FALSE(engine->StateEnabled(5));
    EXPECT_TRUE(engine->StateEnabled(4));

    // Switched off in the engine only: the profile still allows P-state 6. The refused click
    // therefore has to leave both the tick and the profile's bit as they were.
    engine->DisableState(6);
    ClickCheckBox(acList, 6, false);
    EXPECT_EQ(StateImage(acList, 6), 2) << "a switched-off P-state's row is locked";
    EXPECT_TRUE(profile->acStates[6]);
    engine->EnableState(6);

    // The earlier AC edit replaced the marker, so it is set again before checking that the next
    // edit applies nothing.
    MarkEngineUntouched();
    policies->m_acProfile = kCustomProfile;
    ClickCheckBox(acList, 4, false);
    EXPECT_FALSE(profile->acStates[4]);
    EXPECT_FALSE(ProfileApplied()) << "another profile is chosen for AC: nothing is applied";

    // With Balanced chosen for AC again the page's AC side is back in force, so the click below
    // reaches the engine as well as the profile.
    policies->m_acProfile = kBalancedProfile;
    ::SendMessageW(::GetDlgItem(page->m_hWnd, IDC_AC_TRANSITIONS), BM_CLICK, 0, 0);
    EXPECT_EQ(profile->acTransitions, 0);
    EXPECT_FALSE(::IsWindowEnabled(acList)) << "without transitions the list is off";
    EXPECT_FALSE(engine->TransitionsOn());
}

TEST_F(PowerStatesEditor, BothPowerSourceIconsAreShownWhole)
{
    for (int id : {IDC_STATES_BATTERY_ICON, IDC_STATES_AC_ICON}) {
        // FromHandlePermanent finds only a window object already attached to the handle, never a
        // temporary wrapper. A label the page has not subclassed thus gives null and stops at the
        // next check.
        auto* label = dynamic_cast<CStaticST*>(CWnd::FromHandlePermanent(::GetDlgItem(page->m_hWnd, id)));
        ASSERT_NE(label, nullptr) << id;
        ASSERT_NE(label->m_icon, nullptr) << id;
        CRect client;
        label->GetClientRect(&client);
        EXPECT_LE(int{label->m_iconWidth}, client.Width()) << id << ": the icon loses its sides";
        EXPECT_LE(int{label->m_iconHeight}, client.Height()) << id;
        // Together with the upper limit this keeps the label between one and two icon widths: a
        // 32-pixel icon accepts a client width from 32 to 64.
        EXPECT_GE(2 * int{label->m_iconWidth}, client.Width()) << id << ": the icon fills its label";
    }
}
