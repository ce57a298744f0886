// Links at a file's name, as a program of the user's could place them where the program writes: a hard
// link (a second name of another file) and a symbolic link (to a file or a folder).
//
// Wine's CreateSymbolicLinkW makes nothing and answers success; a Unix symbolic link made with ln is what
// Wine follows instead, as Windows follows a symbolic link or a junction.
#ifndef TARNWICK_TESTS_COMMON_FILELINK_H
#define TARNWICK_TESTS_COMMON_FILELINK_H

#include <windows.h>

#include <string>

#include "tests/common/PollUntil.h"
#include "tests/common/UnixShell.h"

// Makes link a second name of the existing file target.
inline bool MakeHardLink(const std::wstring& link, const std::wstring& target)
{
    return ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE;
}

// Makes link a symbolic link to the existing file or folder target; true when the link is there.
inline bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target)
{
    const bool folder = (::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string unixLink = UnixPath(link);
    const std::string unixTarget = UnixPath(target);
    if (unixLink.empty() || unixTarget.empty()) {
        constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
        return ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                     (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged) != FALSE;
    }
    // The link's name is watched, as ln cannot be waited for.
    return StartUnixShell("ln -s '" + unixTarget + "' '" + unixLink + "'") &&
           PollUntil([&] { return ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Removes a symbolic link made by MakeSymbolicLink (never what it points to); true when it is gone.
inline bool RemoveSymbolicLink(const std::wstring& link)
{
    const std::string unixLink = UnixPath(link);
    if (unixLink.empty())
        return ::RemoveDirectoryW(link.c_str()) != FALSE || ::DeleteFileW(link.c_str()) != FALSE;
    return StartUnixShell("rm -f '" + unixLink + "'") &&
           PollUntil([&] { return ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

#endif
