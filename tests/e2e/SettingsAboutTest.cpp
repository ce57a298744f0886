// The quieter pages on the virtual laptop, from outside: every Settings control kept across a restart
// (the spin arrows step like typing, a lower TJmax pulls the stress limit down), autostart at log-on
// through the Run value under the XP setting, refused from an unprotected location and failing cleanly
// through the task path; About from the system menu saving the debug log; the power optimization
// wizard's four pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"
#include "app/autorun/AutorunRules.h"
#include "resources/resource.h"
#include "tests/common/AcceptedAgreements.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileLink.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/MainWindowTest.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

constexpr wchar_t kProtectedSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
constexpr wchar_t kWritableSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)";
constexpr wchar_t kSddlVariable[] = L"TARNWICK_TEST_LOCATION_SDDL";
constexpr DWORD kDialogTimeoutMs = kPollBoundMs;  // only stops a hang
// A visible top-level window of the program with this caption, of any class; null when none shows.
HWND ShownWindow(const ProgramRun& run, const wchar_t* caption)
{
    return FindTopLevel(run.Id(), nullptr, caption, true);
}

// The same once it shows (bounded).
HWND WaitForCaption(const ProgramRun& run, const wchar_t* caption)
{
    return WaitForTopLevel(run.Id(), nullptr, caption, kDialogTimeoutMs);
}

// The Run value's text; empty when it is not there.
std::wstring RunValue()
{
    wchar_t text[1024] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKeyPath, kRunValueName, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"";
    return text;
}

void DeleteRunValue()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueW(key, kRunValueName);
        ::RegCloseKey(key);
    }
}

std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 2] = {};
    ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    return full;
}

// The texts of every window below a window of the program, one a line.
std::wstring TextsBelow(HWND window)
{
    std::vector<HWND> children;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM found) {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    std::wstring texts;
    for (HWND child : children)
        texts += TextOf(child) + L"\n";
    return texts;
}

int32_t ProductInt(const wchar_t* name)
{
    const std::vector<uint8_t> bytes = ReadProductValue(name);
    if (bytes.size() != 4)
        return -1;
    return static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24));
}

// A 4-byte value under the product key, made when missing (as the program writes its settings).
bool WriteProductDword(const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return false;
    const bool written = ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                          sizeof(value)) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

class QuietPages : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        DeleteRunValue();
        ::SetEnvironmentVariableW(kSddlVariable, kProtectedSddl);
        options.testBuild = true;  // the prefix cannot protect a folder: the location is presented
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        DeleteRunValue();
        ::SetEnvironmentVariableW(kSddlVariable, nullptr);
    }

    HWND Page(int anyControl) { return ::GetParent(Control(anyControl)); }
    // The About page's "Write debug log to file", with the path typed into the save dialog and Save pressed.
    bool SaveDebugLogAs(const std::wstring& path)
    {
        if (!::PostMessageW(Page(IDC_ABOUT_VERSION), WM_COMMAND, MAKEWPARAM(IDC_ABOUT_WRITE_LOG, BN_CLICKED),
                            reinterpret_cast<LPARAM>(Control(IDC_ABOUT_WRITE_LOG))))
            return false;
        HWND dialog = WaitForCaption(run, L"Save As");
        if (dialog == nullptr)
            return false;
        // The file name box (the combo box's edit on newer dialogs, the plain edit on older ones).
        HWND name = ::GetDlgItem(dialog, 0x47c);
        if (name == nullptr)
            name = ::GetDlgItem(dialog, 0x480);
        if (name == nullptr || !Send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str())))
            return false;
        return ::PostMessageW(dialog, WM_COMMAND, IDOK, 0) != FALSE;
    }
    // Opens the About page from the system menu.
    void OpenAbout()
    {
        ASSERT_TRUE(Send(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0));
        Settle(window);
        HWND version = Control(IDC_ABOUT_VERSION);
        ASSERT_NE(version, nullptr);
        EXPECT_TRUE(::IsWindowVisible(version)) << "the About page is shown";
    }
    // Selects the tree's root items in turn, as a click would, until the Settings page shows.
    void OpenSettings()
    {
        HWND tree = Control(kNavigationTreeId);
        ASSERT_NE(tree, nullptr);
        LRESULT item = 0;
        ASSERT_TRUE(Send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, &item));
        while (item != 0) {
            ASSERT_TRUE(Send(tree, TVM_SELECTITEM, TVGN_CARET, item));
            Settle(window);
            HWND delay = Control(IDC_SETTINGS_DELAY);
            if (delay && (::GetWindowLongW(::GetParent(delay), GWL_STYLE) & WS_VISIBLE))
                return;
            ASSERT_TRUE(Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, item, &item));
        }
        FAIL() << "no Settings page in the tree";
    }
    bool Checked(int id)
    {
        LRESULT state = 0;
        return Send(Control(id), BM_GETCHECK, 0, 0, &state) && state == BST_CHECKED;
    }
    // Types the text into an edit and moves the focus away, as the user would.
    void Type(int id, const wchar_t* text)
    {
        HWND edit = Control(id);
        ASSERT_TRUE(Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
        ASSERT_TRUE(Send(::GetParent(edit), WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit)));
        Settle(window);
    }
    // One click on the spin control's upper or lower arrow.
    void Spin(int id, bool up)
    {
        HWND spin = Control(id);
        RECT client{};
        ::GetClientRect(spin, &client);
        const LPARAM at = MAKELPARAM(client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4);
        ASSERT_TRUE(Send(spin, WM_LBUTTONDOWN, MK_LBUTTON, at));
        ASSERT_TRUE(Send(spin, WM_LBUTTONUP, 0, at));
        Settle(window);
    }
    std::wstring Text(int id) { return TextOf(Control(id)); }
};

}  // namespace

TEST_F(QuietPages, EverySettingsControlKeepsItsValueAcrossARestart)
{
    ASSERT_TRUE(Start());
    OpenSettings();
    EXPECT_FALSE(::IsWindowVisible(Control(IDC_SETTINGS_IDA))) << "the IDA box stays hidden";
    const std::string shot = SaveScreenshot("settings-page", window);
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    ASSERT_TRUE(Send(Control(IDC_SETTINGS_UNITS), CB_SETCURSEL, 1, 0));
    ASSERT_TRUE(Send(Page(IDC_SETTINGS_UNITS), WM_COMMAND, MAKEWPARAM(IDC_SETTINGS_UNITS, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Control(IDC_SETTINGS_UNITS))));
    Click(IDC_SETTINGS_START_MINIMIZED);
    const bool stopWasTicked = Checked(IDC_SETTINGS_STOP_AT_TEMP);
    Click(IDC_SETTINGS_STOP_AT_TEMP);
    Type(IDC_SETTINGS_STRESS_LIMIT, L"200");
    const std::wstring tjMaxOfTheRow = Text(IDC_SETTINGS_STRESS_LIMIT);
    EXPECT_NE(tjMaxOfTheRow, L"200") << "the stress limit is at most the TJmax in force";
    Click(IDC_SETTINGS_CUSTOM_TJMAX);
    Type(IDC_SETTINGS_TJMAX, L"110");
    EXPECT_EQ(Text(IDC_SETTINGS_TJMAX), L"105");
    Type(IDC_SETTINGS_TJMAX, L"90");
    EXPECT_EQ(Text(IDC_SETTINGS_STRESS_LIMIT), L"90") << "a lower TJmax pulls the stress limit down";
    Spin(IDC_SETTINGS_TJMAX_SPIN, false);
    EXPECT_EQ(Text(IDC_SETTINGS_TJMAX), L"89") << "the arrow steps the value";
    EXPECT_EQ(Text(IDC_SETTINGS_STRESS_LIMIT), L"89");
    Spin(IDC_SETTINGS_STRESS_SPIN, true);
    EXPECT_EQ(Text(IDC_SETTINGS_STRESS_LIMIT), L"89") << "no step above the TJmax in force";
    Spin(IDC_SETTINGS_STRESS_SPIN, false);
    EXPECT_EQ(Text(IDC_SETTINGS_STRESS_LIMIT), L"88");
    ExitCleanly();

    ASSERT_TRUE(Start(false)) << "starts minimized";
    EXPECT_FALSE(::IsWindowVisible(window)) << "start minimized";
    OpenSettings();
    LRESULT unit = -1;
    ASSERT_TRUE(Send(Control(IDC_SETTINGS_UNITS), CB_GETCURSEL, 0, 0, &unit));
    EXPECT_EQ(unit, 1) << "Fahrenheit";
    EXPECT_TRUE(Checked(IDC_SETTINGS_START_MINIMIZED));
    EXPECT_EQ(Checked(IDC_SETTINGS_STOP_AT_TEMP), !stopWasTicked);
    EXPECT_TRUE(Checked(IDC_SETTINGS_CUSTOM_TJMAX));
    EXPECT_FALSE(Checked(IDC_SETTINGS_AUTORUN));
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_SETTINGS_DELAY))) << "no autostart: the delay is disabled";
    EXPECT_EQ(Text(IDC_SETTINGS_TJMAX), L"89");
    EXPECT_EQ(Text(IDC_SETTINGS_STRESS_LIMIT), L"88");
    ExitCleanly();
}

TEST_F(QuietPages, AutostartBeforeVistaWritesTheRunValueFindsItAtTheNextStartAndDeletesIt)
{
    ProgramWindowsVersion xp(L"winxp64");
    ASSERT_TRUE(xp.Applied());
    // Before Vista the program waits the delay at start: none here.
    ASSERT_TRUE(StoreAcceptedAgreements(kMobileCore2DuoSignature));
    ASSERT_TRUE(WriteProductDword(L"CustomStartupDelay", 0));
    ASSERT_TRUE(Start());
    OpenSettings();
    Click(IDC_SETTINGS_AUTORUN);
    EXPECT_TRUE(Checked(IDC_SETTINGS_AUTORUN));
    EXPECT_TRUE(::IsWindowEnabled(Control(IDC_SETTINGS_DELAY)));
    EXPECT_EQ(_wcsicmp(RunValue().c_str(), RunValueData(FullPath(TestBuildProgramPath())).c_str()), 0)
        << "the Run value names the program: " << std::string(RunValue().begin(), RunValue().end());
    ExitCleanly();

    ASSERT_TRUE(Start());
    OpenSettings();
    EXPECT_TRUE(Checked(IDC_SETTINGS_AUTORUN)) << "found at the next start";
    ASSERT_TRUE(::IsWindowEnabled(Control(IDC_SETTINGS_DELAY)));
    // The delay (kept at 0 for the starts above, which wait it before Vista).
    Type(IDC_SETTINGS_DELAY, L"400");
    EXPECT_EQ(Text(IDC_SETTINGS_DELAY), L"300");
    EXPECT_EQ(ProductInt(L"CustomStartupDelay"), 300) << "written at once";
    Spin(IDC_SETTINGS_DELAY_SPIN, false);
    EXPECT_EQ(Text(IDC_SETTINGS_DELAY), L"299");
    EXPECT_EQ(ProductInt(L"CustomStartupDelay"), 299) << "a step is stored like typing";
    Type(IDC_SETTINGS_DELAY, L"abc");
    EXPECT_EQ(Text(IDC_SETTINGS_DELAY), L"299") << "not a number: the value stays";
    Click(IDC_SETTINGS_AUTORUN);
    EXPECT_EQ(RunValue(), L"") << "deleted when unticked";
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_SETTINGS_DELAY)));
    EXPECT_EQ(Text(IDC_SETTINGS_DELAY), L"299") << "unticking keeps the delay";
    ExitCleanly();
}

TEST_F(QuietPages, AutostartFromAnUnprotectedLocationIsRefusedWithItsMessage)
{
    ProgramWindowsVersion xp(L"winxp64");
    ASSERT_TRUE(xp.Applied());
    struct Case {
        const char* what;
        bool testBuild;
        const wchar_t* sddl;
        const char* screenshot;  // null: none
    };
    const Case cases[] = {
        {"the test build, presented a location users may write", true, kWritableSddl, "autorun-refused"},
        {"the shipped program reads the file system, whatever the environment says", false, kProtectedSddl,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.testBuild = c.testBuild;
        ::SetEnvironmentVariableW(kSddlVariable, c.sddl);
        ASSERT_TRUE(StoreAcceptedAgreements(kMobileCore2DuoSignature));
        ASSERT_TRUE(WriteProductDword(L"CustomStartupDelay", 0));
        ASSERT_TRUE(Start());
        OpenSettings();
        ASSERT_TRUE(::PostMessageW(Control(IDC_SETTINGS_AUTORUN), BM_CLICK, 0, 0));
        HWND refusal = WaitForCaption(run, kUnprotectedLocationCaption);
        ASSERT_NE(refusal, nullptr) << "the refusal's message";
        if (c.screenshot != nullptr) {
            EXPECT_FALSE(PhotographAlone(refusal, c.screenshot).empty());
        }
        ASSERT_TRUE(::PostMessageW(refusal, WM_COMMAND, IDCANCEL, 0));
        EXPECT_TRUE(PollUntil([&] { return ShownWindow(run, kUnprotectedLocationCaption) == nullptr; },
                              kDialogTimeoutMs));
        Settle(window);
        EXPECT_FALSE(Checked(IDC_SETTINGS_AUTORUN)) << "nothing was made: the box is unticked";
        EXPECT_EQ(RunValue(), L"");
        ExitCleanly();
    }
}

TEST_F(QuietPages, AutostartThroughTheTaskFailsCleanlyOnThisWine)
{
    ASSERT_TRUE(Start());
    OpenSettings();
    ASSERT_TRUE(::PostMessageW(Control(IDC_SETTINGS_AUTORUN), BM_CLICK, 0, 0));
    Settle(window);
    EXPECT_TRUE(PollUntil([&] { return !Checked(IDC_SETTINGS_AUTORUN); }, kDialogTimeoutMs))
        << "the log-on task cannot be made here: the box does not stay ticked";
    EXPECT_EQ(ShownWindow(run, kUnprotectedLocationCaption), nullptr) << "not a location refusal";
    ExitCleanly();

    ASSERT_TRUE(Start());
    OpenSettings();
    EXPECT_FALSE(Checked(IDC_SETTINGS_AUTORUN)) << "no task is found at the next start";
    ExitCleanly();
}

TEST_F(QuietPages, AboutFromTheSystemMenuSavesTheDebugLogAndReportsAMissingFolder)
{
    ASSERT_TRUE(Start());
    OpenAbout();
    EXPECT_EQ(TextOf(Control(IDC_ABOUT_VERSION)).rfind(L"Version 1.5 (built on: ", 0), 0u);
    const std::string shot = SaveScreenshot("about-page", window);
    EXPECT_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());

    // Wine's save dialog overruns a fixed buffer on a typed path longer than MAX_PATH (the program
    // crashes inside comdlg32), so the dialog is given a short path here; the log's writer itself is
    // tested past MAX_PATH in app_tests.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring file = FullPath(temp) + L"tarnwick-debug-log.txt";
    const std::wstring typed = file;
    ::DeleteFileW(file.c_str());

    ASSERT_TRUE(SaveDebugLogAs(typed));
    EXPECT_TRUE(PollUntil([&] { return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }, kDialogTimeoutMs))
        << "the log was written";
    EXPECT_EQ(ShownWindow(run, L"File Open/Write Error"), nullptr);

    ASSERT_TRUE(SaveDebugLogAs(FullPath(temp) + L"tarnwick-no-such-folder\\debug-log.txt"));
    HWND error = WaitForCaption(run, L"File Open/Write Error");
    if (error == nullptr) {
        // The dialog itself may refuse a folder that does not exist: then nothing was saved either.
        HWND dialog = ShownWindow(run, L"Save As");
        ASSERT_NE(dialog, nullptr) << "neither the dialog's refusal nor the program's error";
        ADD_FAILURE() << "the save dialog kept the missing folder to itself";
    } else {
        ::PostMessageW(error, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(PollUntil([&] { return ShownWindow(run, L"File Open/Write Error") == nullptr; },
                              kDialogTimeoutMs));
    }
    ::DeleteFileW(file.c_str());
    Settle(window);
    ExitCleanly();
}

// A folder the user chose that is a link to another (a junction or mount point on Windows, a Unix symbolic
// link here): the log goes nowhere, and the message says that it was not saved, and why.
TEST_F(QuietPages, TheDebugLogIsNotSavedThroughAFolderLinkAndTheMessageSaysWhy)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring base = FullPath(temp) + L"tarnwick-save-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring elsewhere = base + L"-elsewhere";
    const std::wstring linked = base + L"-linked";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(MakeSymbolicLink(linked, elsewhere));

    ASSERT_TRUE(Start());
    OpenAbout();
    ASSERT_TRUE(SaveDebugLogAs(linked + L"\\debug-log.txt"));
    HWND error = WaitForCaption(run, L"File Open/Write Error");
    ASSERT_NE(error, nullptr) << "the save is refused with the page's message";
    std::wstring words;
    PollUntil([&] {
        words = TextsBelow(error);
        return words.find(L"Choose a folder") != std::wstring::npos;
    });
    EXPECT_NE(words.find(L"Error writing log file to disk"), std::wstring::npos) << "the page's own message";
    EXPECT_NE(words.find(L"The file was not saved"), std::wstring::npos);
    EXPECT_NE(words.find(L"is a link"), std::wstring::npos) << "the reason is in the words";
    EXPECT_FALSE(PhotographAlone(error, "about-log-not-saved-folder-link").empty());
    ::PostMessageW(error, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PollUntil([&] { return ShownWindow(run, L"File Open/Write Error") == nullptr; }, kDialogTimeoutMs));

    EXPECT_TRUE(RemoveSymbolicLink(linked));
    EXPECT_EQ(NamesIn(elsewhere), std::vector<std::wstring>())
        << "nothing reached the folder behind the link, no temporary file either";
    EXPECT_TRUE(::RemoveDirectoryW(elsewhere.c_str()));
    Settle(window);
    ExitCleanly();
}

TEST_F(QuietPages, PowerWizardShowsItsFourPagesInOrderAndChangesNothing)
{
    ASSERT_TRUE(Start());
    HWND overview = Page(IDC_OVERVIEW_STATUS);
    ASSERT_TRUE(::PostMessageW(overview, WM_COMMAND, MAKEWPARAM(IDC_RUN_POWER_WIZARD, 0), 0));
    HWND wizard = WaitForCaption(run, L"Power Optimization Wizard");
    ASSERT_NE(wizard, nullptr);
    // The display shows a window of the program laid over another of its windows as black where they
    // overlap (the screen itself holds the right pixels), and the desktop has no room for both side by side:
    // the main window steps aside, partly off the screen, while the wizard is photographed.
    const RECT mainRect = ScreenRect(window);
    const RECT wizardRect = ScreenRect(wizard);
    ASSERT_TRUE(::SetWindowPos(window, nullptr, wizardRect.right + 8, mainRect.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    Settle(window);
    // A control that only that page has.
    const int marks[] = {IDC_WIZARD_SECOND_ICON, IDC_WIZARD_BATTERY_GREEN, IDC_WIZARD_YES, 0};
    auto current = [&] {
        LRESULT page = 0;
        Send(wizard, PSM_GETCURRENTPAGEHWND, 0, 0, &page);
        return reinterpret_cast<HWND>(page);
    };
    for (int i = 0; i < 4; ++i) {
        Settle(wizard);
        HWND page = current();
        ASSERT_NE(page, nullptr);
        if (marks[i] != 0)
            EXPECT_NE(::GetDlgItem(page, marks[i]), nullptr) << "page " << i + 1;
        else
            EXPECT_EQ(::GetDlgItem(page, IDC_WIZARD_BATTERY_GREEN), nullptr) << "the last page";
        if (i == 0 || i == 2) {
            EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page, IDC_WIZARD_FEATURE_ICON)))
                << "the power policies' icon on page " << i + 1;
        }
        if (i == 1)
            Send(::GetDlgItem(page, IDC_WIZARD_BATTERY_PERFORMANCE), BM_CLICK, 0, 0);
        const RECT pageRect = ScreenRect(page);
        // The page may still be repainting after the switch (or the main window's move): wait for it.
        const POINT corner{pageRect.right - 4, pageRect.bottom - 4};
        const ScreenArea shown = ReadScreenUntil(
            pageRect, [&](const ScreenArea& s) { return s.At(corner.x, corner.y) == RGB(255, 255, 255); },
            kDialogTimeoutMs);
        EXPECT_EQ(shown.At(corner.x, corner.y), RGB(255, 255, 255)) << "the white page " << i + 1;
        const RECT shotArea = ScreenRect(wizard);
        RECT overlap{};
        const RECT mainNow = ScreenRect(window);
        EXPECT_FALSE(::IntersectRect(&overlap, &shotArea, &mainNow)) << "the wizard lies beside the main window";
        const std::string shot = SaveScreenshot("power-wizard-" + std::to_string(i + 1), wizard, &shotArea);
        EXPECT_FALSE(shot.empty());
        if (i < 3) {
            ASSERT_TRUE(Send(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0));
        }
    }
    ::SetWindowPos(window, nullptr, mainRect.left, mainRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(Send(wizard, PSM_PRESSBUTTON, PSBTN_BACK, 0));
    Settle(wizard);
    EXPECT_NE(::GetDlgItem(current(), IDC_WIZARD_YES), nullptr) << "Back returns to the third page";
    ASSERT_TRUE(Send(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0));
    Settle(wizard);
    ASSERT_TRUE(Send(wizard, PSM_PRESSBUTTON, PSBTN_FINISH, 0));
    EXPECT_TRUE(PollUntil([&] { return !::IsWindow(wizard) || !::IsWindowVisible(wizard); }, kDialogTimeoutMs));
    Settle(window);
    EXPECT_TRUE(::IsWindowEnabled(window)) << "back to the main window";
    ExitCleanly();
}
