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

namespace filelink {

// The Unix path of a Windows one under Wine; empty elsewhere.
inline std::string UnixPath(const std::wstring& windowsPath)
{
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto toUnix = kernel != nullptr ? reinterpret_cast<ToUnixFn>(reinterpret_cast<void*>(
                                          ::GetProcAddress(kernel, "wine_get_unix_file_name")))
                                    : nullptr;
    if (toUnix == nullptr)
        return std::string();
    char* converted = toUnix(windowsPath.c_str());
    if (converted == nullptr)
        return std::string();
    std::string path(converted);
    ::HeapFree(::GetProcessHeap(), 0, converted);
    return path;
}

inline std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Starts a Unix program of Wine's host with the command line; such a process cannot be waited for.
inline bool StartHostProgram(std::wstring command)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace filelink

// Makes link a second name of the existing file target.
inline bool MakeHardLink(const std::wstring& link, const std::wstring& target)
{
    return ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE;
}

// Makes link a symbolic link to the existing file or folder target; true when the link is there.
inline bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target)
{
    const bool folder = (::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string unixLink = filelink::UnixPath(link);
    const std::string unixTarget = filelink::UnixPath(target);
    if (unixLink.empty() || unixTarget.empty()) {
        constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
        return ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                     (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged) != FALSE;
    }
    // The link's name is watched, as ln cannot be waited for.
    return filelink::StartHostProgram(L"Z:\\bin\\ln -s \"" + filelink::Widened(unixTarget) + L"\" \"" +
                                      filelink::Widened(unixLink) + L"\"") &&
           PollUntil([&] { return ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Removes a symbolic link made by MakeSymbolicLink (never what it points to); true when it is gone.
inline bool RemoveSymbolicLink(const std::wstring& link)
{
    const std::string unixLink = filelink::UnixPath(link);
    if (unixLink.empty())
        return ::RemoveDirectoryW(link.c_str()) != FALSE || ::DeleteFileW(link.c_str()) != FALSE;
    return filelink::StartHostProgram(L"Z:\\bin\\rm -f \"" + filelink::Widened(unixLink) + L"\"") &&
           PollUntil([&] { return ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

#endif
