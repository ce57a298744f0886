#include "app/DebugLogFile.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "app/FilePaths.h"
#include "engine/core/CpuEngine.h"

namespace {

// The full, clean form of a path the user gave (GetFullPathNameW takes any length).
std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<wchar_t> full(size);
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    return length > 0 && length < size ? std::wstring(full.data(), length) : path;
}

}  // namespace

bool SaveDebugLog(CCpuEngine& engine, const std::wstring& path)
{
    if (path.empty())
        return false;
    FILE* file = _wfopen(ExtendedLengthPath(FullPath(path)).c_str(), L"wb");
    if (file == nullptr)
        return false;
    return engine.WriteDebugLog(file) == 1;  // closes the file in every case
}
