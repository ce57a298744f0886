#include "platform/system/NoLinkFile.h"

#include <vector>

#include "platform/system/HandlePath.h"
#include "platform/system/NoLinkFolder.h"

namespace {

// A file of its own at the path: no folder, no reparse point, one name only (a hard link gives a file a
// second one), and at that very path (Wine follows a Unix link at the name even when told not to: the
// handle's path shows it).
bool PlainFileOfItsOwn(HANDLE file, const std::wstring& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return info.nNumberOfLinks == 1 && HandleIsAtPath(file, path);
}

HANDLE Refused(HANDLE file, DWORD error)
{
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The full form of the path, split into its folder and its name; false when it names no file in a folder.
bool SplitPath(const std::wstring& path, std::wstring* folder, std::wstring* name)
{
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (length == 0 || length >= size)
        return false;
    const std::wstring full(buffer.data(), length);
    const size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size())
        return false;
    *name = full.substr(slash + 1);
    // A file in a drive's root keeps the root's backslash: "C:" alone would be the drive's current folder.
    *folder = full.substr(0, slash > 0 && full[slash - 1] == L':' ? slash + 1 : slash);
    return true;
}

}  // namespace

HANDLE OpenFileNoLink(const std::wstring& path, DWORD shareMode, NoLinkStart start)
{
    std::wstring folderPath;
    std::wstring name;
    if (path.empty() || !SplitPath(path, &folderPath, &name))
        return Refused(INVALID_HANDLE_VALUE, ERROR_INVALID_NAME);
    HANDLE folder = OpenFolderNoLink(folderPath);
    if (folder == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    // Opened as it is, never emptied yet: a link at the name is opened itself, not what it points to. A
    // missing file is made in the held folder; one made by someone else meanwhile is opened as it is then.
    constexpr ACCESS_MASK kAccess = GENERIC_READ | GENERIC_WRITE;
    HANDLE file = OpenInFolder(folder, name, kAccess, shareMode, InFolder::Existing);
    for (int round = 0; round < 2 && file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND;
         ++round) {
        file = OpenInFolder(folder, name, kAccess, shareMode, InFolder::MakeNew);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
        if (file == INVALID_HANDLE_VALUE)
            file = OpenInFolder(folder, name, kAccess, shareMode, InFolder::Existing);
    }
    const DWORD error = ::GetLastError();
    ::CloseHandle(folder);
    if (file == INVALID_HANDLE_VALUE)
        return Refused(INVALID_HANDLE_VALUE, error);
    if (!PlainFileOfItsOwn(file, folderPath + (folderPath.back() == L'\\' ? L"" : L"\\") + name))
        return Refused(file, ERROR_CANT_ACCESS_FILE);
    if (start == NoLinkStart::Empty && !::SetEndOfFile(file))
        return Refused(file, ::GetLastError());
    return file;
}
