// The profile pages on the virtual laptop, from outside: the five pages under "Profiles" in the tree, a
// P-state switched off for the side in force that the governor then never uses, a speed policy chosen for
// the profile in force that moves the thresholds at once, the policy view at the mouse pointer, and every
// change kept across a restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CVelthorncascadeDlg.h"
#include "engine/config/ConfigBlob.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/MainWindowTest.h"

using namespace e2e;

namespace {

constexpr uint32_t kSecondHighestFid = 11;
constexpr int kHighestState = 6;
constexpr int kHighPerformancePolicy = 2;
// Between "Balanced" (up at 50 %) and "High Performance" (up at 40 %): only the latter goes up.
constexpr int kMiddleLoad = 45;
constexpr int kSpeedManagementTab = 0;
constexpr int kPowerStatesTab = 1;

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchVisibleChild(HWND child, LPARAM param)
{
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (::GetDlgCtrlID(child) == search->id && ::IsWindowVisible(child)) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

// The control with this id on the page that shows: the five profile pages share their editors' ids.
HWND FindVisible(HWND root, int id)
{
    ChildSearch search{id, nullptr};
    ::EnumChildWindows(root, MatchVisibleChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TreeItemText(HWND tree, HTREEITEM item, DWORD processId)
{
    // The item's text lives in the program's process: the request and its buffer go there.
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return std::wstring();
    constexpr size_t kChars = 128;
    const size_t bytes = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
    std::wstring text;
    if (remote) {
        TVITEMW request{};
        request.mask = TVIF_TEXT;
        request.hItem = item;
        request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
        request.cchTextMax = kChars;
        std::vector<wchar_t> buffer(kChars, L'\0');
        SIZE_T moved = 0;
        if (::WriteProcessMemory(process, remote, &request, sizeof request, &moved) &&
            Send(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) &&
            ::ReadProcessMemory(process, remote + sizeof(TVITEMW), buffer.data(), kChars * sizeof(wchar_t), &moved))
            text.assign(buffer.data());
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
    return text;
}

// A row's bounds in a list view of the program, in the list's client coordinates.
bool ListRowRect(HWND list, int row, DWORD processId, RECT* rect)
{
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return false;
    bool ok = false;
    if (void* remote = ::VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE)) {
        RECT request{LVIR_BOUNDS, 0, 0, 0};
        SIZE_T moved = 0;
        LRESULT found = 0;
        ok = ::WriteProcessMemory(process, remote, &request, sizeof request, &moved) &&
             Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote), &found) &&
             found && ::ReadProcessMemory(process, remote, rect, sizeof(RECT), &moved);
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
    return ok;
}

bool WaitForCursorAt(POINT target)
{
    ::SetCursorPos(target.x, target.y);
    // The program sees the test's pointer only once the system reports it there.
    return PollUntil([&] {
        POINT now{};
        return ::GetCursorPos(&now) && now.x == target.x && now.y == target.y;
    }, kMessageTimeoutMs);
}

class ProfileTemplatePage : public MainWindowTest {
protected:
    // On AC power, idle, with management switched on: the governor holds the lowest ratio.
    void StartManagingOnAc()
    {
        ASSERT_TRUE(Start());
        laptop->SetPowerSource(kPowerOnAc);
        SetAllLoads(0);
        ASSERT_TRUE(Send(FindDescendant(window, IDC_SWITCH_MANAGEMENT), BM_CLICK, 0, 0));
        Settle(window);
        ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest ratio";
    }
    // The tree item of the category "Profiles" (the root item that has children).
    HTREEITEM ProfilesCategory(HWND tree)
    {
        LRESULT item = 0;
        Send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, &item);
        while (item != 0) {
            LRESULT child = 0;
            Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, item, &child);
            if (child != 0)
                return reinterpret_cast<HTREEITEM>(item);
            Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, item, &item);
        }
        return nullptr;
    }
    // The captions of the items under "Profiles", in tree order.
    std::vector<std::wstring> ProfileItemCaptions()
    {
        HWND tree = FindDescendant(window, kNavigationTreeId);
        std::vector<std::wstring> captions;
        LRESULT item = 0;
        Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(ProfilesCategory(tree)), &item);
        for (; item != 0; Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, item, &item))
            captions.push_back(TreeItemText(tree, reinterpret_cast<HTREEITEM>(item), run.Id()));
        return captions;
    }
    // Selects the profile's item in the tree, as a click does, and then the tab of one of its editors.
    void OpenProfileEditor(int profile, int tab)
    {
        HWND tree = FindDescendant(window, kNavigationTreeId);
        ASSERT_NE(tree, nullptr);
        HTREEITEM category = ProfilesCategory(tree);
        ASSERT_NE(category, nullptr) << "the category \"Profiles\"";
        LRESULT item = 0;
        ASSERT_TRUE(Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(category), &item));
        for (int i = 0; i < profile && item != 0; ++i)
            ASSERT_TRUE(Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, item, &item));
        ASSERT_NE(item, 0) << "the item of profile " << profile;
        ASSERT_TRUE(Send(tree, TVM_SELECTITEM, TVGN_CARET, item));
        Settle(window);
        HWND speedPage = nullptr;
        ASSERT_TRUE(PollUntil([&] {
            HWND radio = FindVisible(window, IDC_AC_COOL_POLICY);
            speedPage = radio ? ::GetParent(radio) : nullptr;
            return speedPage != nullptr;
        }, kMessageTimeoutMs)) << "the profile page shows its first editor";
        innerSheet = ::GetParent(speedPage);
        ASSERT_TRUE(Send(innerSheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0));
        Settle(window);
    }
    HWND Visible(int id) { return FindVisible(window, id); }
    void Click(int id)
    {
        HWND button = Visible(id);
        ASSERT_NE(button, nullptr) << "control " << id;
        ASSERT_TRUE(Send(button, BM_CLICK, 0, 0));
        Settle(window);
    }
    bool Checked(int id)
    {
        LRESULT state = 0;
        return Send(Visible(id), BM_GETCHECK, 0, 0, &state) && state == BST_CHECKED;
    }
    int StateImage(HWND list, int row)
    {
        LRESULT state = 0;
        Send(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK, &state);
        return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
    }
    // Clicks the check box of a row, as the mouse does: the press and release posted to the list at the
    // box's place (see ClickFirstRow of the per-application test); then waits until the box shows it.
    void ClickCheckBox(HWND list, int row)
    {
        ASSERT_TRUE(Send(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE));
        RECT bounds{};
        ASSERT_TRUE(ListRowRect(list, row, run.Id(), &bounds)) << "row " << row;
        const int before = StateImage(list, row);
        const LPARAM at = MAKELPARAM(bounds.left + 10, (bounds.top + bounds.bottom) / 2);
        ASSERT_TRUE(::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at));
        ASSERT_TRUE(::PostMessageW(list, WM_LBUTTONUP, 0, at));
        EXPECT_TRUE(PollUntil([&] { return StateImage(list, row) != before; }, kGovernorBoundMs))
            << "the box of row " << row << " took the click";
        Settle(window);
    }
    bool AnyCoreRuns(uint32_t fid)
    {
        VirtualLaptopState state{};
        if (!laptop->ReadState(&state))
            return false;
        for (uint32_t core = 0; core < state.coreCount; ++core)
            if (state.cores[core].fid == fid)
                return true;
        return false;
    }
    void Screenshot(const char* name, HWND dialog = nullptr)
    {
        // Painted through before the picture: Wine hands a window's new paint to the display a while after
        // its loop went idle, so a picture taken at once can still show the tree or the tabs as before.
        for (HWND shown : {window, dialog})
            if (shown)
                ::RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle(window);
        const std::string shot = SaveScreenshot(name, dialog ? dialog : window);
        EXPECT_FALSE(shot.empty());
        std::printf("screenshot: %s\n", shot.c_str());
    }

    HWND innerSheet = nullptr;
};

}  // namespace

TEST_F(ProfileTemplatePage, APStateSwitchedOffForTheSideInForceIsStoredAndNeverUsedAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartManagingOnAc());
    EXPECT_EQ(ProfileItemCaptions(), (std::vector<std::wstring>{L"No Management", L"Extreme Power Saver", L"Balanced",
                                                                L"Extreme High Performance", L"Custom"}));
    ASSERT_NO_FATAL_FAILURE(OpenProfileEditor(kBalancedProfile, kPowerStatesTab));
    HWND acStates = Visible(IDC_AC_PSTATE_LIST);
    ASSERT_NE(acStates, nullptr) << "the CPU power states editor shows";
    LRESULT rows = 0;
    ASSERT_TRUE(Send(acStates, LVM_GETITEMCOUNT, 0, 0, &rows));
    ASSERT_EQ(rows, static_cast<LRESULT>(kMobileCore2DuoPStates));
    for (int row = 0; row < static_cast<int>(rows); ++row)
        EXPECT_EQ(StateImage(acStates, row), 2) << "Balanced allows every P-state: row " << row;
    EXPECT_TRUE(Checked(IDC_AC_TRANSITIONS));
    EXPECT_FALSE(::IsWindowEnabled(Visible(IDC_AC_THROTTLING))) << "nothing enables throttling";
    Screenshot("cpu-power-states-page");

    ASSERT_NO_FATAL_FAILURE(ClickCheckBox(acStates, kHighestState));
    EXPECT_EQ(StateImage(acStates, kHighestState), 1) << "the highest P-state is switched off for AC";
    // That the click reaches the engine at once is the editor's own test (ProfileEditorTest), that the
    // governor then leaves the state alone the governor's; here: what is stored, and what a restart runs.
    ExitCleanly();
    ConfigurationBlob blob;
    ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
    ASSERT_EQ(blob.profiles.size(), 5u);
    EXPECT_EQ(blob.profiles[kBalancedProfile].acStates,
              (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(blob.profiles[kBalancedProfile].batteryStates, (std::vector<uint8_t>(kMobileCore2DuoPStates, 1)))
        << "the battery side is untouched";

    ASSERT_TRUE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenProfileEditor(kBalancedProfile, kPowerStatesTab));
    acStates = Visible(IDC_AC_PSTATE_LIST);
    ASSERT_NE(acStates, nullptr);
    EXPECT_EQ(StateImage(acStates, kHighestState), 1) << "kept across the restart";
    EXPECT_EQ(StateImage(acStates, kHighestState - 1), 2);
    laptop->SetPowerSource(kPowerOnAc);
    // The processor starts at its highest ratio, where the governor holds it while the load stays high:
    // from idle, the load takes it up again.
    SetAllLoads(0);
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "management resumed";
    SetAllLoads(100);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kSecondHighestFid); }, kGovernorBoundMs))
        << "with the kept P-states";
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return !AnyCoreRuns(kHighestFid); }));
    ExitCleanly();
}

TEST_F(ProfileTemplatePage, ASpeedPolicyChosenForTheProfileInForceMovesTheThresholdsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartManagingOnAc());
    ASSERT_NO_FATAL_FAILURE(OpenProfileEditor(kBalancedProfile, kSpeedManagementTab));
    EXPECT_TRUE(Checked(IDC_BATTERY_BALANCED_POLICY)) << "Balanced uses the Balanced policy";
    EXPECT_TRUE(Checked(IDC_AC_BALANCED_POLICY));
    Screenshot("cpu-speed-management-page");

    SetAllLoads(kMiddleLoad);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kLowestFid); }))
        << "Balanced does not go up at this load";
    Click(IDC_BATTERY_PERFORMANCE_POLICY);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kLowestFid); }))
        << "a battery choice changes nothing while on AC";
    Click(IDC_AC_PERFORMANCE_POLICY);
    EXPECT_TRUE(Checked(IDC_AC_PERFORMANCE_POLICY));
    EXPECT_FALSE(Checked(IDC_AC_BALANCED_POLICY)) << "one radio per side";
    EXPECT_TRUE(Checked(IDC_BATTERY_PERFORMANCE_POLICY)) << "the sides are separate groups";
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs))
        << "High Performance goes up at this load at once";

    // The policy view of High Performance opens at the mouse pointer and shows every value read-only.
    HWND view = Visible(IDC_VIEW_PERFORMANCE_POLICY);
    ASSERT_NE(view, nullptr);
    const RECT link = ScreenRect(view);
    const POINT pointer{link.left + 20, (link.top + link.bottom) / 2};
    ASSERT_TRUE(WaitForCursorAt(pointer));
    // The click is posted (the view runs modally inside it); the pointer is kept there while it opens.
    ASSERT_TRUE(::PostMessageW(view, BM_CLICK, 0, 0));
    HWND info = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        // Wine's X11 driver does not move the X pointer for a process without a window of its own: the
        // program takes the test's place for the pointer only within 100 ms of the test's last setting.
        ::SetCursorPos(pointer.x, pointer.y);
        info = FindTopLevel(run.Id(), L"#32770", L"CPU Power Policy Info");
        return info != nullptr && ::IsWindowVisible(info);
    }, kGovernorBoundMs)) << "the policy view";
    const RECT placed = ScreenRect(info);
    EXPECT_EQ(placed.left, pointer.x);
    EXPECT_EQ(placed.top, pointer.y);
    struct Field {
        int id;
        const wchar_t* text;
    };
    const Field fields[] = {
        {IDC_INFO_BATTERY_INCREASE_TIME, L"200"}, {IDC_INFO_BATTERY_DECREASE_TIME, L"300"},
        {IDC_INFO_BATTERY_INCREASE_THRESHOLD, L"40"}, {IDC_INFO_BATTERY_DECREASE_THRESHOLD, L"20"},
        {IDC_INFO_AC_INCREASE_TIME, L"200"}, {IDC_INFO_AC_DECREASE_TIME, L"300"},
        {IDC_INFO_AC_INCREASE_THRESHOLD, L"40"}, {IDC_INFO_AC_DECREASE_THRESHOLD, L"20"},
    };
    for (const Field& f : fields) {
        HWND edit = ::GetDlgItem(info, f.id);
        ASSERT_NE(edit, nullptr) << f.id;
        EXPECT_EQ(ControlText(info, f.id), f.text) << f.id;
        EXPECT_TRUE(::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) << f.id;
    }
    for (int id : {IDC_INFO_BATTERY_SCALE, IDC_INFO_AC_SCALE, IDC_INFO_BATTERY_UP_DOWN, IDC_INFO_AC_UP_DOWN})
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(info, id))) << id;
    EXPECT_EQ(ControlText(info, IDC_INFO_AC_UP_DOWN), L"Ideal");
    const RECT outOfSight = ScreenRect(::GetDlgItem(info, IDC_INFO_OUT_OF_SIGHT));
    EXPECT_LT(outOfSight.right, placed.left) << "the placeholder edit is out of sight";
    Screenshot("cpu-policy-info", info);
    ASSERT_TRUE(::PostMessageW(info, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0));
    ASSERT_TRUE(PollUntil([&] { return !::IsWindow(info); }, kGovernorBoundMs)) << "Esc closes the view";

    // With the pointer in the bottom right corner the view opens as near to it as it can while wholly
    // inside the work area.
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const POINT corner{work.right - 1, work.bottom - 1};
    ASSERT_TRUE(WaitForCursorAt(corner));
    ASSERT_TRUE(::PostMessageW(view, BM_CLICK, 0, 0));
    HWND cornerView = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        ::SetCursorPos(corner.x, corner.y);
        cornerView = FindTopLevel(run.Id(), L"#32770", L"CPU Power Policy Info");
        return cornerView != nullptr && ::IsWindowVisible(cornerView);
    }, kGovernorBoundMs)) << "the policy view at the corner";
    const RECT inCorner = ScreenRect(cornerView);
    EXPECT_EQ(inCorner.right, work.right) << "pushed left just far enough";
    EXPECT_EQ(inCorner.bottom, work.bottom) << "pushed up just far enough";
    EXPECT_GE(inCorner.left, work.left);
    EXPECT_GE(inCorner.top, work.top);
    ASSERT_TRUE(::PostMessageW(cornerView, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0));
    ASSERT_TRUE(PollUntil([&] { return !::IsWindow(cornerView); }, kGovernorBoundMs));

    ExitCleanly();
    ConfigurationBlob blob;
    ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
    ASSERT_EQ(blob.profiles.size(), 5u);
    EXPECT_EQ(blob.profiles[kBalancedProfile].acSpeedPolicy, kHighPerformancePolicy);
    EXPECT_EQ(blob.profiles[kBalancedProfile].batterySpeedPolicy, kHighPerformancePolicy);

    ASSERT_TRUE(Start());
    laptop->SetPowerSource(kPowerOnAc);
    SetAllLoads(kMiddleLoad);
    ASSERT_NO_FATAL_FAILURE(OpenProfileEditor(kBalancedProfile, kSpeedManagementTab));
    EXPECT_TRUE(Checked(IDC_AC_PERFORMANCE_POLICY)) << "kept across the restart";
    EXPECT_TRUE(Checked(IDC_BATTERY_PERFORMANCE_POLICY));
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs))
        << "management resumed with the kept policy";
    ExitCleanly();
}
