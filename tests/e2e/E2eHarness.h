// Driving the real program from outside, as a user, Windows and a second copy would: Tarnwick.exe is
// started as a child process on a virtual laptop profile, its windows are found by caption (and process)
// and its controls by id, it is driven with window messages, its message boxes are read and answered, and
// the registry, its exit code and screenshots of the display are read. Every wait is bounded; a child that
// is still running when its ProgramRun goes is ended.
#ifndef TARNWICK_TESTS_E2E_E2EHARNESS_H
#define TARNWICK_TESTS_E2E_E2EHARNESS_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/ChildProcess.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TopLevelWindow.h"

struct ConfigurationBlob;

namespace e2e {

// Generous bounds: a cold Wine start of the program can take seconds on a loaded machine.
// The mobile Core 2 Duo, the laptop the scenarios run on unless they say otherwise.
constexpr uint32_t kMobileCore2DuoSignature = 0x6FD;
constexpr size_t kMobileCore2DuoPStates = 7;

// The waits for a program to start (its first window) and to end only stop a hang.
constexpr DWORD kStartTimeoutMs = kPollBoundMs;
constexpr DWORD kExitTimeoutMs = kPollBoundMs;
// Waits for a window to be shown, a box to come or a control to answer: they only stop a hang. Beside four
// busy loops per core and a whole test run, a main window took over 15 s to be shown.
constexpr DWORD kMessageTimeoutMs = kPollBoundMs;

// Tarnwick.exe of this build tree.
std::wstring ProgramPath();
std::wstring TestBuildProgramPath();

struct ProgramOptions {
    std::wstring profile = L"core2duo-mobile";  // TARNWICK_VIRTUAL_LAPTOP
    unsigned failDeviceOpens = 0;                // TARNWICK_VIRTUAL_FAIL_OPENS (0: none)
    // TARNWICK_VIRTUAL_STABILITY: "strict" (below a threshold the first squaring goes wrong, so a search
    // finds the exact thresholds however busy the machine is) unless a test asks for the random model.
    bool strictStability = true;
    // Both first-run documents accepted before the start (StoreAcceptedAgreements with the profile's
    // processor); false: the start meets the agreement and the notice as a new user does.
    bool agreementsAccepted = true;
    // The test seams (tests/seams, the prefix's system dwmapi and uxtheme) loaded in place of Wine's, with
    // the desktop composed: Wine never composes it, so only this way the glass band shows.
    bool glass = false;
    // The test build of Tarnwick.exe, which takes the security of its location from
    // TARNWICK_TEST_LOCATION_SDDL when that is set (the shipped program reads the file system only).
    bool testBuild = false;
    std::wstring arguments;  // the program's command line after its path
};

class ProgramRun {
public:
    ProgramRun() = default;
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Start(const ProgramOptions& options = ProgramOptions());
    DWORD Id() const { return child.Id(); }
    bool Running() const { return child.Running(); }

    // The process's main window (dialog class, caption "Tarnwick"), visible or not; null when it did not
    // come in time or the process ended first.
    HWND WaitForMainWindow(DWORD timeoutMs = kStartTimeoutMs);
    // A dialog of the process with this caption (the agreement, the notice), visible or not; null when it
    // did not come in time or the process ended first.
    HWND WaitForDialog(const wchar_t* caption, DWORD timeoutMs = kStartTimeoutMs);
    bool WaitForExit(DWORD* exitCode, DWORD timeoutMs = kExitTimeoutMs) { return child.WaitForExit(timeoutMs, exitCode); }
    void Kill() { child.Kill(); }

    ChildProcess child;

private:
    bool m_seamOverride = false;
};

// The Windows version that Wine reports to Tarnwick.exe (the prefix's per-application setting, e.g.
// "winxp64" for the program's paths before Windows Vista) while the object lives; the earlier setting comes
// back when it goes.
class ProgramWindowsVersion {
public:
    explicit ProgramWindowsVersion(const wchar_t* version);
    ~ProgramWindowsVersion();
    ProgramWindowsVersion(const ProgramWindowsVersion&) = delete;
    ProgramWindowsVersion& operator=(const ProgramWindowsVersion&) = delete;
    bool Applied() const { return m_applied; }

private:
    bool m_applied = false;
    bool m_hadEarlier = false;
    std::wstring m_earlier;
};

// The process's top-level windows, shown or hidden, from the top of the z-order down.
std::vector<HWND> TopLevelWindows(DWORD processId);

// Sends a message with a bound; false when the window did not answer in time.
bool Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr);
// Until the window's thread has handled what was sent before and its message loop has gone idle once.
bool Settle(HWND window);
// Waits (bounded) until the window's visibility is as asked.
bool WaitForVisibility(HWND window, bool visible, DWORD timeoutMs = kMessageTimeoutMs);
// A command as a menu sends it (no control).
bool Command(HWND window, UINT id);
// The text of a dialog's control (WM_GETTEXT, bounded); empty when there is none.
std::wstring ControlText(HWND dialog, int id);
// The first window below root, at any depth, with this control id; null when there is none. The pages of
// the main window's sheet are grandchildren of it.
HWND FindDescendant(HWND root, int id);
// The window's text (WM_GETTEXT, bounded).
std::wstring TextOf(HWND window);
// The window's rectangle on the screen.
RECT ScreenRect(HWND window);
bool ClickButton(HWND dialog, int id);

// The product key under HKEY_LOCAL_MACHINE, its values, and its removal with everything below it.
std::wstring ProductKey();
bool ProductKeyExists();
void DeleteProductKey();
std::vector<uint8_t> ReadProductValue(const wchar_t* name);
bool WriteProductValue(const wchar_t* name, const std::vector<uint8_t>& bytes);
// The configuration the program stored, read as the program reads it on a processor with pStateCount
// P-states; false when there is none that reads back.
bool ReadStoredConfiguration(size_t pStateCount, ConfigurationBlob* blob);
// Replaces the stored configuration with this one; false when it could not be written.
bool WriteStoredConfiguration(const ConfigurationBlob& blob);
// The resume record of a voltage run that crashed at its first test, as the run writes it before each step:
// the open session's token and one entry per P-state, each from the first VID. False when there is no open
// session's token or the record could not be written.
bool WriteCrashedRunRecord(size_t pStateCount);

// The whole display as a PNG (xwd -root through ImageMagick), <name>.png in the folder TARNWICK_SCREENSHOTS
// names (a Unix path; the scripts set it to <build root>/screenshots), else in screenshots beside the test;
// the Unix path of the file, empty when it could not be made. With an area (screen coordinates), only that
// part of the display; without one, the program's desktop. The picture is of `window`: when its client
// area, as the picture shows it, is of one colour (nothing painted) or not in the picture, the test fails.
// A null window only for a picture of the display that shows why a test failed, which is not checked.
std::string SaveScreenshot(const std::string& name, HWND window, const RECT* area = nullptr);

}  // namespace e2e

#endif
