/*
 * Two independent helpers: one completes a path, the other runs a whole save through a
 * CUserFileSave that lives for one call.
 */
#include "app/UserFile.h"

#include <windows.h>

#include <vector>

#include "app/CUserFileSave.h"

std::wstring FullUserPath(const std::wstring& path)
{
    // This size includes the terminator, while the second call's length excludes it, so length <
    // size means the whole path fitted.
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<wchar_t> full(size);
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    return length > 0 && length < size ? std::wstring(full.data(), length) : path;
}

SaveResult SaveUserFile(const std::wstring& path, const std::string& bytes)
{
    CUserFileSave save;
    // Finish runs only after both Open and Write succeeded.
    if (save.Open(path) && save.Write(bytes))
        save.Finish();
    return save.Result();
}
