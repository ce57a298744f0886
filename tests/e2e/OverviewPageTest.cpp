// The configuration window on the virtual laptop, from outside: the tree and the Overview page, CPU
// management off at the first start, switched on (the virtual processor's ratio follows its load) and off
// again (the Windows power-scheme values go back), and the choice kept across a restart.
#include <windows.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"
#include "controls/dialogs/TaskDialogTemplate.h"
#include "driver/DeviceProtocol.h"
#include "engine/config/ConfigBlob.h"
#include "engine/config/PowerSchemeGuard.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TopLevelWindow.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/MainWindowTest.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

// Windows power-scheme values the guard saved before pinning them (under one sub-key per scheme), and
// has not written back yet.
size_t SavedWindowsValues()
{
    HKEY key = nullptr;
    const std::wstring path = ProductKey() + L"\\" + kSubstitutionsKeyName;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    size_t values = 0;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY scheme = nullptr;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, &scheme) != ERROR_SUCCESS)
            continue;
        DWORD count = 0;
        ::RegQueryInfoKeyW(scheme, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                           nullptr, nullptr);
        values += count;
        ::RegCloseKey(scheme);
    }
    ::RegCloseKey(key);
    return values;
}

class OverviewPage : public MainWindowTest {
protected:
    uint32_t FirstCoreFid()
    {
        VirtualLaptopState state{};
        return laptop->ReadState(&state) ? state.cores[0].fid : 0;
    }
    // The stored configuration's CPU management switch; -1 when it cannot be read.
    int StoredManagementSwitch()
    {
        ConfigurationBlob blob;
        return ReadStoredConfiguration(kMobileCore2DuoPStates, &blob) ? blob.cpuManagementEnabled : -1;
    }
    void ExpectManagementShown(bool on)
    {
        EXPECT_EQ(Text(IDC_OVERVIEW_STATUS), ProgramString(on ? IDS_MANAGING : IDS_NOT_MANAGING));
        EXPECT_EQ(Text(IDC_MANAGEMENT_VALUE), ProgramString(on ? IDS_ON : IDS_OFF));
        EXPECT_EQ(Text(IDC_SWITCH_MANAGEMENT), ProgramString(on ? IDS_DISABLE_MANAGEMENT : IDS_ENABLE_MANAGEMENT));
        // The value is read from the screen until the label has painted its white background beside the
        // word, in the word's colour: the program paints it after it has answered what was sent, and before
        // that the screen shows the label as it was (or black, where nothing was painted yet).
        HWND label = Control(IDC_MANAGEMENT_VALUE);
        const RECT area = ScreenRect(label);
        const POINT beside{area.right - 2, area.bottom - 2};  // past the end of the word
        const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), red = RGB(255, 0, 0);
        auto shown = [&](const ScreenArea& s) {
            return PaintedAt(label, beside) && s.At(beside.x, beside.y) == white && s.Shows(on ? black : red) &&
                   !s.Shows(on ? red : black);
        };
        const ScreenArea value = ReadScreenUntil(area, shown);
        EXPECT_TRUE(shown(value)) << (on ? "\"On\" is black" : "\"Off\" is red") << " on white; at the point beside it: "
                                  << std::hex << value.At(beside.x, beside.y);
    }
    // Until the warning box shows its white content band at a point of its own client area (before the paint
    // the screen shows its frame's colours around an area of other colours).
    void ExpectBoxShown(HWND box)
    {
        const RECT client = ClientScreenRect(box);
        const POINT band{client.left + 2, client.top + 2};
        auto shown = [&](const ScreenArea& s) {
            return PaintedAt(box, band) && s.At(band.x, band.y) == RGB(255, 255, 255);
        };
        EXPECT_TRUE(shown(ReadScreenUntil(client, shown, kGovernorBoundMs)))
            << "the box's white content band, at a point of its client area";
    }
};

}  // namespace

TEST_F(OverviewPage, AtTheFirstStartManagementIsOffTheProfileAppliedAndNothingGoverns)
{
    ASSERT_TRUE(Start());
    HWND tree = Control(kNavigationTreeId);
    ASSERT_NE(tree, nullptr) << "the navigation tree";
    LRESULT items = 0;
    ASSERT_TRUE(Send(tree, TVM_GETCOUNT, 0, 0, &items));
    EXPECT_EQ(items, 10) << "About, Overview, the category \"Profiles\" with the five profile pages, the "
                            "per-application page and Settings";
    EXPECT_GE(ScreenRect(tree).right - ScreenRect(tree).left, 160 - 2)
        << "navigation width 160, or wider for its captions";
    ExpectManagementShown(false);
    for (int value : {IDC_UNDERVOLT_VALUE, IDC_THROTTLING_VALUE, IDC_PER_APP_VALUE})
        EXPECT_EQ(Text(value), ProgramString(IDS_OFF)) << value;
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_SWITCH_THROTTLING))) << "nothing enables clock modulation";
    for (int shown : {IDC_CONFIGURE_PROFILES, IDC_EDIT_PER_APP, IDC_RUN_VOLTAGE_WIZARD, IDC_LAUNCH_POWER_MONITOR,
                      IDC_RESTORE_DEFAULTS})
        EXPECT_TRUE(::IsWindowVisible(Control(shown))) << "leads to its window or page: " << shown;
    const std::string shot = SaveScreenshot("overview-page", window);
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    // Nothing governs: the idle processor stays at the ratio the loaded profile left.
    EXPECT_EQ(SavedWindowsValues(), 0u) << "the power-scheme guard never ran";
    SetAllLoads(0);
    const uint32_t fid = FirstCoreFid();
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return FirstCoreFid() == fid; }))
        << "the ratio stayed at " << fid;
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 0);
}

TEST_F(OverviewPage, SwitchingManagementOnGovernsTheProcessorAndOffRestoresTheWindowsValues)
{
    ASSERT_TRUE(Start());
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(true);
    EXPECT_GT(SavedWindowsValues(), 0u) << "the guard saved the Windows values it pinned";
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest ratio";
    SetAllLoads(100);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs)) << "busy: the highest ratio";
    const std::string shot = SaveScreenshot("overview-page-managing", window);
    EXPECT_FALSE(shot.empty());

    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(false);
    EXPECT_EQ(SavedWindowsValues(), 0u) << "the Windows values went back";
    SetAllLoads(0);
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kHighestFid); }))
        << "no governor moves the idle processor down any more";
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 0);
}

// Management on and the processor's P-state writes failing: the governor's move down cannot be made, and
// the main window names each core, the state it was given and what it runs; once the writes land again the
// cores follow the governor.
TEST_F(OverviewPage, ACoreThatCannotBeSetIsNamedInAWarning)
{
    ASSERT_TRUE(Start());
    SetAllLoads(100);
    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(true);
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs));
    ASSERT_TRUE(WaitForEngineTicks(*laptop, 3)) << "the first step's write of the state is made";
    ASSERT_TRUE(laptop->FailMsrReads(MSR_IA32_PERF_CTL, 1000000));
    SetAllLoads(0);
    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), kCoresOffTableCaption, kGovernorBoundMs, &box));
    // The box is found as soon as it exists; its texts come as it is laid out (the program's message box:
    // the task dialog's built form).
    ASSERT_TRUE(PollUntil([&] { return !ControlText(box.window, taskdlg::kContentId).empty(); }, kGovernorBoundMs));
    EXPECT_EQ(ControlText(box.window, taskdlg::kInstructionId),
              L"A write of a processor core's state did not take...");
    const std::wstring content = ControlText(box.window, taskdlg::kContentId);
    // One step of the package's governor writes both cores, and the engine tells of it once it has tried
    // both, so the first warning names both. The governor's way down from the highest ratio may pass a state
    // between (its load is an average), so the state named is any of the table's below the highest, with the
    // table's VID for it.
    const std::wstring named[] = {L"FID 0x6, VID 0x19", L"FID 0x7, VID 0x20", L"FID 0x8, VID 0x20",
                                  L"FID 0x9, VID 0x25", L"FID 0xa, VID 0x25", L"FID 0xb, VID 0x29"};
    for (const wchar_t* core : {L"CPU[0]", L"CPU[1]"}) {
        bool found = false;
        for (const std::wstring& state : named)
            found = found || content.find(std::wstring(core) + L": the write of " + state +
                                          L" did not take; it runs FID 0xc, VID 0x29 now.") != std::wstring::npos;
        EXPECT_TRUE(found) << content;
    }
    ExpectBoxShown(box.window);
    // A window over another of the program's shows black in the display's screenshot (platform notes): the
    // main window moves aside, and the box alone is taken.
    const RECT mainRect = ScreenRect(window);
    const RECT area = ScreenRect(box.window);
    ::SetWindowPos(window, nullptr, area.right + 8, mainRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntilPainted(box.window));
    const std::string shot = SaveScreenshot("core-state-not-set", box.window, &area);
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    ASSERT_TRUE(laptop->FailMsrReads(MSR_IA32_PERF_CTL, 0));
    ASSERT_TRUE(PressFirstButton(box.window));
    ASSERT_TRUE(PollUntil([&] { return !::IsWindow(box.window); }, kGovernorBoundMs));
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "governed again";
    // A report that came while the warning was open shows it again once it is closed, with the cores not
    // written since (on a loaded machine the governor's way down passes a state between, and both writes are
    // reported). Once every core has been written and that is recorded (a tick later), a warning names no
    // core and none is shown; so a warning still to come was begun before, and the program's thread, idle
    // again, shows it. It is closed, and no other follows.
    ASSERT_TRUE(WaitForEngineTicks(*laptop, 1)) << "the governor's writes are recorded";
    ASSERT_TRUE(Settle(window));
    if (HWND again = FindTopLevel(run.Id(), nullptr, kCoresOffTableCaption)) {
        ASSERT_TRUE(PressFirstButton(again));
        ASSERT_TRUE(PollUntil([&] { return !::IsWindow(again); }, kGovernorBoundMs));
        ASSERT_TRUE(Settle(window));
    }
    EXPECT_EQ(FindTopLevel(run.Id(), nullptr, kCoresOffTableCaption), nullptr)
        << "a warning shown after every core was written";
    ExitCleanly();
}

// A run of the voltage test resumed after a crash, cancelled at once, whose restore of the cores' states
// fails: the report comes while the Overview page is still being made, before the main window listens for
// it, and the main window shows it once it exists.
TEST_F(OverviewPage, ACoreNotSetBeforeTheMainWindowExistsIsNamedOnceItDoes)
{
    {
        ProgramRun crashed;
        ASSERT_TRUE(crashed.Start(options));
        HWND first = crashed.WaitForMainWindow();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(WaitForVisibility(first, true));
        crashed.Kill();  // no orderly end
    }
    // The record the voltage test writes before each step: the run's token, one entry per P-state.
    ASSERT_TRUE(WriteCrashedRunRecord(kMobileCore2DuoPStates));

    // The next start asks; resumed, the run starts inside the Overview page's initialisation.
    ASSERT_TRUE(run.Start(options));
    MessageBoxSeen question;
    ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), L"Application crash detected", kStartTimeoutMs,
                                  &question));
    laptop = std::make_unique<CVirtualLaptopControl>();
    ASSERT_TRUE(laptop->Open(run.Id()));
    ASSERT_TRUE(ClickButton(question.window, IDC_TASK_FIRST_COMMAND));
    HWND wizard = WaitForTopLevel(run.Id(), L"#32770", L"Power Optimization Wizard", kStartTimeoutMs);
    ASSERT_NE(wizard, nullptr) << "the resumed run's wizard";
    window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window)) << "the main window is not made yet";

    // Every write of a P-state fails from here on: the cancelled run's restore cannot set the cores.
    ASSERT_TRUE(laptop->FailMsrReads(MSR_IA32_PERF_CTL, 1000000));
    ASSERT_TRUE(::PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0));
    ASSERT_TRUE(PollUntil([&] { return !::IsWindow(wizard); }, kStartTimeoutMs)) << "Cancel closes the wizard";

    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), kCoresOffTableCaption, kGovernorBoundMs, &box))
        << "the warning made before the main window existed is shown";
    ASSERT_TRUE(PollUntil([&] { return !ControlText(box.window, taskdlg::kContentId).empty(); }, kGovernorBoundMs));
    const std::wstring content = ControlText(box.window, taskdlg::kContentId);
    for (const wchar_t* core : {L"CPU[0]", L"CPU[1]"})
        EXPECT_NE(content.find(std::wstring(core) + L": the write of "), std::wstring::npos) << content;
    ExpectBoxShown(box.window);
    const std::string shot = PhotographAlone(box.window, "core-state-not-set-at-start");
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    ASSERT_TRUE(laptop->FailMsrReads(MSR_IA32_PERF_CTL, 0));
    ASSERT_TRUE(PressFirstButton(box.window));
    ASSERT_TRUE(PollUntil([&] { return !::IsWindow(box.window); }, kGovernorBoundMs));
    EXPECT_TRUE(WaitForVisibility(window, true)) << "the main window comes after the warning";
    ExitCleanly();
}

TEST_F(OverviewPage, ManagementSwitchedOnIsResumedAtTheNextStart)
{
    ASSERT_TRUE(Start());
    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(true);
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 1);
    EXPECT_EQ(SavedWindowsValues(), 0u) << "the end of the program restored the Windows values";

    ASSERT_TRUE(Start());
    ExpectManagementShown(true);
    EXPECT_GT(SavedWindowsValues(), 0u) << "the guard runs again";
    SetAllLoads(0);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "governed from the start";
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 1);
}

TEST_F(OverviewPage, RestoringTheDefaultsAsksAndTakesEffectOnlyAtTheEnd)
{
    ASSERT_TRUE(Start());
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    ExpectManagementShown(true);
    // The question runs modally inside the click: the click is posted.
    auto ask = [&](int answer) {
        ASSERT_TRUE(::PostMessageW(Control(IDC_RESTORE_DEFAULTS), BM_CLICK, 0, 0));
        MessageBoxSeen question;
        ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), L"Restore Default Configuration",
                                      kGovernorBoundMs, &question));
        EXPECT_EQ(ControlText(question.window, IDC_TASK_INSTRUCTION), L"Important Warning");
        EXPECT_EQ(ControlText(question.window, IDC_TASK_QUESTION), L"Are you sure you want to proceed?");
        EXPECT_EQ(ControlText(question.window, IDC_TASK_FIRST_COMMAND), L"&No\nKeep the current configuration");
        EXPECT_EQ(ControlText(question.window, IDC_TASK_SECOND_COMMAND), L"&Yes\nReset the configuration to default");
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(question.window, IDC_TASK_DONT_SHOW))) << "always asked";
        ASSERT_TRUE(ClickButton(question.window, answer));
        ASSERT_TRUE(PollUntil([&] { return !::IsWindow(question.window); }, kGovernorBoundMs));
        Settle(window);
    };
    ask(IDC_TASK_FIRST_COMMAND);
    ask(IDC_TASK_SECOND_COMMAND);
    ExpectManagementShown(true);  // the running program keeps its settings until its end
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "still governed";
    ExitCleanly();
    EXPECT_TRUE(ReadProductValue(L"ConfigurationData").empty()) << "the configuration was deleted at the end";

    ASSERT_TRUE(Start());
    ExpectManagementShown(false);  // the first start's default
    ExitCleanly();
    EXPECT_EQ(StoredManagementSwitch(), 0);
}
