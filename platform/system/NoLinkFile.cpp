#include "platform/system/NoLinkFile.h"

#include "platform/system/HandlePath.h"
#include "platform/system/NoLinkFolder.h"

namespace {

bool PlainFileOfItsOwn(HANDLE file, const std::wstring& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return info.nNumberOfLinks == 1 && HandleIsAtPath(file, path);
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
