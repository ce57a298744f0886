// The Profiles page on the virtual laptop, from outside: reached from the Overview's "Manually configure"
// link, its battery choice kept while on AC and applied when the laptop goes on battery, and the choices
// kept across a restart.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// Between "Balanced" (up at 50 %) and "High Performance" (up at 40 %): only the latter goes up.
constexpr int kMiddleLoad = 45;
constexpr int kHighPerformance = 3;
constexpr int kPowerSaver = 1;
constexpr int kBalanced = 2;
// The open-file dialog's file name box (the explorer look's combo box).
constexpr int kFileNameBox = 1148;

class ProfilesPage : public MainWindowTest {
protected:
    // Adds an application through the page's open-file dialog, typing its path as the user would.
    void AddApplication(const wchar_t* path)
    {
        HWND add = Control(IDC_ADD_APPLICATION);
        ASSERT_NE(add, nullptr);
        // Posted: the dialog runs modally inside the click.
        ASSERT_TRUE(::PostMessageW(add, BM_CLICK, 0, 0));
        HWND dialog = nullptr;
        ASSERT_TRUE(PollUntil([&] { return (dialog = FindTopLevel(run.Id(), L"#32770", L"Open")) != nullptr; },
                              kGovernorBoundMs))
            << "the open-file dialog";
        // The dialog's window comes before its controls: wait for the file name box too.
        HWND name = nullptr;
        ASSERT_TRUE(PollUntil([&] { return (name = FindDescendant(dialog, kFileNameBox)) != nullptr; },
                              kGovernorBoundMs))
            << "the file name box";
        ASSERT_TRUE(Send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path)));
        ASSERT_TRUE(::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
        ASSERT_TRUE(PollUntil([&] { return !::IsWindow(dialog); }, kGovernorBoundMs)) << "the dialog closes";
        Settle(window);
    }
    // Clicks a list's first row (the page learns the selection from the click) and waits until the page
    // shows it was taken. The press and release are posted to the list at the row's place: a click through
    // the system's cursor could land where the program's idea of the pointer had gone back to.
    void ClickFirstRow(int listId, const std::function<bool()>& taken)
    {
        HWND list = Control(listId);
        ASSERT_NE(list, nullptr);
        HWND header = ::FindWindowExW(list, nullptr, L"SysHeader32", nullptr);
        ASSERT_NE(header, nullptr);
        RECT rows = ScreenRect(header);
        POINT target{rows.left + 40, rows.bottom + 8};
        ::ScreenToClient(list, &target);
        const LPARAM at = MAKELPARAM(target.x, target.y);
        ASSERT_TRUE(::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at));
        ASSERT_TRUE(::PostMessageW(list, WM_LBUTTONUP, 0, at));
        EXPECT_TRUE(PollUntil(taken, kGovernorBoundMs)) << "the page took the click";
        Settle(window);
    }
    int RowCount(int listId)
    {
        LRESULT count = -1;
        Send(Control(listId), LVM_GETITEMCOUNT, 0, 0, &count);
        return static_cast<int>(count);
    }
};

}  // namespace

TEST_F(ProfilesPage, TheBatteryChoiceWaitsForTheBatteryAndSurvivesARestart)
{
    ASSERT_TRUE(Start());
    laptop->SetPowerSource(kPowerOnAc);
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest ratio";

    Click(IDC_CONFIGURE_PROFILES);
    HWND page = ::GetParent(Control(IDC_BATTERY_PROFILE));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(::IsWindowVisible(page)) << "the Overview's link shows the Profiles page";
    EXPECT_EQ(Selection(IDC_BATTERY_PROFILE), 2) << "Balanced at the first start";
    EXPECT_EQ(Selection(IDC_AC_PROFILE), 2);
    EXPECT_TRUE(::IsWindowVisible(Control(IDC_PROFILES_EDIT_PER_APP))) << "leads to the per-application page";
    EXPECT_TRUE(WaitUntilPainted());
    const std::string shot = SaveScreenshot("profiles-page", window);
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    SetAllLoads(kMiddleLoad);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kLowestFid); }))
        << "Balanced on AC does not go up at this load";
    Choose(IDC_BATTERY_PROFILE, kHighPerformance);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kLowestFid); }))
        << "a battery choice changes nothing while on AC";
    laptop->SetPowerSource(kPowerOnBattery);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs))
        << "on battery the chosen High Performance goes up at this load";

    Choose(IDC_AC_PROFILE, kPowerSaver);
    Click(IDC_ALLOW_PER_APP);
    ExitCleanly();
    ConfigurationBlob blob;
    ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
    EXPECT_EQ(blob.batteryProfile, kHighPerformance);
    EXPECT_EQ(blob.acProfile, kPowerSaver);
    EXPECT_EQ(blob.perAppEnabled, 1);

    ASSERT_TRUE(Start());
    Click(IDC_CONFIGURE_PROFILES);
    EXPECT_EQ(Selection(IDC_BATTERY_PROFILE), kHighPerformance);
    EXPECT_EQ(Selection(IDC_AC_PROFILE), kPowerSaver);
    LRESULT check = 0;
    ASSERT_TRUE(Send(Control(IDC_ALLOW_PER_APP), BM_GETCHECK, 0, 0, &check));
    EXPECT_EQ(check, BST_CHECKED);
    ExitCleanly();
}

TEST_F(ProfilesPage, AListedApplicationSwitchesTheProfileWhileItRunsAndTheListSurvivesARestart)
{
    ASSERT_TRUE(Start());
    laptop->SetPowerSource(kPowerOnAc);
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest ratio";
    Click(IDC_CONFIGURE_PROFILES);
    Click(IDC_ALLOW_PER_APP);
    Click(IDC_PROFILES_EDIT_PER_APP);
    HWND page = ::GetParent(Control(IDC_APPLICATION_LIST));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(::IsWindowVisible(page)) << "the Profiles page's link shows the per-application page";
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_DELETE_APPLICATION))) << "nothing selected";

    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    // Upper case: the executable check does not depend on the case of ".exe".
    const std::wstring cmd = std::wstring(system) + L"\\CMD.EXE";
    AddApplication(cmd.c_str());
    ASSERT_EQ(RowCount(IDC_APPLICATION_LIST), 1);
    ClickFirstRow(IDC_APPLICATION_LIST, [&] { return ::IsWindowEnabled(Control(IDC_APP_AC_PROFILE)) != FALSE; });
    EXPECT_EQ(Selection(IDC_APP_AC_PROFILE), kBalanced) << "a new entry uses Balanced";
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_APPLICATION_UP))) << "a single entry moves nowhere";
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_APPLICATION_DOWN)));
    Choose(IDC_APP_AC_PROFILE, kHighPerformance);
    const std::string shot = SaveScreenshot("per-app-page", window);
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    // Balanced (the AC choice) does not go up at this load; the listed application's High Performance does.
    SetAllLoads(kMiddleLoad);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kLowestFid); }));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + cmd + L"\" /k";
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                 nullptr, &startup, &process));
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs))
        << "the running application's profile governs";
    // High Performance comes down only below 20 %, Balanced below 40 %.
    SetAllLoads(30);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kHighestFid); }));
    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, kGovernorBoundMs);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs))
        << "with the application gone, Balanced governs again";
    ExitCleanly();

    ASSERT_TRUE(Start());
    Click(IDC_EDIT_PER_APP);
    ASSERT_EQ(RowCount(IDC_APPLICATION_LIST), 1) << "the list was kept";
    ClickFirstRow(IDC_APPLICATION_LIST, [&] { return ::IsWindowEnabled(Control(IDC_APP_AC_PROFILE)) != FALSE; });
    EXPECT_EQ(Selection(IDC_APP_AC_PROFILE), kHighPerformance);
    EXPECT_EQ(Selection(IDC_APP_BATTERY_PROFILE), kBalanced);
    ExitCleanly();
}
