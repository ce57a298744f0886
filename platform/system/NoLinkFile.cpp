#include "platform/system/NoLinkFile.h"

#include <vector>

#include "platform/system/SystemLibrary.h"

namespace {

// Windows Vista and later; bound at run time, as Windows XP lacks them.
using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using SetInformationFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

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

// The handle's file is at path: true where Windows cannot tell a handle's path (Windows XP).
bool AtPath(HANDLE file, const std::wstring& path)
{
    static const auto finalPath = KernelFunction<FinalPathFn>("GetFinalPathNameByHandleW");
    if (finalPath == nullptr)
        return true;
    const std::wstring actual = Grown([&](wchar_t* b, DWORD n) {
        return finalPath(file, b, n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    return SamePath(PlainForm(actual), AskedPath(path));
}

bool PlainFileOfItsOwn(HANDLE file, const std::wstring& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return info.nNumberOfLinks == 1 && AtPath(file, path);
}

// Removes a file by its handle. Only where Windows can (Vista and later, which is also where a file made at
// another place than the one asked for can be seen).
void RemoveByHandle(HANDLE file)
{
    static const auto setInformation = KernelFunction<SetInformationFn>("SetFileInformationByHandle");
    if (setInformation == nullptr)
        return;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    setInformation(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Makes the missing file, empty. The handle may delete it, and shares everything until it is closed again
// at once: should the new file be at another place than the one asked for (a link in a folder above it),
// it is removed again. False with the last error when it was not made; ERROR_FILE_EXISTS when something
// (also a link to nothing) has the name now.
bool MakeFile(const std::wstring& path)
{
    HANDLE made = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (made == INVALID_HANDLE_VALUE)
        return false;
    const bool own = PlainFileOfItsOwn(made, path);
    if (!own)
        RemoveByHandle(made);
    ::CloseHandle(made);
    if (!own)
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return own;
}

HANDLE Refused(HANDLE file, DWORD error)
{
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE OpenFileNoLink(const std::wstring& path, DWORD shareMode, NoLinkStart start)
{
    if (path.empty())
        return Refused(INVALID_HANDLE_VALUE, ERROR_INVALID_NAME);
    // A file made just now may be taken away again before it is opened: a few rounds, then give up.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        // Opened as it is, never emptied yet: a link at the name is opened itself, not what it points to.
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (!PlainFileOfItsOwn(file, path))
                return Refused(file, ERROR_CANT_ACCESS_FILE);
            if (start == NoLinkStart::Empty && !::SetEndOfFile(file))
                return Refused(file, ::GetLastError());
            return file;
        }
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            return INVALID_HANDLE_VALUE;
        if (!MakeFile(path) && ::GetLastError() != ERROR_FILE_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return Refused(INVALID_HANDLE_VALUE, ERROR_CANT_ACCESS_FILE);
}
