// The fixture of the scenarios that drive the main configuration window on the virtual laptop: a fresh
// product key before and after each test, the program started until its main window shows, its laptop's
// control block opened, and the small moves a user makes on the pages (clicks, drop-down choices, loads).
#ifndef TARNWICK_TESTS_E2E_MAINWINDOWTEST_H
#define TARNWICK_TESTS_E2E_MAINWINDOWTEST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/virtual/VirtualLaptopControl.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/E2eHarness.h"

namespace e2e {

// The mobile Core 2 Duo's lowest and highest ratios (FID bytes).
constexpr uint32_t kLowestFid = 6;
constexpr uint32_t kHighestFid = 12;
// The governor moves one P-state per 200 ms at most under "Balanced": all the way in a few seconds. The bound
// only stops a hang: a loaded machine gives the program's threads, and the stress test's, far less.
constexpr DWORD kGovernorBoundMs = kPollBoundMs;
// The main sheet's navigation tree.
constexpr int kNavigationTreeId = 101;

// A string of the program's own resources (linked into the test), as the program shows it.
std::wstring ProgramString(UINT id);

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program, waits for its main window (shown, unless `shown` is false: it starts minimized)
    // and opens its virtual laptop, whose cores it sets idle. A failure is reported; false then.
    bool Start(bool shown = true);
    // Ends the program through its menu's "Exit" and expects the exit code 0.
    void ExitCleanly();

    HWND Control(int id) { return FindDescendant(window, id); }
    std::wstring Text(int id) { return TextOf(Control(id)); }
    // Clicks a button or link as the mouse would (its parent gets BN_CLICKED) and waits until handled.
    void Click(int id);
    // Chooses an entry of a drop-down list as the user would: the selection, then its notification.
    void Choose(int comboId, int index);
    int Selection(int comboId);

    // Until a window of the program (the main window unless given) and every window below it have painted
    // what they were asked to (bounded); for screenshots: painting waits until the program's queue is
    // empty, so a settled window may not have.
    bool WaitUntilPainted(HWND root = nullptr);

    // A window of the program shown over the main window (a question, a message box), photographed alone and
    // cropped to it: the display shows a window laid over another of the program's windows black where they
    // overlap, so the main window steps aside, partly off the screen, meanwhile. The file's path, empty when
    // none was made.
    std::string PhotographAlone(HWND shown, const std::string& name);

    void SetAllLoads(int percent);
    bool EveryCoreRuns(uint32_t fid);

    // What Start starts: the mobile Core 2 Duo unless a test says otherwise.
    ProgramOptions options;
    ProgramRun run;
    HWND window = nullptr;
    std::unique_ptr<CVirtualLaptopControl> laptop;
};

}  // namespace e2e

#endif
