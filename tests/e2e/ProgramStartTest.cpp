// Tarnwick.exe from outside, on the virtual laptop: a start and the orderly end as the session tokens
// record them, a start before Windows Vista, the hand-over of a second copy, start-minimized, the end of the
// log-on, a crash found at the next start, the driver that never opens, and every processor the program
// refuses; and the log-on start, which takes no virtual laptop from the environment and loads nothing from
// an unprotected place or through a link. (The very first start, with its agreements, is FirstRunTest's.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"
#include "app/StartupRules.h"
#include "engine/config/ConfigBlob.h"
#include "engine/cpu/EngineTexts.h"
#include "resources/resource.h"
#include "tests/common/AcceptedAgreements.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/PollUntil.h"
#include "tests/common/TempFolder.h"
#include "tests/common/UnixShell.h"
#include "tests/e2e/CleanExit.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

constexpr size_t kTokenSize = 32;
constexpr uint8_t kXpDelaySeconds = 3;
constexpr DWORD kCleanExit = 0;
constexpr DWORD kFatalExit = static_cast<DWORD>(-1);
// The driver is tried 50 times, 300 ms apart, so its message comes after about 15 s: that time, and the
// bound of a wait beyond it.
constexpr DWORD kDriverFailureTimeoutMs = kDriverOpenTries * kDriverRetryPauseMs + kPollBoundMs;
// Without ACPI states the engine reads seven times, 5 s apart (30 s), and the bound of a wait beyond that.
constexpr DWORD kFatalTimeoutMs = 30000 + kPollBoundMs;

// Waits (bounded) until the program's virtual laptop has published its control block.
bool WaitForLaptopBlock(ProgramRun& run)
{
    const std::wstring name = L"Local\\TarnwickVirtualLaptop-" + std::to_wstring(run.Id());
    bool published = false;
    PollUntil(
        [&] {
            if (HANDLE block = ::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str())) {
                ::CloseHandle(block);
                published = true;
            }
            return published || !run.Running();
        },
        kStartTimeoutMs, 20);
    return published;
}

// The machine's Run value of the program (the autostart entry before Windows Vista).
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"ZANTO_Tarnwick";

bool WriteRunValue(const std::wstring& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const bool written = ::RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                          static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

std::wstring RunValue()
{
    wchar_t data[512] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return std::wstring();
    return data;
}

void DeleteRunValue()
{
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, kRunValue);
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Every scenario starts from a machine on which the program ran once, ended in order and had both
// agreements accepted (ProgramRun::Start stores them), and leaves nothing running.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override { DeleteProductKey(); }
    void TearDown() override
    {
        first.Kill();
        second.Kill();
        DeleteProductKey();
    }

    // Starts the program and waits for its main window to be shown.
    HWND StartShown(ProgramRun& run, const ProgramOptions& options = ProgramOptions())
    {
        if (!run.Start(options)) {
            ADD_FAILURE() << "Tarnwick.exe did not start from " << Narrow(ProgramPath());
            return nullptr;
        }
        HWND window = run.WaitForMainWindow();
        if (window == nullptr) {
            ADD_FAILURE() << "no main window";
            return nullptr;
        }
        EXPECT_TRUE(WaitForVisibility(window, true)) << "the main window is shown";
        return window;
    }

    ProgramRun first;
    ProgramRun second;
};

}  // namespace

TEST_F(ProgramStart, AStartWritesANewOpenTokenAndACleanExitRecordsItAsTheCloseToken)
{
    HWND window = StartShown(first);
    ASSERT_NE(window, nullptr);
    const std::vector<uint8_t> open = ReadProductValue(L"SessionOpenToken");
    EXPECT_EQ(open.size(), kTokenSize);
    EXPECT_NE(ReadProductValue(L"SessionCloseToken"), open) << "no clean end recorded while running";
    EXPECT_EQ(ReadProductValue(L"CPUID"), (std::vector<uint8_t>{0xFD, 0x06, 0, 0})) << "the processor's signature";

    // What the user sees: the main window with its logo band above a white area.
    Settle(window);
    const RECT client = ClientScreenRect(window);
    const POINT logo{client.left + 4, client.top + 4};
    const POINT page{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 40; };
    const ScreenArea shown = ReadScreenUntil(client, [&](const ScreenArea& s) {
        return blue(s.At(logo.x, logo.y)) && s.At(page.x, page.y) == RGB(255, 255, 255);
    });
    EXPECT_TRUE(blue(shown.At(logo.x, logo.y))) << "the logo band is blue: " << std::hex << shown.At(logo.x, logo.y);
    EXPECT_EQ(shown.At(page.x, page.y), RGB(255, 255, 255)) << "the sheet's area is white";
    const std::string shot = SaveScreenshot("main-window", window);
    EXPECT_FALSE(shot.empty()) << "screenshot saved";
    std::printf("screenshot: %s\n", shot.c_str());

    // Enter and Esc do not end the program; Esc hides it like the close box.
    ::PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitForVisibility(window, false)) << "Esc hides the window";
    EXPECT_TRUE(first.Running()) << "Enter and Esc did not end the program";
    EXPECT_NE(ReadProductValue(L"SessionCloseToken"), open);

    ExitCleanly(first, window);
    EXPECT_EQ(ReadProductValue(L"SessionCloseToken"), open) << "the orderly end records the same bytes";
    EXPECT_GT(ReadProductValue(L"ConfigurationData").size(), kIgnoredBlobSize) << "the configuration was saved";
}

TEST_F(ProgramStart, BeforeVistaTheStartWaitsItsStoredDelayAndLeavesTheRunValueAsItWas)
{
    // Wine reports Windows XP to Tarnwick.exe for this test only.
    ProgramWindowsVersion xp(L"winxp64");
    ASSERT_TRUE(xp.Applied());
    ASSERT_TRUE(StoreAcceptedAgreements(kMobileCore2DuoSignature));
    ASSERT_TRUE(WriteProductValue(L"CustomStartupDelay", {kXpDelaySeconds, 0, 0, 0}));
    const std::wstring otherInstallation = L"D:\\Other Installation\\Tarnwick.exe";
    ASSERT_TRUE(WriteRunValue(otherInstallation));

    const ULONGLONG started = ::GetTickCount64();
    HWND window = StartShown(first);
    ASSERT_NE(window, nullptr);
    EXPECT_GE(::GetTickCount64() - started, kXpDelaySeconds * 1000ull) << "the start-up delay before Vista";
    ExitCleanly(first, window);
    EXPECT_EQ(RunValue(), otherInstallation) << "a start only reads the autostart entry";
    DeleteRunValue();
}

TEST_F(ProgramStart, WithACompositedDesktopTheStatusBandIsGlassAndItsTextGlows)
{
    ProgramOptions options;
    options.glass = true;
    HWND window = StartShown(first, options);
    ASSERT_NE(window, nullptr);
    HWND status = ::GetDlgItem(window, IDC_STATUS_TEXT);
    ASSERT_NE(status, nullptr);
    // A help text in the status band, as the profile editors show theirs.
    ASSERT_TRUE(Send(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Changes take effect at once.")));
    ::ShowWindowAsync(status, SW_SHOW);
    ::RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    Settle(window);

    const RECT client = ClientScreenRect(window);
    const POINT band{client.left + 4, client.bottom - 4};
    const POINT page{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    // The text is drawn as composited text with a light glow around dark letters; the band's text shows
    // once the program has painted it, which comes after it answered what was sent.
    const RECT text = ScreenRect(status);
    const RECT textStart{text.left, text.top, text.left + 200, text.bottom};
    constexpr int kGlowingPixels = 50;
    auto glow = [&](const ScreenArea& s) {
        return s.Count([](COLORREF c) { return GetRValue(c) > 100; }, 2);
    };
    const ScreenArea shownText =
        ReadScreenUntil(textStart, [&](const ScreenArea& s) { return glow(s) > kGlowingPixels; });
    EXPECT_GT(glow(shownText), kGlowingPixels);
    // Black is also what the display shows where nothing was painted yet: the band's point is read once the
    // main window, which the screen shows there, has painted.
    ASSERT_EQ(WindowShownAt(band), window) << "the band's point is the main window's own";
    const ScreenArea shown = ReadScreenUntil(client, [&](const ScreenArea& s) {
        return PaintedAt(window, band) && s.At(band.x, band.y) == RGB(0, 0, 0) &&
               s.At(page.x, page.y) == RGB(255, 255, 255);
    });
    EXPECT_TRUE(PaintedAt(window, band)) << "the main window has painted";
    EXPECT_EQ(shown.At(band.x, band.y), RGB(0, 0, 0)) << "the band is black, where the glass shows through";
    EXPECT_EQ(shown.At(page.x, page.y), RGB(255, 255, 255)) << "the sheet's area stays white";
    const std::string shot = SaveScreenshot("main-window-glass", window);
    EXPECT_FALSE(shot.empty()) << "screenshot saved";
    std::printf("screenshot: %s\n", shot.c_str());
    ExitCleanly(first, window);
}

TEST_F(ProgramStart, ASecondStartShowsTheFirstOneAndEnds)
{
    HWND window = StartShown(first);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Command(window, ID_TRAY_HIDE));
    ASSERT_TRUE(WaitForVisibility(window, false));
    const std::vector<uint8_t> open = ReadProductValue(L"SessionOpenToken");

    ASSERT_TRUE(second.Start());
    DWORD code = 0xDEAD;
    ASSERT_TRUE(second.WaitForExit(&code, kStartTimeoutMs)) << "the second copy ends by itself";
    EXPECT_EQ(code, kCleanExit);
    EXPECT_TRUE(WaitForVisibility(window, true)) << "the first copy shows its window again";
    EXPECT_EQ(ReadProductValue(L"SessionOpenToken"), open) << "the second copy left the configuration alone";
    EXPECT_TRUE(first.Running());
    ExitCleanly(first, window);
}

TEST_F(ProgramStart, AStoredStartMinimizedStartsTheWindowHidden)
{
    // A first run leaves a saved configuration; start-minimized is switched on in it.
    HWND window = StartShown(first);
    ASSERT_NE(window, nullptr);
    ExitCleanly(first, window);
    ConfigurationBlob blob;
    ASSERT_TRUE(ReadStoredConfiguration(kMobileCore2DuoPStates, &blob));
    EXPECT_EQ(blob.startMinimized, 0);
    blob.startMinimized = 1;
    ASSERT_TRUE(WriteStoredConfiguration(blob));

    ASSERT_TRUE(second.Start());
    HWND hidden = second.WaitForMainWindow();
    ASSERT_NE(hidden, nullptr);
    ::WaitForInputIdle(second.child.Handle(), kMessageTimeoutMs);
    Settle(hidden);
    EXPECT_FALSE(::IsWindowVisible(hidden)) << "created, never shown";
    // What shows a window started hidden (the icon's double-click, and nothing else) is the main window's
    // own test (tests/app/MainWindowTest.cpp).
    ExitCleanly(second, hidden);
}

TEST_F(ProgramStart, EndingTheLogOnEndsTheProgramCleanly)
{
    // When the session is closed (on the end, not on the question, before WM_ENDSESSION returns) is the
    // main window's own test (tests/app/MainWindowTest.cpp); here: the program then ends as it should.
    HWND window = StartShown(first);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Send(window, WM_ENDSESSION, TRUE, 0));
    DWORD code = 0xDEAD;
    ASSERT_TRUE(first.WaitForExit(&code));
    EXPECT_EQ(code, kCleanExit);
}

TEST_F(ProgramStart, ACrashIsFoundAtTheNextStartAndTheUserAsked)
{
    struct Case {
        const char* what;
        bool voltageTestRunning;  // the crashed run left a voltage test's resume record
        const wchar_t* instruction;
        const wchar_t* question;
        const wchar_t* firstButton;
        const wchar_t* secondButton;
    };
    const Case cases[] = {
        {"a crash", false, L"Important Warning", L"Do you want to revert CPU configuration to default?",
         L"&Yes\nReset the configuration to default", L"&No\nKeep the current configuration"},
        {"a crash during a voltage test", true, L"Failed Voltage Test", L"Do you want to resume the voltage test?",
         L"&Yes\nContinue the voltage test", L"&No\nDo not continue the test and delete saved test data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteProductKey();
        ProgramRun crashed;
        HWND window = StartShown(crashed);
        ASSERT_NE(window, nullptr);
        crashed.Kill();  // no orderly end
        if (c.voltageTestRunning) {
            // The record the voltage test writes before each step: the run's token, one entry per P-state.
            ASSERT_EQ(ReadProductValue(L"SessionOpenToken").size(), kTokenSize);
            ASSERT_TRUE(WriteCrashedRunRecord(kMobileCore2DuoPStates));
        }

        ProgramRun next;
        // The pointer is away before the question shows: no command link lights up, so none fades while
        // the picture is taken.
        ::SetCursorPos(0, 0);
        ASSERT_TRUE(next.Start());
        MessageBoxSeen question;
        ASSERT_TRUE(WaitForMessageBox(next.Id(), next.child.Handle(), L"Application crash detected", kStartTimeoutMs,
                                      &question));
        EXPECT_EQ(ControlText(question.window, IDC_TASK_INSTRUCTION), c.instruction);
        EXPECT_EQ(ControlText(question.window, IDC_TASK_QUESTION), c.question);
        EXPECT_EQ(ControlText(question.window, IDC_TASK_FIRST_COMMAND), c.firstButton);
        EXPECT_EQ(ControlText(question.window, IDC_TASK_SECOND_COMMAND), c.secondButton);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(question.window, IDC_TASK_DONT_SHOW)))
            << "the store's questions remember no answer";
        if (!c.voltageTestRunning) {
            ASSERT_TRUE(Settle(question.window));
            EXPECT_FALSE(SaveScreenshot("question-dialog", question.window).empty());
        }
        ASSERT_TRUE(ClickButton(question.window, IDC_TASK_SECOND_COMMAND));

        HWND again = next.WaitForMainWindow();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(WaitForVisibility(again, true)) << "the program goes on after the answer";
        EXPECT_TRUE(ReadProductValue(L"VoltageTestingData").empty()) << "a resume record is used once";
        ExitCleanly(next, again);
    }
}

TEST_F(ProgramStart, ADriverThatNeverOpensEndsStartUpWithDriverLoadError)
{
    ProgramOptions options;
    options.failDeviceOpens = 1000;  // more than 50 tries can use
    ASSERT_TRUE(first.Start(options));
    const std::vector<uint8_t> earlierOpen = ReadProductValue(L"SessionOpenToken");

    // While the first copy still tries the driver it has no window: a second copy finds none and just ends.
    // The first copy's virtual laptop publishes its control block after the single-instance check.
    ASSERT_TRUE(WaitForLaptopBlock(first)) << "the first copy got past its single-instance check";
    ASSERT_TRUE(second.Start());
    DWORD secondCode = 0xDEAD;
    ASSERT_TRUE(second.WaitForExit(&secondCode, kStartTimeoutMs));
    EXPECT_EQ(secondCode, kCleanExit);
    EXPECT_TRUE(first.Running()) << "the first copy is still trying";

    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(first.Id(), first.child.Handle(), L"Driver Load Error", kDriverFailureTimeoutMs, &box));
    EXPECT_EQ(box.text,
              L"Failed to load CPU control driver (kestramil.sys). Make sure that the application is installed "
              L"properly and that you have the rights to load/unload drivers");
    EXPECT_FALSE(SaveScreenshot("driver-load-error", box.window).empty());
    EXPECT_EQ(first.WaitForMainWindow(0), nullptr) << "no main window";
    ASSERT_TRUE(PressFirstButton(box.window));
    DWORD code = 0xDEAD;
    ASSERT_TRUE(first.WaitForExit(&code));
    EXPECT_EQ(code, kCleanExit) << "start-up ends normally";
    EXPECT_EQ(ReadProductValue(L"SessionOpenToken"), earlierOpen) << "the configuration session was never opened";
}

TEST_F(ProgramStart, EveryRefusedProcessorEndsWithItsFatalErrorAndMinusOne)
{
    struct Case {
        const wchar_t* profile;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"other-vendor", kTextUnsupportedCpu},
        {L"old-class", kTextUnsupportedCpu},
        {L"no-eist", kTextNoEnhancedSpeedStep},
        {L"eist-off-locked", kTextEnhancedSpeedStepDisabled},
        {L"no-acpi", kTextNoAcpiTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.profile));
        ProgramRun run;
        ProgramOptions options;
        options.profile = c.profile;
        ASSERT_TRUE(run.Start(options));
        const std::vector<uint8_t> earlierOpen = ReadProductValue(L"SessionOpenToken");
        MessageBoxSeen box;
        ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), kFatalCaption, kFatalTimeoutMs, &box));
        EXPECT_EQ(box.text, c.text);
        ASSERT_TRUE(PressFirstButton(box.window));
        DWORD code = 0;
        ASSERT_TRUE(run.WaitForExit(&code));
        EXPECT_EQ(code, kFatalExit);
        EXPECT_EQ(ReadProductValue(L"SessionOpenToken"), earlierOpen) << "the configuration session was never opened";
    }
}

TEST_F(ProgramStart, ALogOnStartTakesNoVirtualLaptopFromTheEnvironment)
{
    // The log-on entry starts the program elevated with the user's own environment: whatever it names, the
    // start runs on the real machine, so the shipped program meets its location check (which refuses the
    // prefix's user-owned folder) and no laptop's control block is ever published.
    struct Case {
        const char* what;
        const wchar_t* profile;
    };
    const Case cases[] = {
        {"a profile the laptop knows", L"core2duo-mobile"},
        {"a name that is no profile", L"no-such-laptop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        ProgramOptions options;
        options.profile = c.profile;
        options.arguments = L"/logon";
        ASSERT_TRUE(run.Start(options));
        MessageBoxSeen box;
        ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), kLogonLocationRefusedCaption, kStartTimeoutMs,
                                      &box));
        EXPECT_EQ(box.text, LogonLocationRefusedText(LocationVerdict::OthersMayChange));
        const std::wstring block = L"Local\\TarnwickVirtualLaptop-" + std::to_wstring(run.Id());
        HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, block.c_str());
        EXPECT_EQ(mapping, nullptr) << "no virtual laptop was set up";
        if (mapping != nullptr)
            ::CloseHandle(mapping);
        ASSERT_TRUE(PressFirstButton(box.window));
        DWORD code = 0xDEAD;
        ASSERT_TRUE(run.WaitForExit(&code));
        EXPECT_EQ(code, kCleanExit);
    }
}

TEST_F(ProgramStart, ALogOnStartFromAPlaceUsersMayChangeLoadsNothingAndSaysWhy)
{
    // The prefix cannot protect a folder: the test build is presented the location's security.
    const wchar_t protectedSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
    const wchar_t writableSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)";
    struct Case {
        const char* what;
        bool testBuild;
        const wchar_t* sddl;  // null: the file system
        bool starts;
    };
    const Case cases[] = {
        {"the program as it ships, in the prefix's user-owned folder", false, nullptr, false},
        {"a place users may change", true, writableSddl, false},
        {"a protected place", true, protectedSddl, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::SetEnvironmentVariableW(L"TARNWICK_TEST_LOCATION_SDDL", c.sddl);
        ProgramRun run;
        ProgramOptions options;
        options.testBuild = c.testBuild;
        options.arguments = L"/logon";
        ASSERT_TRUE(run.Start(options));
        const std::vector<uint8_t> earlierOpen = ReadProductValue(L"SessionOpenToken");
        if (c.starts) {
            HWND window = run.WaitForMainWindow();
            ASSERT_NE(window, nullptr);
            ExitCleanly(run, window);
            continue;
        }
        MessageBoxSeen box;
        ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), kLogonLocationRefusedCaption, kStartTimeoutMs,
                                      &box));
        EXPECT_EQ(box.text, LogonLocationRefusedText(LocationVerdict::OthersMayChange));
        if (!c.testBuild) {
            EXPECT_FALSE(SaveScreenshot("logon-refused", box.window).empty());
        }
        EXPECT_EQ(run.WaitForMainWindow(0), nullptr) << "no main window";
        ASSERT_TRUE(PressFirstButton(box.window));
        DWORD code = 0xDEAD;
        ASSERT_TRUE(run.WaitForExit(&code));
        EXPECT_EQ(code, kCleanExit);
        EXPECT_EQ(ReadProductValue(L"SessionOpenToken"), earlierOpen) << "nothing was started";
    }
    ::SetEnvironmentVariableW(L"TARNWICK_TEST_LOCATION_SDDL", nullptr);
}

TEST_F(ProgramStart, ALogOnStartThroughALinkedFolderLoadsNothingAndSaysWhy)
{
    // The test build is presented a protected location, so only the link on the way can refuse the start:
    // a folder link (Wine: a Unix one, as Windows has junctions) that whoever made it could re-point.
    TempFolder place(L"tarnwick-logon-link");
    ASSERT_TRUE(place.Made());
    const std::wstring real = place.File(L"real");
    const std::wstring linked = place.File(L"linked");
    ASSERT_TRUE(::CreateDirectoryW(real.c_str(), nullptr));
    const std::wstring testBuildFolder = TestBuildProgramPath().substr(0, TestBuildProgramPath().rfind(L'\\'));
    for (const wchar_t* file : {L"\\Tarnwick.exe", L"\\Kestramil.sys"}) {
        ASSERT_TRUE(::CopyFileW((testBuildFolder + file).c_str(), (real + file).c_str(), FALSE));
    }
    const std::string unixPlace = UnixPath(place.Path());
    ASSERT_FALSE(unixPlace.empty());
    ASSERT_TRUE(StartUnixShell("ln -s real '" + unixPlace + "/linked'"));
    const auto exists = [](const std::wstring& path) {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    ASSERT_TRUE(PollUntil([&] { return exists(linked + L"\\Tarnwick.exe"); }, kStartTimeoutMs));

    ::SetEnvironmentVariableW(L"TARNWICK_TEST_LOCATION_SDDL", L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)");
    ASSERT_TRUE(StoreAcceptedAgreements(kMobileCore2DuoSignature));
    const std::vector<uint8_t> earlierOpen = ReadProductValue(L"SessionOpenToken");
    ProgramRun run;
    ASSERT_TRUE(
        run.child.Start(linked + L"\\Tarnwick.exe", L"/logon", {{L"TARNWICK_VIRTUAL_LAPTOP", L"core2duo-mobile"}}));
    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(run.Id(), run.child.Handle(), kLogonLocationRefusedCaption, kStartTimeoutMs, &box));
    EXPECT_EQ(box.text, LogonLocationRefusedText(LocationVerdict::LinkOnTheWay));
    EXPECT_NE(box.text.find(L"is a link"), std::wstring::npos) << "the reason is in the words";
    EXPECT_FALSE(SaveScreenshot("logon-refused-link", box.window).empty());
    ASSERT_TRUE(PressFirstButton(box.window));
    DWORD code = 0xDEAD;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, kCleanExit);
    EXPECT_EQ(ReadProductValue(L"SessionOpenToken"), earlierOpen) << "nothing was started";
    ::SetEnvironmentVariableW(L"TARNWICK_TEST_LOCATION_SDDL", nullptr);

    // The link goes before the folder, so that removing it never follows the link.
    ASSERT_TRUE(StartUnixShell("rm -f '" + unixPlace + "/linked'"));
    ASSERT_TRUE(PollUntil([&] { return !exists(linked); }, kStartTimeoutMs));
}
