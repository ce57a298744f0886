#include "tests/e2e/E2eHarness.h"

#include <cstdio>

#include "app/AppTexts.h"
#include "engine/config/ConfigStore.h"
#include "tests/common/MessageBoxWatcher.h"

namespace e2e {

namespace {

constexpr DWORD kPollMs = 20;
constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kScreenshotTimeoutMs = 20000;

struct TopLevelSearch {
    DWORD processId;
    const wchar_t* className;
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM param)
{
    auto* s = reinterpret_cast<TopLevelSearch*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != s->processId)
        return TRUE;
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (_wcsicmp(className, s->className) != 0 || WindowText(window) != s->caption)
        return TRUE;
    s->found = window;
    return FALSE;
}

// The Unix path of a file of this prefix (Wine's own conversion; drive Z: is the root otherwise).
std::string UnixPath(const std::wstring& windowsPath)
{
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto toUnix = kernel ? reinterpret_cast<ToUnixFn>(
                               reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")))
                         : nullptr;
    if (toUnix != nullptr) {
        if (char* converted = toUnix(windowsPath.c_str())) {
            std::string path(converted);
            ::HeapFree(::GetProcessHeap(), 0, converted);
            return path;
        }
    }
    if (windowsPath.size() < 2 || (windowsPath[0] != L'Z' && windowsPath[0] != L'z') || windowsPath[1] != L':')
        return std::string();
    std::string path;
    for (size_t i = 2; i < windowsPath.size(); ++i)
        path += windowsPath[i] == L'\\' ? '/' : static_cast<char>(windowsPath[i]);
    return path;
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

bool ProgramRun::Start(const ProgramOptions& options)
{
    EnvironmentOverrides overrides = {
        {L"TARNWICK_VIRTUAL_LAPTOP", options.profile},
        {L"TARNWICK_VIRTUAL_FAIL_OPENS", options.failDeviceOpens ? std::to_wstring(options.failDeviceOpens) : L""},
    };
    return child.Start(ProgramPath(), L"", overrides);
}

HWND ProgramRun::WaitForMainWindow(DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND window = FindTopLevel(child.Id(), kDialogClassName, kMainWindowTitle))
            return window;
        if (!child.Running() || ::GetTickCount64() >= deadline)
            return nullptr;
        ::Sleep(kPollMs);
    }
}

HWND FindTopLevel(DWORD processId, const wchar_t* className, const wchar_t* caption)
{
    TopLevelSearch search{processId, className, caption, nullptr};
    ::EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    DWORD_PTR answer = 0;
    const bool answered =
        ::SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer) != 0;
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
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        Settle(window);
        if ((::IsWindowVisible(window) != FALSE) == visible)
            return true;
        if (!::IsWindow(window) || ::GetTickCount64() >= deadline)
            return false;
        ::Sleep(kPollMs);
    }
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

std::string SaveScreenshot(const std::string& name, const RECT* area)
{
    const std::wstring folder = ExecutableDirectory() + L"screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
    const std::string unixFolder = UnixPath(folder);
    if (unixFolder.empty())
        return std::string();
    ::DeleteFileW(file.c_str());
    const std::string target = unixFolder + "/" + name + ".png";
    // Wine starts a Unix program from CreateProcess, but its handle cannot be waited for: the file is made
    // under another name and renamed when complete, and that name is waited for.
    const std::string crop = area ? " -crop " + std::to_string(area->right - area->left) + "x" +
                                        std::to_string(area->bottom - area->top) + "+" + std::to_string(area->left) +
                                        "+" + std::to_string(area->top) + " +repage"
                                  : std::string();
    const std::string script = "xwd -root -silent | convert xwd:-" + crop + " png:'" + target + ".part' && mv '" +
                               target + ".part' '" + target + "'";
    std::wstring commandLine = L"/bin/sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info))
        return std::string();
    if (info.hThread != nullptr)
        ::CloseHandle(info.hThread);
    if (info.hProcess != nullptr)
        ::CloseHandle(info.hProcess);
    const ULONGLONG deadline = ::GetTickCount64() + kScreenshotTimeoutMs;
    while (!FileExists(file)) {
        if (::GetTickCount64() >= deadline)
            return std::string();
        ::Sleep(50);
    }
    return target;
}

COLORREF ScreenPixel(int x, int y)
{
    HDC screen = ::GetDC(nullptr);
    const COLORREF colour = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return colour;
}

}  // namespace e2e
