// The voltage optimization wizard on the virtual laptop, from outside: opened from the Overview page, run
// to its end with thresholds given to the processor through the laptop's control (uneven ones, one above
// a state's factory voltage), Finish writing exactly the thresholds into the P-state table that the
// processor then runs; a crash of the machine in the middle of a run, resumed at the next start through
// the wizard during the Overview page's initialisation, ending with the same results; the Profiles page's
// P-state list shows the new voltages at Finish. A watchdog keeps asking every window of the program to
// answer throughout.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CVelthorncascadeDlg.h"
#include "app/profiles/ProfileListRules.h"
#include "engine/config/ConfigBlob.h"
#include "engine/session/VoltageLogTexts.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/FileBytes.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/AnswerWatchdog.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/MainWindowTest.h"

using namespace e2e;

namespace {

constexpr const wchar_t* kWizardCaption = L"Power Optimization Wizard";
// Model seconds per real second: a test of 20 minutes per voltage takes two seconds, its cool-down 50 ms.
constexpr uint32_t kScale = 600;
// A run of a few dozen tests, on a loaded machine.
constexpr DWORD kRunBoundMs = 600000;
// Presses of Next are this far apart while the run page refuses them.
constexpr DWORD kPressPollMs = 200;
// Engine ticks of the temperature graph on the run page's picture: some seconds of it.
constexpr uint32_t kGraphTicks = 30;
constexpr DWORD kMachineCrashExitCode = 0xC000001Du;
constexpr int kWizardNextButton = 0x3024;
constexpr int kWizardFinishButton = 0x3025;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The P-state table as the program saved it at its orderly end; empty when there is none.
std::vector<ConfigPStateEntry> SavedPStates()
{
    for (size_t count = 1; count <= 64; ++count) {
        ConfigurationBlob blob;
        if (ReadStoredConfiguration(count, &blob))
            return blob.pStates;
    }
    return {};
}

struct Scenario {
    const char* profile;
    // VID steps below each available state's factory VID at which its threshold lies, state by state
    // (cycled); a negative value lies above the factory VID.
    std::vector<int> stepsBelow;
};

class VoltageWizard : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { DeleteProductKey(); }
    void TearDown() override
    {
        watchdog.reset();
        run.Kill();
        resumedRun.Kill();
        DeleteProductKey();
    }

    // The factory P-state table: the program started once and ended in order.
    std::vector<ConfigPStateEntry> FactoryTable(const ProgramOptions& options)
    {
        ProgramRun first;
        if (!first.Start(options))
            return {};
        HWND window = first.WaitForMainWindow();
        if (window == nullptr || !WaitForVisibility(window, true))
            return {};
        Settle(window);
        Command(window, ID_TRAY_EXIT);
        DWORD code = 0;
        first.WaitForExit(&code);
        return SavedPStates();
    }

    // Thresholds for the available states: factory VID less the scenario's steps, never below the lowest
    // state's factory VID (so that no threshold lies under the search's floor), never above 63.
    void ChooseThresholds(const std::vector<ConfigPStateEntry>& factory, const std::vector<int>& steps)
    {
        int lowest = 63;
        for (const ConfigPStateEntry& s : factory)
            if (s.available)
                lowest = std::min(lowest, s.vid);
        size_t k = 0;
        for (const ConfigPStateEntry& s : factory) {
            if (!s.available)
                continue;
            const int t = std::min(63, std::max(lowest, s.vid - steps[k++ % steps.size()]));
            thresholds[static_cast<uint32_t>(s.fid)] = static_cast<uint32_t>(t);
        }
    }

    // Gives the running laptop the run's time scale, idle (cold) cores and the thresholds.
    bool SteerLaptop(DWORD processId)
    {
        laptop = std::make_unique<CVirtualLaptopControl>();
        if (!laptop->Open(processId))
            return false;
        laptop->SetTimeScale(kScale);
        for (uint32_t core = 0; core < laptop->Block()->coreCount; ++core)
            laptop->SetCoreLoad(core, 0);
        for (const auto& [fid, vid] : thresholds)
            if (!laptop->SetStableVid(fid, vid))
                return false;
        // A processor with opportunistic acceleration runs its accelerated ratio whenever the highest state
        // is asked for: that ratio, beyond every state, is the highest state's in stability too.
        VirtualLaptopState state{};
        if (!laptop->ReadState(&state))
            return false;
        uint32_t topFid = 0;
        for (const auto& entry : thresholds)
            if (!(entry.first & 0x80) && (entry.first & 0x5F) >= (topFid & 0x5F))
                topFid = entry.first;
        auto ratioTenths = [](uint32_t fid) { return (fid & 0x1F) * 10 + ((fid & 0x40) ? 5 : 0); };
        for (uint32_t i = 0; i < state.stableVidCount; ++i) {
            const uint32_t fid = state.stableVids[i].fid;
            if (!(fid & 0x80) && ratioTenths(fid) > ratioTenths(topFid) && !laptop->SetStableVid(fid, thresholds[topFid]))
                return false;
        }
        return true;
    }

    bool StartProgram(const ProgramOptions& options)
    {
        if (!run.Start(options))
            return false;
        window = run.WaitForMainWindow();
        if (window == nullptr || !WaitForVisibility(window, true))
            return false;
        Settle(window);
        watchdog = std::make_unique<AnswerWatchdog>(run.Id());
        return SteerLaptop(run.Id());
    }

    HWND FindWizard(DWORD timeoutMs = kStartTimeoutMs)
    {
        HWND found = nullptr;
        PollUntil([&] { return (found = FindTopLevel(current->Id(), L"#32770", kWizardCaption)) != nullptr &&
                               ::IsWindowVisible(found); },
                  timeoutMs);
        return found;
    }
    static HWND CurrentPage(HWND wizard)
    {
        LRESULT page = 0;
        return Send(wizard, PSM_GETCURRENTPAGEHWND, 0, 0, &page) ? reinterpret_cast<HWND>(page) : nullptr;
    }
    static bool PageHas(HWND wizard, int id)
    {
        HWND page = CurrentPage(wizard);
        return page != nullptr && ::GetDlgItem(page, id) != nullptr;
    }
    static bool ButtonEnabled(HWND wizard, int id)
    {
        HWND button = ::GetDlgItem(wizard, id);
        return button != nullptr && ::IsWindowVisible(button) && ::IsWindowEnabled(button);
    }
    // A picture of the wizard alone: the main window is moved beside it first (a window over another of
    // the same program shows black in screenshots of this display), and the picture cut to the wizard.
    void Photograph(HWND wizard, const char* name)
    {
        RECT area = ScreenRect(wizard);
        ::SetWindowPos(window, nullptr, area.right + 8, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::RedrawWindow(wizard, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle(window);
        Settle(wizard);
        area = ScreenRect(wizard);
        EXPECT_FALSE(SaveScreenshot(name, wizard, &area).empty()) << name;
    }
    // The run page's log window, a top-level window of its own, alone: the wizard (and the main window beside
    // it) step aside meanwhile, and come back once the log window is closed.
    void PhotographLog(HWND wizard)
    {
        ASSERT_TRUE(::PostMessageW(CurrentPage(wizard), WM_COMMAND, MAKEWPARAM(IDC_VRUN_VIEW_LOG, BN_CLICKED), 0));
        HWND log = WaitForTopLevel(current->Id(), nullptr, L"Log Window", kStartTimeoutMs);
        ASSERT_NE(log, nullptr) << "View Log opens the log window";
        const RECT wizardRect = ScreenRect(wizard);
        const RECT area = ScreenRect(log);
        const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
        ::SetWindowPos(wizard, nullptr, area.right + 8, wizardRect.top, 0, 0, keep);
        ::SetWindowPos(window, nullptr, area.right + 8 + (wizardRect.right - wizardRect.left) + 8, 0, 0, 0, keep);
        ::RedrawWindow(log, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle(log);
        EXPECT_FALSE(SaveScreenshot("voltage-wizard-log", log, &area).empty());
        ::PostMessageW(log, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PollUntil([&] { return !::IsWindowVisible(log); }, kStartTimeoutMs)) << "the log window closes";
        ::SetWindowPos(wizard, nullptr, wizardRect.left, wizardRect.top, 0, 0, keep);
        Settle(wizard);
    }
    // The sheet's buttons run the page's handlers, which may wait for the run: pressed by a posted message.
    static void Press(HWND wizard, int button) { ::PostMessageW(wizard, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }

    // From the run page on: waits for the run's end, goes on to the finish page and presses Finish.
    void FinishRun(HWND wizard, bool photograph)
    {
        ASSERT_TRUE(PollUntil([&] { return PageHas(wizard, IDC_VRUN_VIEW_LOG); }, kStartTimeoutMs)) << "the run page";
        // The run is under way once the page tells what it does (the intro page's Next may still show
        // for a moment: the buttons are posted).
        ASSERT_TRUE(PollUntil([&] { return !TextOf(FindDescendant(wizard, IDC_VRUN_ACTIVITY)).empty(); }, kRunBoundMs));
        // The log has its file in the documents folder: the page does not say it goes nowhere.
        HWND logNowhere = FindDescendant(wizard, IDC_VRUN_LOG_NOWHERE);
        EXPECT_TRUE(logNowhere != nullptr && !::IsWindowVisible(logNowhere)) << "the run page says the log goes nowhere";
        if (photograph) {
            EXPECT_TRUE(WaitForEngineTicks(*laptop, kGraphTicks)) << "some seconds of the temperature graph";
            Photograph(wizard, "voltage-wizard-run");
            PhotographLog(wizard);
        }
        // Once the run has ended (the run page offers Next), its activity line no longer names the last test.
        ASSERT_TRUE(PollUntil([&] { return PageHas(wizard, IDC_VRUN_VIEW_LOG) && ButtonEnabled(wizard, kWizardNextButton); },
                              kRunBoundMs))
            << "the run ends";
        EXPECT_TRUE(PollUntil([&] { return TextOf(FindDescendant(wizard, IDC_VRUN_ACTIVITY)) == ProgramString(IDS_TESTING_DONE); },
                              kStartTimeoutMs))
            << "the run's activity says it is done; it says: " << Narrow(TextOf(FindDescendant(wizard, IDC_VRUN_ACTIVITY)));
        wchar_t documents[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
        EXPECT_NE(std::string::npos, ReadFileText(std::wstring(documents) + L"\\" + kVoltageLogFileName)
                                         .find("] - Voltage Test Session Started\r\n"))
            << "the log's file in the documents folder";
        // Next once the run has ended. The page refuses a Next before that (for a moment the intro page's
        // enabled Next is still shown, as the buttons are posted): pressed again until the finish page comes.
        ASSERT_TRUE(PollUntil(
            [&] {
                if (PageHas(wizard, IDC_VFIN_TOP_LINE))
                    return true;
                if (ButtonEnabled(wizard, kWizardNextButton))
                    Press(wizard, PSBTN_NEXT);
                return false;
            },
            kRunBoundMs, kPressPollMs))
            << "the run ends, Next is offered and leads to the finish page";
        ASSERT_TRUE(PollUntil([&] { return ButtonEnabled(wizard, kWizardFinishButton); }, kStartTimeoutMs))
            << "stable voltages were found: Finish is offered; the page says: "
            << Narrow(TextOf(FindDescendant(wizard, IDC_VFIN_TOP_LINE)));
        if (photograph) {
            Photograph(wizard, "voltage-wizard-finish");
        }
        Press(wizard, PSBTN_FINISH);
        ASSERT_TRUE(PollUntil([&] { return !::IsWindow(wizard); }, kStartTimeoutMs)) << "Finish closes the wizard";
    }

    // Finish gives the states the cores run their new VIDs at once: every core is asked for its state's
    // FID at the state's threshold (management is off: nothing else would ever write it).
    void ExpectEveryCoreAskedForItsThreshold()
    {
        std::string last;
        EXPECT_TRUE(PollUntil([&] {
            VirtualLaptopState state{};
            if (!laptop->ReadState(&state) || state.coreCount == 0)
                return false;
            for (uint32_t c = 0; c < state.coreCount; ++c) {
                const auto t = thresholds.find(state.cores[c].requestedFid);
                if (t == thresholds.end() || state.cores[c].requestedVid != t->second) {
                    char text[96];
                    std::snprintf(text, sizeof text, "core %u asks FID 0x%X VID 0x%X", c, state.cores[c].requestedFid,
                                  state.cores[c].requestedVid);
                    last = text;
                    return false;
                }
            }
            return true;
        }, kStartTimeoutMs)) << "after Finish every core runs its state's new VID; " << last;
    }

    // Under management at full load the processor runs the highest state at its new VID; at the orderly
    // end every available state of the saved table has its threshold's VID.
    void ExpectThresholdsApplied()
    {
        HWND managementLink = FindDescendant(window, IDC_SWITCH_MANAGEMENT);
        ASSERT_NE(managementLink, nullptr);
        ASSERT_TRUE(Send(managementLink, BM_CLICK, 0, 0));
        // Idle, the slowest state; at full load, the fastest: each change of state writes the table's FID and
        // VID.
        auto halfSteps = [](uint32_t fid) {  // the state's frequency in half bus clocks
            const uint32_t ratio = 2 * (fid & 0x1F) + ((fid & 0x40) ? 1 : 0);
            return (fid & 0x80) ? ratio : 2 * ratio;  // a Super LFM state runs at half the bus clock
        };
        uint32_t lowFid = thresholds.begin()->first, topFid = lowFid;
        for (const auto& entry : thresholds) {
            if (halfSteps(entry.first) < halfSteps(lowFid))
                lowFid = entry.first;
            if (halfSteps(entry.first) > halfSteps(topFid))
                topFid = entry.first;
        }
        auto everyCoreRuns = [&](uint32_t vid) {
            VirtualLaptopState state{};
            if (!laptop->ReadState(&state) || state.coreCount == 0)
                return false;
            for (uint32_t c = 0; c < state.coreCount; ++c)
                if (state.cores[c].vid != vid)
                    return false;
            return true;
        };
        EXPECT_TRUE(PollUntil([&] { return everyCoreRuns(thresholds[lowFid]); }, kGovernorBoundMs))
            << "idle: the lowest state at its new VID 0x" << std::hex << thresholds[lowFid];
        for (uint32_t core = 0; core < laptop->Block()->coreCount; ++core)
            laptop->SetCoreLoad(core, 100);
        EXPECT_TRUE(PollUntil([&] { return everyCoreRuns(thresholds[topFid]); }, kGovernorBoundMs))
            << "busy: the highest state at its new VID 0x" << std::hex << thresholds[topFid];

        ASSERT_TRUE(Command(window, ID_TRAY_EXIT));
        DWORD code = 0xDEAD;
        ASSERT_TRUE(current->WaitForExit(&code));
        EXPECT_EQ(code, 0u);
        const std::vector<ConfigPStateEntry> saved = SavedPStates();
        ASSERT_FALSE(saved.empty());
        for (const ConfigPStateEntry& s : saved) {
            if (!s.available)
                continue;
            const auto t = thresholds.find(static_cast<uint32_t>(s.fid));
            ASSERT_NE(t, thresholds.end()) << "FID 0x" << std::hex << s.fid;
            EXPECT_EQ(static_cast<uint32_t>(s.vid), t->second)
                << "FID byte 0x" << std::hex << s.fid << ": the lowest stable VID is the threshold";
        }
    }

    // What the Profiles page's P-state list selects in each row's voltage choice.
    std::vector<int> VoltageSelections(size_t rows)
    {
        std::vector<int> selections;
        for (size_t row = 0; row < rows; ++row) {
            LRESULT selection = -1;
            Send(FindDescendant(window, RowControlId(RowColumn::Voltage, static_cast<int>(row))), CB_GETCURSEL, 0, 0,
                 &selection);
            selections.push_back(static_cast<int>(selection));
        }
        return selections;
    }
    // The list's VIDs are consecutive: each available row has moved by its state's steps to its threshold.
    void ExpectListShowsThresholds(const std::vector<ConfigPStateEntry>& factory, const std::vector<int>& before)
    {
        const std::vector<int> after = VoltageSelections(factory.size());
        for (size_t row = 0; row < factory.size(); ++row) {
            if (!factory[row].available)
                continue;
            const int expected =
                before[row] + static_cast<int>(thresholds[static_cast<uint32_t>(factory[row].fid)]) - factory[row].vid;
            EXPECT_EQ(after[row], expected) << "row " << row << ": the list shows the threshold";
        }
    }

    void ExpectTheWindowsAnswered()
    {
        ASSERT_TRUE(watchdog);
        watchdog->Stop();
        const std::wstring stuck = watchdog->LastStuck();
        EXPECT_EQ(watchdog->Stuck(), 0) << "a window did not answer: " << std::string(stuck.begin(), stuck.end());
        EXPECT_GT(watchdog->Rounds(), 10);
    }

    ProgramRun run;
    ProgramRun resumedRun;  // the start after a crash
    ProgramRun* current = &run;
    HWND window = nullptr;
    std::unique_ptr<CVirtualLaptopControl> laptop;
    std::unique_ptr<AnswerWatchdog> watchdog;
    std::map<uint32_t, uint32_t> thresholds;  // FID byte -> VID
};

}  // namespace

TEST_P(VoltageWizard, FromTheOverviewPageToTheAppliedThresholds)
{
    ProgramOptions options;
    options.profile = std::wstring(GetParam().profile, GetParam().profile + strlen(GetParam().profile));
    const std::vector<ConfigPStateEntry> factory = FactoryTable(options);
    ASSERT_FALSE(factory.empty()) << "the factory table";
    ChooseThresholds(factory, GetParam().stepsBelow);
    ASSERT_TRUE(StartProgram(options));

    HWND link = FindDescendant(window, IDC_RUN_VOLTAGE_WIZARD);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(::IsWindowVisible(link));
    // The Profiles page made before the run: its P-state list is to show the new voltages after Finish.
    ASSERT_TRUE(Send(FindDescendant(window, IDC_CONFIGURE_PROFILES), BM_CLICK, 0, 0));
    Settle(window);
    const std::vector<int> listBefore = VoltageSelections(factory.size());
    ::PostMessageW(link, BM_CLICK, 0, 0);
    HWND wizard = FindWizard();
    ASSERT_NE(wizard, nullptr) << "the wizard opens";
    ASSERT_TRUE(PollUntil([&] { return PageHas(wizard, IDC_VWIZ_BRIEF); }, kStartTimeoutMs)) << "the intro page";
    HWND page = CurrentPage(wizard);
    EXPECT_NE(TextOf(::GetDlgItem(page, IDC_VWIZ_STANDARD)).find(L"Standard (10 min. per voltage, estimated duration: "),
              std::wstring::npos);
    EXPECT_EQ(::SendMessageW(::GetDlgItem(page, IDC_VWIZ_STANDARD), BM_GETCHECK, 0, 0), BST_CHECKED);
    const bool photograph = std::string(GetParam().profile) == "core2duo-mobile";
    if (photograph)
        Photograph(wizard, "voltage-wizard-intro");
    ASSERT_TRUE(Send(::GetDlgItem(page, IDC_VWIZ_ULTRA_SAFE), BM_CLICK, 0, 0));
    Press(wizard, PSBTN_NEXT);
    FinishRun(wizard, photograph);
    ExpectEveryCoreAskedForItsThreshold();
    ExpectListShowsThresholds(factory, listBefore);
    ExpectTheWindowsAnswered();
    ExpectThresholdsApplied();
}

INSTANTIATE_TEST_SUITE_P(Profiles, VoltageWizard,
                         ::testing::Values(Scenario{"core2duo-mobile", {0, 2, 1, -1, 3, 1, 2}},
                                           Scenario{"penryn-slfm", {0, 1, 2, 1, 3, 0, 2, 1}}),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name = info.param.profile;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

namespace {

// The run of a machine that crashes in the middle: every core held at one FID byte, at a VID within a range.
bool EveryCoreRuns(CVirtualLaptopControl& laptop, uint32_t fid, uint32_t lowestVid, uint32_t highestVid)
{
    VirtualLaptopState state{};
    if (!laptop.ReadState(&state) || state.coreCount == 0)
        return false;
    for (uint32_t c = 0; c < state.coreCount; ++c)
        if (state.cores[c].fid != fid || state.cores[c].vid < lowestVid || state.cores[c].vid > highestVid)
            return false;
    return true;
}

using ResumedRun = VoltageWizard;

}  // namespace

TEST_P(ResumedRun, ACrashInTheMiddleIsResumedAtTheNextStartWithTheSameResults)
{
    ProgramOptions options;
    options.profile = std::wstring(GetParam().profile, GetParam().profile + strlen(GetParam().profile));
    const std::vector<ConfigPStateEntry> factory = FactoryTable(options);
    ASSERT_FALSE(factory.empty());
    ChooseThresholds(factory, GetParam().stepsBelow);
    // The crash comes in the fifth state's search, at the test one step below its threshold (the test that
    // would fail): the machine then runs four steps below the threshold it is given at that moment.
    std::vector<uint32_t> order;
    for (const ConfigPStateEntry& s : factory)
        if (s.available)
            order.push_back(static_cast<uint32_t>(s.fid));
    ASSERT_GE(order.size(), 5u);
    const uint32_t crashFid = order[4];
    const uint32_t threshold = thresholds[crashFid];
    uint32_t factoryVid = 0;
    for (const ConfigPStateEntry& s : factory)
        if (static_cast<uint32_t>(s.fid) == crashFid)
            factoryVid = static_cast<uint32_t>(s.vid);
    ASSERT_LT(threshold, factoryVid) << "the search tests the state below its factory VID before the crash";

    ASSERT_TRUE(StartProgram(options));
    HWND link = FindDescendant(window, IDC_RUN_VOLTAGE_WIZARD);
    ASSERT_NE(link, nullptr);
    ::PostMessageW(link, BM_CLICK, 0, 0);
    HWND wizard = FindWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(PollUntil([&] { return PageHas(wizard, IDC_VWIZ_BRIEF); }, kStartTimeoutMs));
    ASSERT_TRUE(Send(::GetDlgItem(CurrentPage(wizard), IDC_VWIZ_ULTRA_SAFE), BM_CLICK, 0, 0));
    Press(wizard, PSBTN_NEXT);

    // Once the state's search tests below its factory VID (and not yet below the threshold), the machine is
    // made to crash one VID step below a threshold rather than four: the search's first test below the
    // threshold crashes it at its first squaring.
    ASSERT_TRUE(PollUntil([&] { return EveryCoreRuns(*laptop, crashFid, threshold, factoryVid - 1); }, kRunBoundMs))
        << "the run reaches the state's search";
    ASSERT_TRUE(laptop->SetCrashVidDistance(1));
    DWORD code = 0;
    ASSERT_TRUE(run.WaitForExit(&code, kRunBoundMs)) << "the machine crashes";
    EXPECT_EQ(code, kMachineCrashExitCode);
    ExpectTheWindowsAnswered();
    ASSERT_FALSE(ReadProductValue(L"VoltageTestingData").empty()) << "the crashed test's resume record";

    // The next start asks, and the answer resumes the run at once, before the main window is shown.
    current = &resumedRun;
    ASSERT_TRUE(resumedRun.Start(options));
    watchdog = std::make_unique<AnswerWatchdog>(resumedRun.Id());
    MessageBoxSeen question;
    ASSERT_TRUE(WaitForMessageBox(resumedRun.Id(), resumedRun.child.Handle(), L"Application crash detected",
                                  kStartTimeoutMs, &question));
    EXPECT_EQ(ControlText(question.window, IDC_TASK_QUESTION), L"Do you want to resume the voltage test?");
    ASSERT_TRUE(SteerLaptop(resumedRun.Id()));
    ASSERT_TRUE(ClickButton(question.window, IDC_TASK_FIRST_COMMAND));
    HWND resumed = FindWizard();
    ASSERT_NE(resumed, nullptr) << "the wizard opens by itself";
    EXPECT_TRUE(PageHas(resumed, IDC_VRUN_VIEW_LOG)) << "straight on the run page: no intro page";
    window = resumedRun.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window)) << "the Overview page's initialisation waits for the wizard";
    FinishRun(resumed, false);
    ASSERT_TRUE(WaitForVisibility(window, true)) << "the main window comes after the wizard";
    ExpectTheWindowsAnswered();
    ExpectThresholdsApplied();
}

INSTANTIATE_TEST_SUITE_P(Crash, ResumedRun, ::testing::Values(Scenario{"core2duo-mobile", {0, 2, 1, -1, 3, 1, 2}}),
                         [](const ::testing::TestParamInfo<Scenario>&) { return std::string("core2duomobile"); });
