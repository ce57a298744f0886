// Runs a test executable as its child and writes the child's exit code, as Windows keeps it, to the file that
// TARNWICK_EXIT_CODE_FILE names (a Unix path), before it ends itself; its own exit code is the child's.
//
//   record_exit_code.exe <program> [arguments...]
//
// Wine's server kills (SIGKILL) a process that is still there about half a second after its last thread has
// ended. On a loaded machine a test process that passed can take longer than that to leave, and its Unix
// status is then 137 whatever code it gave. The file holds the code it gave; the runner
// (scripts/wine-group.sh) goes by the file and by the status only when there is no file.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The end of the command line's first argument, by the rules for a program's name: up to the closing quote
// when it begins with one, else up to the first blank.
const wchar_t* SkipProgramName(const wchar_t* p)
{
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// A Unix path as the Windows path that names the same file (Wine's own conversion); empty on failure.
std::wstring DosPath(const std::string& unixPath)
{
    using Convert = WCHAR* (CDECL*)(LPCSTR);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (convert == nullptr)
        return {};
    WCHAR* converted = convert(unixPath.c_str());
    if (converted == nullptr)
        return {};
    std::wstring result(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// The child's command line: the rest of this program's, with a program given by its Unix path named by its
// Windows path (the child's own name is then one that Windows programs can use).
std::wstring ChildCommandLine(const wchar_t* rest)
{
    const wchar_t* end = SkipProgramName(rest);
    std::wstring program(rest, static_cast<size_t>(end - rest));
    while (!program.empty() && (program.back() == L' ' || program.back() == L'\t'))
        program.pop_back();
    const bool quoted = !program.empty() && program.front() == L'"';
    std::wstring bare = quoted ? program.substr(1, program.size() >= 2 ? program.size() - 2 : 0) : program;
    if (!bare.empty() && bare.front() == L'/') {
        const int size = WideCharToMultiByte(CP_UTF8, 0, bare.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string unixPath(static_cast<size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, bare.c_str(), -1, unixPath.data(), size, nullptr, nullptr);
        unixPath.resize(unixPath.size() - 1);
        const std::wstring dos = DosPath(unixPath);
        if (!dos.empty())
            bare = dos;
    }
    std::wstring line = L"\"" + bare + L"\"";
    if (*end != L'\0')
        line += L" " + std::wstring(end);
    return line;
}

bool WriteCode(const std::wstring& path, DWORD code)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%lu\n", static_cast<unsigned long>(code));
    DWORD written = 0;
    const bool ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) &&
                    written == static_cast<DWORD>(length) && FlushFileBuffers(file);
    CloseHandle(file);
    return ok;
}

}  // namespace

int wmain()
{
    const wchar_t* rest = SkipProgramName(GetCommandLineW());
    char unixFile[MAX_PATH * 4];
    const DWORD fileLength = GetEnvironmentVariableA("TARNWICK_EXIT_CODE_FILE", unixFile, sizeof unixFile);
    if (*rest == L'\0' || fileLength == 0 || fileLength >= sizeof unixFile) {
        std::fprintf(stderr, "record_exit_code: TARNWICK_EXIT_CODE_FILE=<file> record_exit_code.exe <program> "
                             "[arguments...]\n");
        return 2;
    }
    const std::wstring file = DosPath(unixFile);
    if (file.empty()) {
        std::fprintf(stderr, "record_exit_code: %s has no Windows path\n", unixFile);
        return 2;
    }
    SetEnvironmentVariableW(L"TARNWICK_EXIT_CODE_FILE", nullptr);

    // The child writes where this program writes: its standard handles are passed on as they are.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (h != nullptr && h != INVALID_HANDLE_VALUE)
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    std::wstring line = ChildCommandLine(rest);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &child)) {
        std::fprintf(stderr, "record_exit_code: the program could not be started (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(child.hProcess, &code))
        code = 1;
    CloseHandle(child.hProcess);
    if (!WriteCode(file, code)) {
        std::fprintf(stderr, "record_exit_code: the exit code %lu could not be written\n",
                     static_cast<unsigned long>(code));
        return 2;
    }
    return static_cast<int>(code);
}
