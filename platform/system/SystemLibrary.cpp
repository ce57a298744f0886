#include "platform/system/SystemLibrary.h"

#include <delayimp.h>

#include <string>

namespace {

// Windows 7 with KB2533623 and later; bound at run time, as Windows XP lacks it.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

// The delay-load helper asks before it loads a library: the hook loads it from the system folder. Every
// library the program delay-loads is there on every Windows version it supports; should one not be, the
// helper's own load runs, under the restricted search.
FARPROC WINAPI SystemFolderDelayLoad(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr)
        return nullptr;
    std::wstring name;
    for (const char* c = info->szDll; *c != '\0'; ++c)
        name += static_cast<wchar_t>(static_cast<unsigned char>(*c));  // library names are plain ASCII
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadSystemLibrary(name.c_str())));
}

}  // namespace

FARPROC KernelProcedure(const char* name)
{
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? ::GetProcAddress(kernel, name) : nullptr;
}

// The delay-load helper's notification hook, set before the first delay-loaded call can happen.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = SystemFolderDelayLoad;
}

bool RestrictDllSearchToSystemFolder()
{
    if (auto setDefault = KernelFunction<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"))
        return setDefault(kSearchSystem32) != FALSE;
    if (auto setDirectory = KernelFunction<SetDllDirectoryFn>("SetDllDirectoryW"))
        return setDirectory(L"") != FALSE;
    return false;
}

HMODULE LoadSystemLibrary(const wchar_t* fileName)
{
    const std::wstring folder = SystemFolder();
    if (folder.empty() || fileName == nullptr) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    // Where Windows takes the search flags (AddDllDirectory came with them), the library's own imports are
    // looked for in the system folder only; before that, in the library's folder (the system folder) first.
    static const bool searchFlags = KernelProcedure("AddDllDirectory") != nullptr;
    return ::LoadLibraryExW((folder + L"\\" + fileName).c_str(), nullptr,
                            searchFlags ? kSearchSystem32 : LOAD_WITH_ALTERED_SEARCH_PATH);
}
