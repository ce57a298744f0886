#include "platform/system/HandlePath.h"

#include <winternl.h>

#include <vector>

#include "platform/system/SystemLibrary.h"

namespace {

// Windows Vista and later; bound at run time, as Windows XP lacks it.
using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// A path without the "\\?\" prefix: "\\?\C:\a" is "C:\a", "\\?\UNC\server\share" is "\\server\share".
std::wstring PlainForm(const std::wstring& path)
{
    static const std::wstring kLong = L"\\\\?\\";
    static const std::wstring kLongShare = L"\\\\?\\UNC\\";
    if (path.compare(0, kLongShare.size(), kLongShare) == 0)
        return L"\\\\" + path.substr(kLongShare.size());
    if (path.compare(0, kLong.size(), kLong) == 0)
        return path.substr(kLong.size());
    return path;
}

// Calls fill(buffer, size) that answers the length it wrote, or the size it needs (terminator included)
// when the buffer is too small, or 0 on failure.
template <typename Fill>
std::wstring Grown(Fill fill)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
    return std::wstring();
}

// The path asked for as the file system names it: full, and with each name in its long form (the file
// exists by now), without the "\\?\" prefix.
std::wstring AskedPath(const std::wstring& path)
{
    const std::wstring full =
        Grown([&](wchar_t* b, DWORD n) { return ::GetFullPathNameW(path.c_str(), n, b, nullptr); });
    if (full.empty())
        return std::wstring();
    const std::wstring longForm = Grown([&](wchar_t* b, DWORD n) { return ::GetLongPathNameW(full.c_str(), b, n); });
    return PlainForm(longForm.empty() ? full : longForm);
}

bool SamePath(std::wstring a, std::wstring b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    ::CharUpperBuffW(&a[0], static_cast<DWORD>(a.size()));
    ::CharUpperBuffW(&b[0], static_cast<DWORD>(b.size()));
    return a == b;
}

// The handle's name as its object, when that is a path in the DOS form ("\??\C:\a" is "C:\a"); empty
// otherwise (Windows names it by its device there). Wine's GetFinalPathNameByHandleW answers
// ERROR_MORE_DATA for every path past MAX_PATH whatever the buffer, while its object name is the DOS path.
std::wstring ObjectPath(HANDLE handle)
{
    constexpr ULONG kObjectNameInformation = 1;
    static const std::wstring kDosDevices = L"\\??\\";
    std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 0x10000 * sizeof(wchar_t));
    ULONG length = 0;
    if (!NT_SUCCESS(::NtQueryObject(handle, static_cast<OBJECT_INFORMATION_CLASS>(kObjectNameInformation),
                                    buffer.data(), static_cast<ULONG>(buffer.size()), &length)))
        return std::wstring();
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    const std::wstring path(name->Buffer, name->Length / sizeof(wchar_t));
    if (path.compare(0, kDosDevices.size(), kDosDevices) != 0)
        return std::wstring();
    return PlainForm(L"\\\\?\\" + path.substr(kDosDevices.size()));
}

}  // namespace

bool HandleIsAtPath(HANDLE handle, const std::wstring& path)
{
    static const auto finalPath = KernelFunction<FinalPathFn>("GetFinalPathNameByHandleW");
    if (finalPath == nullptr)
        return true;
    std::wstring actual = PlainForm(Grown([&](wchar_t* b, DWORD n) {
        return finalPath(handle, b, n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }));
    if (actual.empty() && ::GetLastError() == ERROR_MORE_DATA)
        actual = ObjectPath(handle);
    return SamePath(actual, AskedPath(path));
}
