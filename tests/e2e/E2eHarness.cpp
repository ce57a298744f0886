#include "tests/common/StoredBlob.h"
#include "tests/e2e/E2eHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/config/ConfigBlob.h"
#include "engine/config/ConfigStore.h"
#include "platform/virtual/LaptopProfileModel.h"
#include "tests/common/AcceptedAgreements.h"
#include "tests/common/FileBytes.h"
#include "tests/common/MainWindowSearch.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/PollUntil.h"
#include "tests/common/UnixShell.h"
#include "tests/e2e/ScreenArea.h"

namespace e2e {

namespace {

constexpr DWORD kPollMs = 20;
// A bound for a program that stopped answering, not a speed: building a page on a busy machine takes seconds.
constexpr UINT kSendTimeoutMs = kPollBoundMs;
constexpr DWORD kScreenshotTimeoutMs = kPollBoundMs;
// Where the scripts want the screenshots: a Unix path (they set it to <build root>/screenshots).
constexpr char kScreenshotFolderVariable[] = "TARNWICK_SCREENSHOTS";

// The screenshots' folder: the scripts' one when they name it, else screenshots beside the test.
std::wstring ScreenshotFolder()
{
    char value[MAX_PATH * 4];
    const DWORD n = ::GetEnvironmentVariableA(kScreenshotFolderVariable, value, sizeof value);
    if (n > 0 && n < sizeof value) {
        const std::wstring folder = DosPath(std::string(value, n));
        if (!folder.empty())
            return folder;
    }
    return ExecutableDirectory() + L"screenshots";
}

bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::wstring ProgramPath()
{
    // Test executables live in <tree>\tests\e2e, the program in <tree>\bin.
    return ExecutableDirectory() + L"..\\..\\bin\\Tarnwick.exe";
}

namespace {

// Wine takes the DLL overrides of a process that a Windows program starts from the registry (the
// environment given to the new process does not reach its loader): for the time of the run, Tarnwick.exe
// takes the native dwmapi.dll and uxtheme.dll, which in the glass scenario's prefix are the test seams in
// the system folder (scripts/wine-group.sh installs them there). Any other run takes Wine's own.
constexpr wchar_t kSeamOverrideKey[] = L"Software\\Wine\\AppDefaults\\Tarnwick.exe\\DllOverrides";

bool SetSeamOverride()
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kSeamOverrideKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const wchar_t order[] = L"native";
    bool set = true;
    for (const wchar_t* dll : {L"dwmapi", L"uxtheme"})
        set = set && ::RegSetValueExW(key, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order) ==
                         ERROR_SUCCESS;
    ::RegCloseKey(key);
    return set;
}

void RemoveSeamOverride()
{
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kSeamOverrideKey);
}

}  // namespace

ProgramRun::~ProgramRun()
{
    child.Kill();
    if (m_seamOverride)
        RemoveSeamOverride();
}

std::wstring TestBuildProgramPath()
{
    return ExecutableDirectory() + L"testbuild\\Tarnwick.exe";
}

bool ProgramRun::Start(const ProgramOptions& options)
{
    if (options.agreementsAccepted) {
        const LaptopProfile* profile = FindLaptopProfile(std::string(options.profile.begin(), options.profile.end()).c_str());
        if (!StoreAcceptedAgreements(profile != nullptr ? profile->signature : 0))
            return false;
    }
    EnvironmentOverrides overrides = {
        {L"TARNWICK_VIRTUAL_LAPTOP", options.profile},
        {L"TARNWICK_VIRTUAL_FAIL_OPENS", options.failDeviceOpens ? std::to_wstring(options.failDeviceOpens) : L""},
        {L"TARNWICK_VIRTUAL_STABILITY", options.strictStability ? L"strict" : L"random"},
    };
    if (options.glass) {
        m_seamOverride = true;
        if (!SetSeamOverride())
            return false;
        overrides.push_back({L"TARNWICK_SEAM_COMPOSITION", L"1"});
        return child.Start(ProgramPath(), L"", overrides);
    }
    return child.Start(options.testBuild ? TestBuildProgramPath() : ProgramPath(), options.arguments, overrides);
}

HWND ProgramRun::WaitForMainWindow(DWORD timeoutMs)
{
    return WaitForDialog(kMainWindowTitle, timeoutMs);
}

HWND ProgramRun::WaitForDialog(const wchar_t* caption, DWORD timeoutMs)
{
    HWND window = nullptr;
    PollUntil([&] { return (window = FindTopLevel(child.Id(), kDialogClassName, caption)) != nullptr || !child.Running(); },
              timeoutMs, kPollMs);
    return window;
}

namespace {

constexpr wchar_t kProgramAppDefaults[] = L"Software\\Wine\\AppDefaults\\Tarnwick.exe";
constexpr wchar_t kVersionValue[] = L"Version";

}  // namespace

ProgramWindowsVersion::ProgramWindowsVersion(const wchar_t* version)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kProgramAppDefaults, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return;
    wchar_t earlier[64] = {};
    DWORD size = sizeof earlier - sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key, kVersionValue, nullptr, &type, reinterpret_cast<BYTE*>(earlier), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        m_hadEarlier = true;
        m_earlier = earlier;
    }
    const std::wstring text(version);
    m_applied = ::RegSetValueExW(key, kVersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(key);
}

ProgramWindowsVersion::~ProgramWindowsVersion()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kProgramAppDefaults, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (m_hadEarlier)
        ::RegSetValueExW(key, kVersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_earlier.c_str()),
                         static_cast<DWORD>((m_earlier.size() + 1) * sizeof(wchar_t)));
    else
        ::RegDeleteValueW(key, kVersionValue);
    ::RegCloseKey(key);
}

std::vector<HWND> TopLevelWindows(DWORD processId)
{
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search{processId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    DWORD_PTR answer = 0;
    const bool answered =
        ::SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &answer) != 0;
    if (result != nullptr)
        *result = static_cast<LRESULT>(answer);
    return answered;
}

bool Settle(HWND window)
{
    // The first send is handled inside the loop's look for messages, which then goes idle (and shows a
    // window that is to be shown at its first idle); the second is handled after that.
    return Send(window, WM_NULL, 0, 0) && Send(window, WM_NULL, 0, 0);
}

bool WaitForVisibility(HWND window, bool visible, DWORD timeoutMs)
{
    bool reached = false;
    PollUntil(
        [&] {
            Settle(window);
            reached = (::IsWindowVisible(window) != FALSE) == visible;
            return reached || !::IsWindow(window);
        },
        timeoutMs, kPollMs);
    return reached;
}

bool Command(HWND window, UINT id)
{
    return Send(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    return control != nullptr ? WindowText(control) : std::wstring();
}

namespace {

struct DescendantSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchDescendant(HWND window, LPARAM param)
{
    auto* s = reinterpret_cast<DescendantSearch*>(param);
    if (::GetDlgCtrlID(window) != s->id)
        return TRUE;
    s->found = window;
    return FALSE;
}

}  // namespace

HWND FindDescendant(HWND root, int id)
{
    DescendantSearch search{id, nullptr};
    ::EnumChildWindows(root, MatchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TextOf(HWND window)
{
    return window != nullptr ? WindowText(window) : std::wstring();
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

bool ClickButton(HWND dialog, int id)
{
    HWND button = ::GetDlgItem(dialog, id);
    return button != nullptr &&
           ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != FALSE;
}

std::wstring ProductKey()
{
    return ProductKeyPath();
}

bool ProductKeyExists()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

void DeleteProductKey()
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ProductKey().c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, ProductKey().c_str());
}

std::vector<uint8_t> ReadProductValue(const wchar_t* name)
{
    std::vector<uint8_t> bytes;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return bytes;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        bytes.resize(size);
        if (::RegQueryValueExW(key, name, nullptr, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
            size = 0;
        bytes.resize(size);
    }
    ::RegCloseKey(key);
    return bytes;
}

bool WriteProductValue(const wchar_t* name, const std::vector<uint8_t>& bytes)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const bool written = ::RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())) ==
                         ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

bool ReadStoredConfiguration(size_t pStateCount, ConfigurationBlob* blob)
{
    return ReadStoredBlob(ReadProductValue(L"ConfigurationData"), pStateCount, blob);
}

bool WriteStoredConfiguration(const ConfigurationBlob& blob)
{
    const std::vector<uint8_t> bytes = StoredBlobBytes(blob);
    return !bytes.empty() && WriteProductValue(L"ConfigurationData", bytes);
}

bool WriteCrashedRunRecord(size_t pStateCount)
{
    const std::vector<uint8_t> open = ReadProductValue(L"SessionOpenToken");
    if (open.size() < kTokenPrefixSize)
        return false;
    VoltageTestBlob record;
    std::copy(open.begin(), open.begin() + kTokenPrefixSize, record.tokenPrefix.begin());
    record.testNumber = 1;
    record.minutesPerVoltage = 1;
    for (size_t i = 0; i < pStateCount; ++i) {
        VoltageTestBlobEntry entry;
        entry.stateIndex = static_cast<int32_t>(i);
        entry.startVidIndex = 0;
        record.entries.push_back(entry);
    }
    std::vector<uint8_t> bytes(WriteVoltageTestBlob(record, nullptr, 0));
    return !bytes.empty() && WriteVoltageTestBlob(record, bytes.data(), bytes.size()) == bytes.size() &&
           WriteProductValue(L"VoltageTestingData", bytes);
}

std::string SaveScreenshot(const std::string& name, HWND window, const RECT* area)
{
    const std::wstring folder = ScreenshotFolder();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
    const std::string unixFolder = UnixPath(folder);
    if (unixFolder.empty())
        return std::string();
    ::DeleteFileW(file.c_str());
    // A window's thread can have answered every message sent to it and still owe a paint (a tree view that
    // opened a branch has scrolled the rows below and not yet drawn the rows it opened): each visible
    // window is painted now, so that the picture shows what the window shows.
    ::EnumWindows(
        [](HWND shown, LPARAM) -> BOOL {
            if (::IsWindowVisible(shown))
                ::RedrawWindow(shown, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            return TRUE;
        },
        0);
    const std::string target = unixFolder + "/" + name + ".png";
    // Without an area, the program's desktop: the display beyond it is black.
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    const RECT& pictured = area ? *area : desktop;
    auto crop = [](const RECT& r) {
        return " -crop " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
               std::to_string(r.left) + "+" + std::to_string(r.top) + " +repage";
    };
    // What is checked is the photographed window's client area in the picture, not the whole picture: the
    // desktop around a window, or the window's frame, has colours of its own whatever its client shows.
    RECT client{};
    const RECT windowClient = window != nullptr ? ClientScreenRect(window) : RECT{};
    if (window != nullptr && !::IntersectRect(&client, &pictured, &windowClient))
        ADD_FAILURE() << "the screenshot " << target << " does not show the client area of the window it is of";
    // The display may still show a client black that a window has just uncovered (a window that stepped
    // aside from over another of the program's): it is read until it shows more than one colour.
    if (window != nullptr)
        ReadScreenUntil(client, [&](const ScreenArea& shown) { return shown.ShowsMoreThanOneColourIn(client); });
    // Wine starts a Unix program from CreateProcess, but its handle cannot be waited for: the file is made
    // under another name and renamed when complete, and that name is waited for. The count of colours of
    // the window's client area in the same capture is written beside it before it is complete.
    const std::wstring coloursFile = file + L".colours";
    ::DeleteFileW(coloursFile.c_str());
    // One reading of the capture: the client's colours are counted from a copy of it.
    const std::string count = window != nullptr ? " \\( +clone" + crop(client) + " -format %k -write info:'" + target +
                                                      ".colours' +delete \\)"
                                                : std::string();
    const std::string script = "xwd -root -silent | convert xwd:-" + count + crop(pictured) + " png:'" + target +
                               ".part' && mv '" + target + ".part' '" + target + "'";
    if (!StartUnixShell(script))
        return std::string();
    if (!PollUntil([&] { return FileExists(file); }, kScreenshotTimeoutMs, 50))
        return std::string();
    if (window == nullptr)
        return target;
    // A client area of one colour in the picture shows nothing painted (a window the display showed black),
    // whatever the test read from the screen: the test that saves it fails.
    const long colours = std::strtol(ReadFileText(coloursFile).c_str(), nullptr, 10);
    ::DeleteFileW(coloursFile.c_str());
    if (colours < 2)
        ADD_FAILURE() << "the screenshot " << target
                      << (colours == 1 ? " shows the window's client area in one colour" : " has no colour count")
                      << ": nothing painted shows in it";
    return target;
}

}  // namespace e2e
