// The voltage optimization wizard in this process, over an engine on the virtual laptop: a run whose
// entries are all done ends at once, the log window opened twice is one window, a finish page without a
// stable voltage offers only Cancel; Finish applies exactly the voltages shown (also from the unlocked
// table) and Cancel nothing; the temperature limit stops the run and closes the wizard; a log that goes
// nowhere is said on the run page.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/voltage/VoltageWizard.h"
#include "engine/core/CpuEngine.h"
#include "engine/session/VoltageLogTexts.h"
#include "engine/session/VoltageTestSession.h"
#include "platform/stress/StressWords.h"
#include "resources/resource.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileLink.h"
#include "tests/common/TempFolder.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/voltage/VoltageDialogRig.h"

namespace {

constexpr const wchar_t* kWizardCaption = L"Power Optimization Wizard";
constexpr int kBackButton = 0x3023;
constexpr int kNextButton = 0x3024;
constexpr int kFinishButton = 0x3025;

HWND CurrentPage(HWND wizard) { return reinterpret_cast<HWND>(::SendMessageW(wizard, PSM_GETCURRENTPAGEHWND, 0, 0)); }
bool OnPage(HWND wizard, int control) { return ::GetDlgItem(CurrentPage(wizard), control) != nullptr; }
bool Enabled(HWND wizard, int button)
{
    HWND b = ::GetDlgItem(wizard, button);
    return b != nullptr && ::IsWindowVisible(b) && ::IsWindowEnabled(b);
}
void Press(HWND wizard, int button) { ::PostMessageW(wizard, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }
// Presses Next until the page with that control is shown: the run page refuses Next until its run has
// ended, and for a moment after it became active the previous page's Next still shows.
bool PressNextUntil(HWND wizard, int control)
{
    return PollUntil([&] {
        if (OnPage(wizard, control))
            return true;
        if (Enabled(wizard, kNextButton))
            Press(wizard, PSBTN_NEXT);
        return false;
    }, kDialogBoundMs, 100);
}

std::wstring Cell(HWND list, int row, int column)
{
    wchar_t text[64] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 64;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

std::wstring LoadedString(UINT id)
{
    wchar_t text[512] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), id, text, 512);
    return text;
}

class VoltageWizardPages : public ::testing::Test {
protected:
    VoltageDialogRig rig{"core2duo-mobile", 600};
    CVoltageTestSession& session() { return *rig.app.m_pVoltageTestSession; }

    // Every entry done; the given ones with a stable VID index (in the unlocked table when asked).
    void EntriesDone(const std::vector<std::pair<int, bool>>& stable)
    {
        for (VoltageTestEntry& e : session().m_entries) {
            e.done = true;
            e.stableVidIndex = -1;
        }
        for (size_t i = 0; i < stable.size() && i < session().m_entries.size(); ++i) {
            session().m_entries[i].stableVidIndex = stable[i].first;
            session().m_entries[i].unlockedVids = stable[i].second;
        }
    }

    std::vector<int> TableVids()
    {
        std::vector<int> vids;
        for (const PStateRecord& p : rig.engine->PStates())
            vids.push_back(p.vid);
        return vids;
    }

    // Runs the wizard from the intro page to the finish page; then the script.
    void RunToFinishPage(const std::function<void(HWND wizard)>& onFinishPage)
    {
        wintest::ModalScript driver(
            [&] {
                HWND wizard = wintest::WaitForDialog(kWizardCaption);
                ASSERT_NE(wizard, nullptr) << "no wizard; this process's windows:\n" << wintest::TopLevelWindows();
                ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VWIZ_BRIEF); },
                    kDialogBoundMs)) << "the intro page";
                Press(wizard, PSBTN_NEXT);
                ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VRUN_VIEW_LOG); }, kDialogBoundMs));
                ASSERT_TRUE(PressNextUntil(wizard, IDC_VFIN_TOP_LINE))
                    << "a run with every entry done ends at once and Next leads to the finish page";
                onFinishPage(wizard);
            });
        EXPECT_EQ(0, RunVoltageOptimizationWizard(nullptr, rig.app.Services()));
        driver.Join();
    }
};

}  // namespace

TEST_F(VoltageWizardPages, NoStableVoltageOffersOnlyCancelAndTheLogWindowIsOneWindow)
{
    EntriesDone({});
    const std::vector<int> before = TableVids();
    wintest::ModalScript driver(
        [&] {
            HWND wizard = wintest::WaitForDialog(kWizardCaption);
            ASSERT_NE(wizard, nullptr) << "no wizard; this process's windows:\n" << wintest::TopLevelWindows();
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VWIZ_BRIEF); }, kDialogBoundMs));
            Press(wizard, PSBTN_NEXT);
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VRUN_VIEW_LOG) && Enabled(wizard, kNextButton); },
                kDialogBoundMs));
            HWND page = CurrentPage(wizard);
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page, IDC_VRUN_LOG_NOWHERE))) << "the log has its file";
            for (int i = 0; i < 2; ++i)
                ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_VRUN_VIEW_LOG, BN_CLICKED), 0);
            int logWindows = 0;
            ::EnumThreadWindows(::GetWindowThreadProcessId(wizard, nullptr),
                                [](HWND w, LPARAM count) -> BOOL {
                                    wchar_t caption[32] = {};
                                    ::GetWindowTextW(w, caption, 32);
                                    if (std::wstring(caption) == L"Log Window" && ::IsWindowVisible(w))
                                        ++*reinterpret_cast<int*>(count);
                                    return TRUE;
                                },
                                reinterpret_cast<LPARAM>(&logWindows));
            EXPECT_EQ(1, logWindows) << "opened twice: the same window";
            HWND log = ::FindWindowW(nullptr, L"Log Window");
            ASSERT_NE(log, nullptr);
            for (WPARAM size : {ICON_BIG, ICON_SMALL})
                EXPECT_NE(::SendMessageW(log, WM_GETICON, size, 0), 0) << "the program's icon, not the default";
            EXPECT_NE(wintest::ControlText(log, 100).find(L"Voltage Test Session Started"), std::wstring::npos)
                << "the session's log";
            ASSERT_TRUE(PressNextUntil(wizard, IDC_VFIN_TOP_LINE));
            EXPECT_FALSE(::IsWindow(log)) << "the log window goes with the run page's run";
            page = CurrentPage(wizard);
            // The page's buttons are posted when it becomes active: Cancel is to stand alone, with no Back,
            // Next or (disabled) Finish beside it.
            const auto shown = [&](int button) { return ::IsWindowVisible(::GetDlgItem(wizard, button)) != FALSE; };
            ASSERT_TRUE(PollUntil([&] { return !shown(kBackButton) && !shown(kNextButton) && !shown(kFinishButton); },
                kDialogBoundMs))
                << "nothing to apply: only Cancel";
            EXPECT_TRUE(Enabled(wizard, IDCANCEL));
            EXPECT_EQ(LoadedString(IDS_OPTIMIZATION_FOUND_NOTHING), wintest::ControlText(page, IDC_VFIN_TOP_LINE));
            HWND list = ::GetDlgItem(page, IDC_VFIN_RESULTS);
            ASSERT_EQ(static_cast<LRESULT>(session().m_entries.size()), ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            for (size_t i = 0; i < session().m_entries.size(); ++i)
                EXPECT_EQ(L"N/A", Cell(list, static_cast<int>(i), 3)) << i;
            Press(wizard, PSBTN_CANCEL);
            EXPECT_TRUE(wintest::WaitForGone(wizard));
        });
    EXPECT_EQ(0, RunVoltageOptimizationWizard(nullptr, rig.app.Services()));
    driver.Join();
    EXPECT_EQ(before, TableVids());
    EXPECT_FALSE(session().IsWorkerRunning());
}

TEST_F(VoltageWizardPages, FinishAppliesTheVoltagesShownAndCancelNothing)
{
    const std::vector<VidChoice*>& vids = rig.engine->VidTable();
    const std::vector<VidChoice*>& unlocked = rig.engine->UnlockedVidTable();
    ASSERT_GE(vids.size(), 3u);
    ASSERT_GE(session().m_entries.size(), 3u);
    // The first entry found index 1 of the VID table; the second, restored from a record with unlocked
    // VIDs, index 5 of the unlocked table; the rest nothing.
    EntriesDone({{1, false}, {5, true}});
    const int s0 = session().m_entries[0].stateIndex, s1 = session().m_entries[1].stateIndex;
    const std::vector<int> before = TableVids();

    RunToFinishPage([&](HWND wizard) {
        EXPECT_TRUE(PollUntil([&] { return Enabled(wizard, kFinishButton); }, kDialogBoundMs));
        HWND list = ::GetDlgItem(CurrentPage(wizard), IDC_VFIN_RESULTS);
        wchar_t shown[16];
        std::swprintf(shown, 16, L"%1.3fV", static_cast<double>(unlocked[5]->volts));
        EXPECT_EQ(shown, Cell(list, 1, 3)) << "the unlocked table's voltage, as applied";
        Press(wizard, PSBTN_CANCEL);
    });
    EXPECT_EQ(before, TableVids()) << "Cancel applies nothing";

    RunToFinishPage([&](HWND wizard) { Press(wizard, PSBTN_FINISH); });
    std::vector<int> expected = before;
    expected[static_cast<size_t>(s0)] = vids[1]->vid;
    expected[static_cast<size_t>(s1)] = unlocked[5]->vid;
    EXPECT_EQ(expected, TableVids()) << "each stable voltage as shown; the others unchanged";
}

// The top line says how many states keep their voltage (not testable, or no voltage passed) when some do,
// and the plain success text only when every state found a stable voltage.
TEST_F(VoltageWizardPages, TheTopLineNamesTheStatesThatKeepTheirVoltage)
{
    const int n = static_cast<int>(session().m_entries.size());
    ASSERT_GE(n, 3);
    std::vector<std::pair<int, bool>> all(static_cast<size_t>(n), {1, false});
    wchar_t someKept[512];
    std::swprintf(someKept, 512, LoadedString(IDS_OPTIMIZATION_SOME_KEPT).c_str(), n - 2, n);
    const struct {
        std::vector<std::pair<int, bool>> stable;
        std::wstring topLine;
    } cases[] = {
        {all, LoadedString(IDS_OPTIMIZATION_SUCCEEDED)},
        {{{1, false}, {2, false}}, someKept},
    };
    for (const auto& c : cases) {
        EntriesDone(c.stable);
        RunToFinishPage([&](HWND wizard) {
            EXPECT_TRUE(PollUntil([&] { return Enabled(wizard, kFinishButton); }, kDialogBoundMs));
            EXPECT_EQ(c.topLine, wintest::ControlText(CurrentPage(wizard), IDC_VFIN_TOP_LINE));
            Press(wizard, PSBTN_CANCEL);
        });
    }
    EXPECT_NE(std::wstring(someKept).find(std::to_wstring(n - 2) + L" of the " + std::to_wstring(n)),
              std::wstring::npos);
}

TEST_F(VoltageWizardPages, TheTemperatureLimitStopsTheRunAndClosesTheWizard)
{
    rig.engine->SetStressTempLimit(1);  // every core is above it
    session().m_cooldownSeconds = 36000;
    wintest::ModalScript driver(
        [&] {
            HWND wizard = wintest::WaitForDialog(kWizardCaption);
            ASSERT_NE(wizard, nullptr) << "no wizard; this process's windows:\n" << wintest::TopLevelWindows();
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VWIZ_BRIEF); }, kDialogBoundMs));
            Press(wizard, PSBTN_NEXT);
            HWND box = wintest::WaitForDialog(L"CPU Overheat Protection", kDialogBoundMs);
            ASSERT_NE(box, nullptr) << "the overheat message; this process's windows:\n" << wintest::TopLevelWindows();
            EXPECT_FALSE(session().IsWorkerRunning()) << "the run was stopped before the message";
            EXPECT_EQ(0, g_stressWorkersActive.load());
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(wintest::WaitForGone(wizard)) << "the wizard closes after the message";
        });
    EXPECT_EQ(0, RunVoltageOptimizationWizard(nullptr, rig.app.Services()));
    driver.Join();
    EXPECT_FALSE(session().IsWorkerRunning());
    EXPECT_EQ(0, rig.engine->IsGovernorOn()) << "management was off before the run";
}

TEST_F(VoltageWizardPages, NextBeforeTheRunHasEndedIsRefused)
{
    session().m_cooldownSeconds = 36000;  // the run waits in its first cool-down
    wintest::ModalScript driver(
        [&] {
            HWND wizard = wintest::WaitForDialog(kWizardCaption);
            ASSERT_NE(wizard, nullptr) << "no wizard; this process's windows:\n" << wintest::TopLevelWindows();
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VWIZ_BRIEF); }, kDialogBoundMs));
            Press(wizard, PSBTN_NEXT);
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VRUN_VIEW_LOG) && session().IsWorkerRunning(); },
                kDialogBoundMs));
            ::SendMessageW(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            EXPECT_TRUE(OnPage(wizard, IDC_VRUN_VIEW_LOG)) << "the run page stays";
            EXPECT_TRUE(session().IsWorkerRunning()) << "and its run goes on";
            Press(wizard, PSBTN_CANCEL);
            EXPECT_TRUE(wintest::WaitForGone(wizard));
        });
    RunVoltageOptimizationWizard(nullptr, rig.app.Services());
    driver.Join();
    EXPECT_FALSE(session().IsWorkerRunning()) << "Cancel ends the run";
}

// A log that cannot be written where it belongs (here a link at its name to another file) goes nowhere:
// the run page says so, the run goes on, and the file behind the link is as it was.
TEST_F(VoltageWizardPages, ALogThatGoesNowhereIsSaidOnTheRunPageAndTheRunGoesOn)
{
    session().m_cooldownSeconds = 36000;  // the run waits in its first cool-down
    TempFolder folder;
    const std::wstring victim = folder.File(L"protected.txt");
    const std::string protectedText = "a file only administrators may change";
    HANDLE file = ::CreateFileW(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, protectedText.data(), static_cast<DWORD>(protectedText.size()), &written, nullptr);
    ::CloseHandle(file);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring logPath = std::wstring(temp) + kVoltageLogFileName;  // the rig's documents folder
    ::DeleteFileW(logPath.c_str());
    ASSERT_TRUE(MakeHardLink(logPath, victim));

    wintest::ModalScript driver(
        [&] {
            HWND wizard = wintest::WaitForDialog(kWizardCaption);
            ASSERT_NE(wizard, nullptr) << "no wizard; this process's windows:\n" << wintest::TopLevelWindows();
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VWIZ_BRIEF); }, kDialogBoundMs));
            Press(wizard, PSBTN_NEXT);
            ASSERT_TRUE(PollUntil([&] { return OnPage(wizard, IDC_VRUN_VIEW_LOG) && session().IsWorkerRunning(); },
                kDialogBoundMs)) << "the run starts";
            HWND page = CurrentPage(wizard);
            HWND note = ::GetDlgItem(page, IDC_VRUN_LOG_NOWHERE);
            EXPECT_TRUE(note != nullptr && ::IsWindowVisible(note)) << "the page says the log goes nowhere";
            EXPECT_EQ(L"Testing log not saved to a file", wintest::ControlText(page, IDC_VRUN_LOG_NOWHERE));
            const RECT area = e2e::ScreenRect(wizard);
            EXPECT_FALSE(e2e::SaveScreenshot("voltage-wizard-run-log-nowhere", wizard, &area).empty());
            EXPECT_TRUE(session().IsWorkerRunning()) << "and its run goes on";
            Press(wizard, PSBTN_CANCEL);
            EXPECT_TRUE(wintest::WaitForGone(wizard));
        });
    RunVoltageOptimizationWizard(nullptr, rig.app.Services());
    driver.Join();
    EXPECT_NE(std::wstring::npos, session().CopyLogText().find(L"Voltage Test Session Started")) << "lines kept";
    EXPECT_EQ(protectedText, ReadFileText(victim));
    ::DeleteFileW(logPath.c_str());
}
