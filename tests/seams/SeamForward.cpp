/*
 * Loads a system DLL from a renamed copy and fills a table of function pointers from that copy's
 * exports. The handle from LoadSystemCopy goes straight to ResolveForwards, which accepts null, so
 * after a failed load each pointer still leads to a callable function.
 */
#include "tests/seams/SeamForward.h"

#include <string>

namespace {

extern "C" HRESULT WINAPI SeamMissingExport()
{
    return E_NOTIMPL;
}

std::wstring FolderOf(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    // The separator is kept so that a file name can be appended directly; a path without one gives
    // an empty folder.
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

}  // namespace

HMODULE LoadSystemCopy(HMODULE seam, const wchar_t* systemName, const wchar_t* copyName)
{
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring source = std::wstring(system) + L"\\" + systemName;
    const std::wstring copy = FolderOf(seam) + copyName;
    if (::GetFileAttributesW(copy.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Test processes start side by side: the copy is made under a name of this process and renamed,
        // so that nobody loads a half-written file.
        const std::wstring part = copy + L"." + std::to_wstring(::GetCurrentProcessId());
        // Without a replace flag the rename fails when another process has already put the copy in
        // place; the private file is then deleted and the existing copy is loaded.
        if (::CopyFileW(source.c_str(), part.c_str(), FALSE) && !::MoveFileExW(part.c_str(), copy.c_str(), 0))
            ::DeleteFileW(part.c_str());
    }
    return ::LoadLibraryExW(copy.c_str(), nullptr, 0);
}

void ResolveForwards(HMODULE real, const SeamForward* forwards, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        void* function = real != nullptr ? reinterpret_cast<void*>(::GetProcAddress(real, forwards[i].name)) : nullptr;
        *forwards[i].target = function != nullptr ? function : reinterpret_cast<void*>(&SeamMissingExport);
    }
}
