// The Unix side of a Windows test under Wine: the Unix path of a file of the prefix, and a shell command
// started from the test. Wine starts a Unix program from CreateProcess, but gives no handle to wait for,
// so a command tells its end through a file it makes, and the test waits for that file.
#ifndef TARNWICK_TESTS_COMMON_UNIXSHELL_H
#define TARNWICK_TESTS_COMMON_UNIXSHELL_H

#include <windows.h>

#include <string>

// The Unix path of a Windows one (Wine's own conversion; drive Z: is the root otherwise); empty when there
// is none.
inline std::string UnixPath(const std::wstring& windowsPath)
{
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto toUnix = kernel ? reinterpret_cast<ToUnixFn>(
                               reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")))
                         : nullptr;
    if (toUnix != nullptr) {
        if (char* converted = toUnix(windowsPath.c_str())) {
            std::string path(converted);
            ::HeapFree(::GetProcessHeap(), 0, converted);
            return path;
        }
    }
    if (windowsPath.size() < 2 || (windowsPath[0] != L'Z' && windowsPath[0] != L'z') || windowsPath[1] != L':')
        return std::string();
    std::string path;
    for (size_t i = 2; i < windowsPath.size(); ++i)
        path += windowsPath[i] == L'\\' ? '/' : static_cast<char>(windowsPath[i]);
    return path;
}

// The Windows path of a Unix one (Wine's own conversion; drive Z: is the root otherwise); empty when it is
// no absolute Unix path.
inline std::wstring DosPath(const std::string& unixPath)
{
    if (unixPath.empty() || unixPath[0] != '/')
        return std::wstring();
    using ToDosFn = wchar_t*(CDECL*)(const char*);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto toDos = kernel ? reinterpret_cast<ToDosFn>(
                              reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")))
                        : nullptr;
    if (toDos != nullptr) {
        if (wchar_t* converted = toDos(unixPath.c_str())) {
            std::wstring path(converted);
            ::HeapFree(::GetProcessHeap(), 0, converted);
            return path;
        }
    }
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}

// Starts "/bin/sh -c <script>" (the script must not hold a double quote); false when it did not start.
inline bool StartUnixShell(const std::string& script)
{
    std::wstring commandLine = L"/bin/sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Wine gives no process for a Unix program: what it leaves in info is whatever lay on its stack (closing
    // the "thread handle" found there once closed the test's own standard output), so nothing of it is
    // closed.
    return ::CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info) != FALSE;
}

#endif
