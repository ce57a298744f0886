/*
 * Launches a child process with an edited copy of this process's environment and keeps its handles
 * in m_info until destruction. Start fills m_info, and the running check, the waits and the kill
 * all work on its process handle. Until a Start succeeds that handle is null, so nothing counts as
 * running and waits return false at once. The destructor ends the child before closing the
 * handles, because ending it needs the process handle.
 */
#include "tests/common/ChildProcess.h"

#include <cstdio>
#include <map>

#include "tests/common/PollUntil.h"

std::wstring ExecutableDirectory()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
    std::wstring module(path, n);
    const size_t slash = module.find_last_of(L"\\/");
    // The + 1 keeps the backslash: in "C:\t\a.exe" the last one is at 4, so five characters,
    // "C:\t\", remain.
    return slash == std::wstring::npos ? std::wstring() : module.substr(0, slash + 1);
}

namespace {

// Windows sorts environment blocks by name, case-insensitively.
struct NoCase {
    // Makes an override of "PATH" replace an inherited "Path" instead of adding a second entry.
    bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
};

std::vector<wchar_t> EnvironmentBlock(const EnvironmentOverrides& overrides)
{
    std::map<std::wstring, std::wstring, NoCase> vars;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p != L'\0'; p += wcslen(p) + 1) {
            const std::wstring entry(p);
            // Searching from 1 splits "=C:=C:\" at index 3, into the name "=C:" and the value
            // "C:\".
            const size_t eq = entry.find(L'=', 1);   // entries such as "=C:=C:\" start with '='
            if (eq != std::wstring::npos)
                vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsW(env);
    }
    for (const auto& o : overrides) {
        if (o.second.empty())
            vars.erase(o.first);
        else
            vars[o.first] = o.second;
    }
    std::vector<wchar_t> block;
    for (const auto& v : vars) {
        const std::wstring entry = v.first + L"=" + v.second;
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    // An additional null after the last entry's own marks the end of the block.
    block.push_back(L'\0');
    return block;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    Kill();
    if (m_info.hThread != nullptr)
        CloseHandle(m_info.hThread);
    if (m_info.hProcess != nullptr)
        CloseHandle(m_info.hProcess);
}

bool ChildProcess::Start(const std::wstring& exe, const std::wstring& arguments, const EnvironmentOverrides& overrides)
{
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    // CreateProcessW may write into its command line, so it gets a mutable, null-terminated copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    std::vector<wchar_t> environment = EnvironmentBlock(overrides);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Under Wine a new process now and then dies in Wine's own start-up, before any of its code runs, and
    // CreateProcess then fails with ERROR_INTERNAL_ERROR; that, and only that, is tried again.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), nullptr, &startup, &m_info))
            return true;
        // Read before the fprintf, which could overwrite the thread's last error.
        const DWORD error = GetLastError();
        std::fprintf(stderr, "CreateProcess of %ls failed, error %lu (attempt %d)\n", exe.c_str(), error, attempt);
        if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts)
            return false;
    }
}

bool ChildProcess::Running() const
{
    // A zero timeout only polls: WAIT_TIMEOUT means the process handle is not yet signalled.
    return m_info.hProcess != nullptr && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode)
{
    if (m_info.hProcess == nullptr || WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    if (exitCode != nullptr)
        *exitCode = code;
    return true;
}

void ChildProcess::Kill()
{
    if (Running()) {
        TerminateProcess(m_info.hProcess, 0xDEAD);
        // TerminateProcess returns before the process is gone, hence the wait.
        WaitForSingleObject(m_info.hProcess, kPollBoundMs);
    }
}
