// The main of every Windows test executable: GoogleTest's, and then the exit code written to the file that
// TARNWICK_EXIT_CODE_FILE names (a Unix path), as the last thing the program does.
//
// Wine's server kills (SIGKILL) a process that is still there about half a second after its last thread has
// ended. On a loaded machine a test process that passed can take longer than that to leave, and its Unix
// status is then 137 whatever code it gave. The runner (scripts/wine-group.sh) goes by the file when the
// process was killed that way.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/common/UnixShell.h"

namespace {

// The file named by the runner, taken out of the environment so that no program a test starts (another
// test executable among them) writes it.
std::wstring TakeCodeFile()
{
    char unixFile[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableA("TARNWICK_EXIT_CODE_FILE", unixFile, sizeof unixFile);
    if (length == 0 || length >= sizeof unixFile)
        return {};
    SetEnvironmentVariableA("TARNWICK_EXIT_CODE_FILE", nullptr);
    std::wstring file = DosPath(unixFile);
    if (file.empty())
        std::fprintf(stderr, "test main: %s has no Windows path; the exit code is not recorded\n", unixFile);
    return file;
}

void RecordCode(const std::wstring& path, int code)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%d\n", code);
        DWORD written = 0;
        ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) &&
             written == static_cast<DWORD>(length) && FlushFileBuffers(file);
        CloseHandle(file);
    }
    if (!ok)
        std::fprintf(stderr, "test main: the exit code %d could not be recorded (error %lu)\n", code,
                     static_cast<unsigned long>(GetLastError()));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::wstring codeFile = TakeCodeFile();
    testing::InitGoogleMock(&argc, argv);
    const int code = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    if (!codeFile.empty())
        RecordCode(codeFile, code);
    return code;
}
