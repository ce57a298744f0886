// The P-state list of the Profiles page on the virtual laptop, from outside: a state switched off is one
// the governor never uses, voltages are unlocked through their question (declining leaves them locked), a
// lower VID applied without testing is what the core runs, locking again brings a VID outside the
// factory range back to it, a tested VID is applied only when the manual voltage test passes, and every
// change survives a restart.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>
#include <string>

#include "app/profiles/ProfileListRules.h"
#include "engine/config/ConfigBlob.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/MainWindowTest.h"

using namespace e2e;

namespace {

// The laptop's factory VID range (its lowest VID and its highest) and the VID its top state starts with.
constexpr int kFactoryMinVid = 0x17;
constexpr int kFactoryMaxVid = 0x2A;
constexpr int kFactoryVids = kFactoryMaxVid - kFactoryMinVid + 1;
constexpr int kUnlockedVids = 64;
constexpr int kTopStateVid = 0x29;
constexpr int kTopRow = static_cast<int>(kMobileCore2DuoPStates) - 1;  // FID 12
// Below the factory range, and above the ratio's lowest stable VID (nothing is stress-tested here anyway).
constexpr int kLowVid = 0x15;
constexpr wchar_t kQuestionCaption[] = L"Unlock Voltages";
constexpr wchar_t kVoltageTestCaption[] = L"Processor Voltage Testing";
constexpr wchar_t kWizardCaption[] = L"Power Optimization Wizard";
// Model seconds per real second while a voltage is tested: the short test (3 minutes) takes half a second.
constexpr uint32_t kTestTimeScale = 360;
// The cold lowest stable VID the tests give the top state; a VID two steps below fails the stress test.
constexpr int kTopThreshold = 0x21;
// Cores below this are cold: the thresholds that apply are the cold ones (they rise from 60 degrees).
constexpr int32_t kColdMilliC = 55000;

class ProfileList : public MainWindowTest {
protected:
    // Management on at idle, the Profiles page shown.
    void StartManagedOnProfiles()
    {
        ASSERT_TRUE(Start());
        laptop->SetPowerSource(kPowerOnAc);
        SetAllLoads(0);
        Click(IDC_SWITCH_MANAGEMENT);
        ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "idle: the lowest";
        Click(IDC_CONFIGURE_PROFILES);
    }

    static int RowId(RowColumn column, int row) { return RowControlId(column, row); }

    bool Checked(int id)
    {
        LRESULT check = 0;
        return Send(Control(id), BM_GETCHECK, 0, 0, &check) && check == BST_CHECKED;
    }
    int Count(int comboId)
    {
        LRESULT count = -1;
        Send(Control(comboId), CB_GETCOUNT, 0, 0, &count);
        return static_cast<int>(count);
    }

    bool EveryCoreRunsAt(uint32_t fid, uint32_t vid)
    {
        VirtualLaptopState state{};
        if (!laptop->ReadState(&state) || state.coreCount == 0)
            return false;
        for (uint32_t core = 0; core < state.coreCount; ++core)
            if (state.cores[core].fid != fid || state.cores[core].vid != vid)
                return false;
        return true;
    }
    // The governor writes a state's VID when it moves to that state: from idle to full load.
    void ExpectTopStateRuns(uint32_t vid, const char* what)
    {
        SetAllLoads(0);
        ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << what << ": idle";
        SetAllLoads(100);
        EXPECT_TRUE(PollUntil([&] { return EveryCoreRunsAt(kHighestFid, vid); }, kGovernorBoundMs))
            << what << ": the top state runs VID " << vid;
    }

    // Starts what asks the question (posted: the question runs modally inside it), waits for the question
    // and returns it; null (with a failure) when it did not come.
    HWND AwaitQuestion(const std::function<void()>& trigger)
    {
        trigger();
        MessageBoxSeen question;
        if (!WaitForMessageBox(run.Id(), run.child.Handle(), kQuestionCaption, kGovernorBoundMs, &question)) {
            ADD_FAILURE() << "no question";
            return nullptr;
        }
        return question.window;
    }
    // Answers with a command (or closes it with 0), optionally ticking "Do not show this message again".
    void Answer(HWND question, int command, bool remember = false)
    {
        if (remember) {
            ASSERT_TRUE(Send(::GetDlgItem(question, IDC_TASK_DONT_SHOW), BM_CLICK, 0, 0));
        }
        if (command == 0) {
            ASSERT_TRUE(::PostMessageW(question, WM_CLOSE, 0, 0));
        } else {
            ASSERT_TRUE(ClickButton(question, command));
        }
        ASSERT_TRUE(PollUntil([&] { return !::IsWindow(question); }, kGovernorBoundMs)) << "the question ends";
        Settle(window);
    }
    void PostUnlockClick() { ASSERT_TRUE(::PostMessageW(Control(IDC_UNLOCK_VOLTAGES), BM_CLICK, 0, 0)); }
    // Chooses a voltage entry of a row as the user would; the question it asks is left to the caller.
    void PostVoltageChoice(int row, int entry)
    {
        HWND combo = Control(RowId(RowColumn::Voltage, row));
        ASSERT_TRUE(Send(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0));
        ASSERT_TRUE(::PostMessageW(::GetParent(combo), WM_COMMAND,
                                   MAKEWPARAM(RowId(RowColumn::Voltage, row), CBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(combo)));
    }
    // Idle cores, cold again after any load.
    void Cool()
    {
        SetAllLoads(0);
        EXPECT_TRUE(PollUntil([&] {
            VirtualLaptopState state{};
            if (!laptop->ReadState(&state))
                return false;
            for (uint32_t core = 0; core < state.coreCount; ++core)
                if (state.cores[core].temperatureMilliC >= kColdMilliC)
                    return false;
            return true;
        }, kGovernorBoundMs)) << "the cores cool down";
    }
    HWND AwaitVoltageTest()
    {
        HWND dialog = nullptr;
        EXPECT_TRUE(PollUntil([&] {
            dialog = FindTopLevel(run.Id(), L"#32770", kVoltageTestCaption);
            return dialog != nullptr && ::IsWindowVisible(dialog);
        }, kGovernorBoundMs)) << "the voltage test dialog";
        return dialog;
    }
    // Starts the stress test in the voltage test dialog, waits for its verdict and closes the dialog.
    void RunStressTest(HWND dialog, UINT verdict)
    {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0));
        const std::wstring expected = ProgramString(verdict);
        std::wstring result, button;
        EXPECT_TRUE(PollUntil([&] {
            result = ControlText(dialog, IDC_VTEST_RESULT);
            button = ControlText(dialog, IDC_VTEST_START);
            return result == expected && button == L"&Start Test";
        }, kGovernorBoundMs)) << "the verdict " << std::string(expected.begin(), expected.end())
                              << "; the dialog shows " << std::string(result.begin(), result.end()) << " / "
                              << std::string(button.begin(), button.end());
        ASSERT_TRUE(::PostMessageW(dialog, WM_CLOSE, 0, 0));
        ASSERT_TRUE(PollUntil([&] { return !::IsWindow(dialog); }, kGovernorBoundMs)) << "the dialog ends";
        Settle(window);
    }
    // Chooses the voltage two steps below what every core runs in the row's state, tests it, and expects
    // every core to run the state again at the table's FID/VID once the dialog has closed. The state's cold
    // threshold is put one step above what it runs: three steps below it the first squarings go wrong
    // (two steps below, a cold core may pass a short test), and the failure ends the test long before the
    // cores warm up to the crash distance.
    void ExpectAFailedTestGivesTheStateBack(int row, const char* what)
    {
        VirtualLaptopState before{};
        ASSERT_TRUE(laptop->ReadState(&before));
        const uint32_t fid = before.cores[0].fid;
        const uint32_t vid = before.cores[0].vid;
        ASSERT_TRUE(EveryCoreRunsAt(fid, vid)) << what << ": every core runs the same state";
        ASSERT_TRUE(laptop->SetStableVid(fid, vid + 1));
        const int shown = Selection(RowId(RowColumn::Voltage, row));
        ASSERT_GE(shown, 2) << what;
        HWND question = AwaitQuestion([&] { PostVoltageChoice(row, shown - 2); });
        ASSERT_NE(question, nullptr);
        Answer(question, IDC_TASK_FIRST_COMMAND);
        HWND test = AwaitVoltageTest();
        ASSERT_TRUE(PollUntil([&] { return EveryCoreRunsAt(fid, vid - 2); }, kGovernorBoundMs))
            << what << ": the tested voltage runs while the dialog is open";
        RunStressTest(test, IDS_TEST_FAILED);
        EXPECT_TRUE(PollUntil([&] { return EveryCoreRunsAt(fid, vid); }, kGovernorBoundMs))
            << what << ": the state ran before the test, at its own VID 0x" << std::hex << vid;
        EXPECT_EQ(Selection(RowId(RowColumn::Voltage, row)), shown) << what << ": the row keeps its VID";
    }
    void Restart()
    {
        ExitCleanly();
        ASSERT_TRUE(Start());
        Click(IDC_CONFIGURE_PROFILES);
    }
};

}  // namespace

TEST_F(ProfileList, ASwitchedOffStateIsNeverUsedAndStaysOffAfterARestart)
{
    StartManagedOnProfiles();
    const int enable = RowId(RowColumn::Enable, kTopRow);
    ASSERT_TRUE(Checked(enable)) << "every state is on at the first start";
    Click(enable);
    EXPECT_FALSE(Checked(enable));
    for (RowColumn column : {RowColumn::StateType, RowColumn::Multiplier, RowColumn::Voltage, RowColumn::Frequency,
                             RowColumn::Test})
        EXPECT_FALSE(::IsWindowEnabled(Control(RowId(column, kTopRow)))) << "the row's controls are off";

    SetAllLoads(100);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid - 1); }, kGovernorBoundMs)) << "the next state down";
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kHighestFid - 1); }))
        << "full load never reaches the switched-off state";

    Restart();
    EXPECT_FALSE(Checked(enable)) << "kept";
    EXPECT_TRUE(::IsWindowEnabled(Control(RowId(RowColumn::Voltage, kTopRow))))
        << "a row's controls are on at creation, whatever its state";
    // The processor starts at its top ratio, the switched-off state: full load leaves it too.
    SetAllLoads(100);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid - 1); }, kGovernorBoundMs));
    EXPECT_TRUE(HoldsForTicks(*laptop, [&] { return EveryCoreRuns(kHighestFid - 1); }));

    // On again: the row's controls too, and full load reaches the top.
    Click(enable);
    EXPECT_TRUE(Checked(enable));
    EXPECT_TRUE(::IsWindowEnabled(Control(RowId(RowColumn::Test, kTopRow))));
    SetAllLoads(0);
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs));
    SetAllLoads(100);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kHighestFid); }, kGovernorBoundMs));
    ExitCleanly();
}

TEST_F(ProfileList, DecliningOrClosingTheUnlockQuestionLeavesTheVoltagesLockedAndTheBoxUnticked)
{
    StartManagedOnProfiles();
    const int voltage = RowId(RowColumn::Voltage, kTopRow);
    ASSERT_FALSE(Checked(IDC_UNLOCK_VOLTAGES));
    EXPECT_EQ(Count(voltage), kFactoryVids) << "the factory range";
    EXPECT_EQ(Selection(voltage), kTopStateVid - kFactoryMinVid);

    HWND question = AwaitQuestion([&] { PostUnlockClick(); });
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(ControlText(question, IDC_TASK_INSTRUCTION), L"Important Warning");
    EXPECT_EQ(ControlText(question, IDC_TASK_QUESTION), L"Do you really want to unlock voltages?");
    EXPECT_EQ(ControlText(question, IDC_TASK_FIRST_COMMAND), L"&No\nLeave the factory voltage limits");
    EXPECT_EQ(ControlText(question, IDC_TASK_SECOND_COMMAND), L"&Yes\nUnlock the voltages");
    EXPECT_EQ(ControlText(question, IDC_TASK_DONT_SHOW), L"Do not show this message again");
    const std::string shot = PhotographAlone(question, "unlock-voltages-question");
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());
    Answer(question, IDC_TASK_FIRST_COMMAND);
    EXPECT_FALSE(Checked(IDC_UNLOCK_VOLTAGES)) << "declined: unticked again";
    EXPECT_EQ(Count(voltage), kFactoryVids);

    question = AwaitQuestion([&] { PostUnlockClick(); });
    ASSERT_NE(question, nullptr);
    Answer(question, 0);
    EXPECT_FALSE(Checked(IDC_UNLOCK_VOLTAGES)) << "closed: unticked again";
    EXPECT_EQ(Count(voltage), kFactoryVids);

    // A yes remembered: unlocked now, and at the next tick without a question.
    question = AwaitQuestion([&] { PostUnlockClick(); });
    ASSERT_NE(question, nullptr);
    Answer(question, IDC_TASK_SECOND_COMMAND, true);
    EXPECT_TRUE(Checked(IDC_UNLOCK_VOLTAGES));
    EXPECT_EQ(Count(voltage), kUnlockedVids);
    EXPECT_EQ(Selection(voltage), kTopStateVid) << "every VID: the entry is the VID";
    Click(IDC_UNLOCK_VOLTAGES);  // unticked: locked at once, no question
    EXPECT_EQ(Count(voltage), kFactoryVids);
    Click(IDC_UNLOCK_VOLTAGES);
    EXPECT_TRUE(Checked(IDC_UNLOCK_VOLTAGES)) << "the remembered yes";
    EXPECT_EQ(Count(voltage), kUnlockedVids);
    ExitCleanly();
}

TEST_F(ProfileList, AnUnlockedVoltageAppliedWithoutTestingRunsAndLockingBringsItBackToTheFactoryRange)
{
    StartManagedOnProfiles();
    HWND question = AwaitQuestion([&] { PostUnlockClick(); });
    ASSERT_NE(question, nullptr);
    Answer(question, IDC_TASK_SECOND_COMMAND);
    const int voltage = RowId(RowColumn::Voltage, kTopRow);
    ASSERT_EQ(Count(voltage), kUnlockedVids);

    // The voltage question closed: nothing changes, and the row shows the state's VID again.
    question = AwaitQuestion([&] { PostVoltageChoice(kTopRow, kLowVid); });
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(ControlText(question, IDC_TASK_QUESTION), L"Do you want to run a stability test now?");
    EXPECT_EQ(ControlText(question, IDC_TASK_FIRST_COMMAND), L"&Yes\nCheck the voltage for stability");
    EXPECT_EQ(ControlText(question, IDC_TASK_SECOND_COMMAND), L"&No\nApply the voltage without testing");
    Answer(question, 0);
    EXPECT_EQ(Selection(voltage), kTopStateVid);
    ExpectTopStateRuns(kTopStateVid, "closed");

    // Applied without testing: the top state runs it.
    question = AwaitQuestion([&] { PostVoltageChoice(kTopRow, kLowVid); });
    ASSERT_NE(question, nullptr);
    Answer(question, IDC_TASK_SECOND_COMMAND);
    EXPECT_EQ(Selection(voltage), kLowVid);
    ExpectTopStateRuns(kLowVid, "applied");

    Restart();
    EXPECT_TRUE(Checked(IDC_UNLOCK_VOLTAGES)) << "still unlocked";
    EXPECT_EQ(Selection(voltage), kLowVid) << "the VID was kept";
    ExpectTopStateRuns(kLowVid, "after the restart");

    // Locked again: below the factory range, so up to its lowest VID.
    Click(IDC_UNLOCK_VOLTAGES);
    EXPECT_FALSE(Checked(IDC_UNLOCK_VOLTAGES));
    EXPECT_EQ(Count(voltage), kFactoryVids);
    EXPECT_EQ(Selection(voltage), 0);
    EXPECT_EQ(Selection(RowId(RowColumn::Voltage, 0)), 0x19 - kFactoryMinVid) << "VIDs inside the range stay";
    ExpectTopStateRuns(kFactoryMinVid, "locked");

    Restart();
    EXPECT_FALSE(Checked(IDC_UNLOCK_VOLTAGES));
    EXPECT_EQ(Selection(voltage), 0);
    ExpectTopStateRuns(kFactoryMinVid, "locked, after the restart");
    ExitCleanly();
}

TEST_F(ProfileList, TheSuperLfmStateTakesAnotherMultiplierAndKeepsIt)
{
    // Penryn with Super LFM: its first state runs ratio 6 at half the bus clock (600 MHz); the others offer
    // their one multiplier.
    options.profile = L"penryn-slfm";
    ASSERT_TRUE(Start());
    Click(IDC_CONFIGURE_PROFILES);
    const int multiplier = RowId(RowColumn::Multiplier, 0);
    const int frequency = RowId(RowColumn::Frequency, 0);
    EXPECT_EQ(Text(RowId(RowColumn::StateType, 0)), L"Super LFM");
    EXPECT_EQ(Text(RowId(RowColumn::StateType, 1)), L"Normal");
    EXPECT_EQ(Count(RowId(RowColumn::Multiplier, 1)), 1);
    ASSERT_GT(Count(multiplier), 2) << "every ratio of the processor";
    EXPECT_EQ(Text(frequency), L" 600 MHz");
    EXPECT_EQ(Selection(multiplier), 0) << "ratio 6, the first";

    Choose(multiplier, 2);  // ratio 7 (half ratios: 6, 6.5, 7, ...)
    EXPECT_EQ(Text(frequency), L" 700 MHz");
    laptop->SetPowerSource(kPowerOnAc);
    SetAllLoads(0);
    Click(IDC_SWITCH_MANAGEMENT);
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(0x87); }, kGovernorBoundMs))
        << "idle: the Super LFM state at its new ratio";

    Restart();
    EXPECT_EQ(Selection(multiplier), 2);
    EXPECT_EQ(Text(frequency), L" 700 MHz");
    ExitCleanly();
}

TEST_F(ProfileList, ATestedVoltageIsAppliedOnlyWhenTheTestPasses)
{
    StartManagedOnProfiles();
    laptop->SetTimeScale(kTestTimeScale);
    ASSERT_TRUE(laptop->SetStableVid(kHighestFid, kTopThreshold));
    const int voltage = RowId(RowColumn::Voltage, kTopRow);

    // Two steps below the threshold: the test fails and the state keeps its VID.
    HWND question = AwaitQuestion([&] { PostVoltageChoice(kTopRow, kTopThreshold - 2 - kFactoryMinVid); });
    ASSERT_NE(question, nullptr);
    Answer(question, IDC_TASK_FIRST_COMMAND);
    HWND test = AwaitVoltageTest();
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRunsAt(kHighestFid, kTopThreshold - 2); }, kGovernorBoundMs))
        << "every core holds the state at the tested VID while the dialog runs";
    RunStressTest(test, IDS_TEST_FAILED);
    EXPECT_EQ(Selection(voltage), kTopStateVid - kFactoryMinVid) << "failed: the VID it had";
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRuns(kLowestFid); }, kGovernorBoundMs)) << "governed again: idle";
    ExpectTopStateRuns(kTopStateVid, "failed");

    // At the threshold: the test passes and the state runs it.
    Cool();
    question = AwaitQuestion([&] { PostVoltageChoice(kTopRow, kTopThreshold - kFactoryMinVid); });
    ASSERT_NE(question, nullptr);
    Answer(question, IDC_TASK_FIRST_COMMAND);
    RunStressTest(AwaitVoltageTest(), IDS_TEST_PASSED);
    EXPECT_EQ(Selection(voltage), kTopThreshold - kFactoryMinVid) << "passed: applied";
    ExpectTopStateRuns(kTopThreshold, "passed");

    // The row's Test button tests what the row shows: a failure leaves it as it is.
    Cool();
    ASSERT_TRUE(laptop->SetStableVid(kHighestFid, kTopThreshold + 2));
    ASSERT_TRUE(::PostMessageW(Control(RowId(RowColumn::Test, kTopRow)), BM_CLICK, 0, 0));
    HWND again = AwaitVoltageTest();
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRunsAt(kHighestFid, kTopThreshold); }, kGovernorBoundMs));
    RunStressTest(again, IDS_TEST_FAILED);
    EXPECT_EQ(Selection(voltage), kTopThreshold - kFactoryMinVid);

    Restart();
    EXPECT_EQ(Selection(voltage), kTopThreshold - kFactoryMinVid) << "kept";
    ExitCleanly();
}

// Restoring only the governor's or the manual mode's flags would leave the failed voltage on the cores: the
// governor writes a state only when it moves to another one, and without management nothing writes one.
TEST_F(ProfileList, AFailedManualTestLeavesEveryCoreAtTheTableStateItRanBefore)
{
    // Idle cores stay cold, so that the threshold put at what a core runs is the one that applies.
    struct Case {
        const wchar_t* profile;
        uint32_t governedFid;  // 0: management stays off (the cores run the laptop's start state)
        int row;               // the row of that state; -1: the last row
        int offRow;            // a row switched off first, or -1
        const char* what;
    };
    const Case cases[] = {
        {L"core2duo-mobile", 0, -1, -1, "core2duo-mobile, management off, the start state"},
        {L"core2duo-mobile", kLowestFid, 0, -1, "core2duo-mobile, managed at idle: the lowest state"},
        // The Super LFM state runs the lowest VID of the list: switched off, idle runs the ratio-6 state.
        {L"penryn-slfm", 6, 1, 0, "penryn-slfm, managed at idle: the lowest normal state"},
    };
    for (const Case& c : cases) {
        options.profile = c.profile;
        ASSERT_TRUE(Start()) << c.what;
        laptop->SetTimeScale(kTestTimeScale);
        SetAllLoads(0);
        if (c.governedFid != 0)
            Click(IDC_SWITCH_MANAGEMENT);
        Click(IDC_CONFIGURE_PROFILES);
        if (c.offRow >= 0)
            Click(RowId(RowColumn::Enable, c.offRow));
        if (c.governedFid != 0) {
            ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(c.governedFid); }, kGovernorBoundMs)) << c.what;
        }
        int rows = 0;
        while (Control(RowId(RowColumn::Voltage, rows)) != nullptr)
            ++rows;
        ExpectAFailedTestGivesTheStateBack(c.row >= 0 ? c.row : rows - 1, c.what);
        ExitCleanly();
        DeleteProductKey();
    }
}

TEST_F(ProfileList, TestingARowWhoseVidTheListLacksTestsThatVidAndWritesNothing)
{
    // A state left below the factory range while the voltages are locked, as the voltage wizard may leave it.
    constexpr int kBelowRange = 0x14;
    ASSERT_TRUE(Start());
    Click(IDC_SWITCH_MANAGEMENT);
    ExitCleanly();
    ConfigurationBlob blob;
    ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
    blob.pStates[0].vid = kBelowRange;
    blob.voltagesUnlocked = 0;
    ASSERT_TRUE(WriteStoredConfiguration(blob));

    ASSERT_TRUE(Start());
    laptop->SetTimeScale(kTestTimeScale);
    ASSERT_TRUE(laptop->SetStableVid(kLowestFid, kBelowRange));
    Cool();
    Click(IDC_CONFIGURE_PROFILES);
    const int voltage = RowId(RowColumn::Voltage, 0);
    EXPECT_EQ(Selection(voltage), 0) << "entry 0 stands in for a VID the factory list lacks";
    EXPECT_EQ(Count(voltage), kFactoryVids);

    ASSERT_TRUE(::PostMessageW(Control(RowId(RowColumn::Test, 0)), BM_CLICK, 0, 0));
    HWND test = AwaitVoltageTest();
    EXPECT_TRUE(PollUntil([&] { return EveryCoreRunsAt(kLowestFid, kBelowRange); }, kGovernorBoundMs))
        << "the state's own VID is tested, not the entry shown for it";
    RunStressTest(test, IDS_TEST_PASSED);
    EXPECT_EQ(Selection(voltage), 0);
    ExitCleanly();
    ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
    EXPECT_EQ(blob.pStates[0].vid, kBelowRange) << "the entry that stood in for the VID was not written";
}

TEST_F(ProfileList, TheWizardLinkRunsTheVoltageOptimizationWizard)
{
    ASSERT_TRUE(Start());
    Click(IDC_CONFIGURE_PROFILES);
    HWND link = Control(IDC_PROFILES_VOLTAGE_WIZARD);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(::IsWindowVisible(link));
    EXPECT_EQ(TextOf(link), L"Run Voltage Optimization Wizard");
    // Posted: the wizard runs modally inside the click.
    ASSERT_TRUE(::PostMessageW(link, BM_CLICK, 0, 0));
    HWND wizard = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        wizard = FindTopLevel(run.Id(), L"#32770", kWizardCaption);
        return wizard != nullptr && ::IsWindowVisible(wizard);
    }, kGovernorBoundMs)) << "the wizard opens";
    ASSERT_TRUE(::PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0));
    EXPECT_TRUE(PollUntil([&] { return !::IsWindow(wizard); }, kGovernorBoundMs)) << "Cancel closes it";
    Settle(window);
    ExitCleanly();
}
