// Starting a program (usually a helper executable of the tests) as a child process with its own
// environment, and waiting for it with a bound. A child still running when the object goes is ended.
#ifndef TARNWICK_TESTS_COMMON_CHILDPROCESS_H
#define TARNWICK_TESTS_COMMON_CHILDPROCESS_H

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

using EnvironmentOverrides = std::vector<std::pair<std::wstring, std::wstring>>;

// The folder of the running executable, with a trailing backslash.
std::wstring ExecutableDirectory();

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts exe with the arguments; the environment is this process's with the overrides set (an empty
    // value removes the variable). False when the process could not be created.
    bool Start(const std::wstring& exe, const std::wstring& arguments, const EnvironmentOverrides& overrides);

    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }
    bool Running() const;

    // Waits at most timeoutMs for the end; true with the exit code when it ended.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode);

    // Ends the child if it still runs and waits (bounded) for it.
    void Kill();

private:
    PROCESS_INFORMATION m_info{};
};

#endif
