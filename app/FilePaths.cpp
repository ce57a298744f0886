/*
 * Works on the path's characters alone and never asks the file system.
 */
#include "app/FilePaths.h"

namespace {

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wstring(prefix).size(), prefix) == 0;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& fullPath)
{
    // The limit counts the terminator: 259 characters stay unchanged, 260 go on to the prefix
    // tests.
    if (fullPath.size() < kShortPathLimit || StartsWith(fullPath, L"\\\\?\\"))
        return fullPath;
    if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == L':' && fullPath[2] == L'\\')
        return L"\\\\?\\" + fullPath;
    // \\server\share\f becomes \\?\UNC\server\share\f, as substr(2) drops the leading backslashes.
    // A dot in third place marks a device path (\\.\), which is left alone.
    if (StartsWith(fullPath, L"\\\\") && fullPath.size() > 2 && fullPath[2] != L'.')
        return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return fullPath;
}

std::wstring FolderOfPath(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    // A drive's root keeps its backslash: "C:" alone names the drive's current folder.
    if (slash > 0 && path[slash - 1] == L':')
        return path.substr(0, slash + 1);
    // "C:\a\b.txt" gives "C:\a".
    return path.substr(0, slash);
}
