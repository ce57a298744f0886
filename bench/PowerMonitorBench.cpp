// What the open power monitor costs: Tarnwick.exe on the virtual laptop (two cores) beside about a
// hundred idle processes, the processor time of its user-interface thread and of all its other threads
// (the engine's workers, and the policy manager's monitor, which only takes snapshots while the process
// list is attached) over a measuring period with the window closed, then open on each page in turn. Shares
// are of one core; "window" is the user-interface thread plus what the other threads spend beyond their
// share with the window closed (the monitor's process snapshots, once the application page was opened).
// Thread times count in 10 ms steps: a 10 s period resolves 0.1 %. Prints; never judges. The aim is an
// open window under 1 % of a core.
//
// Run it in the build tree's prefix with a display and a running wineserver, as the tests run, e.g.
//   source scripts/common.sh; start_xvfb; start_wineserver
//   $WINE build/x64/bench/power_monitor_bench.exe [seconds per period, default 10]; stop_started
// With the argument "sleep" it is one of the idle processes itself.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/CVelthorncascadeDlg.h"
#include "platform/virtual/LaptopProfileModel.h"
#include "tests/common/AcceptedAgreements.h"
#include "tests/common/TopLevelWindow.h"

namespace {

constexpr int kIdleProcesses = 90;  // with Wine's own processes, about a hundred
constexpr DWORD kBoundMs = 60000;

std::wstring Beside(const wchar_t* relative)
{
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring module(path, n);
    return module.substr(0, module.find_last_of(L"\\/") + 1) + relative;
}

bool Start(const std::wstring& exe, const std::wstring& args, PROCESS_INFORMATION* pi)
{
    std::wstring command = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != FALSE;
}

uint64_t ThreadTime(DWORD tid)
{
    HANDLE t = OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid);
    if (!t)
        return 0;
    FILETIME c, e, k, u;
    uint64_t total = 0;
    if (GetThreadTimes(t, &c, &e, &k, &u))
        total = (static_cast<uint64_t>(k.dwHighDateTime) << 32 | k.dwLowDateTime) +
                (static_cast<uint64_t>(u.dwHighDateTime) << 32 | u.dwLowDateTime);
    CloseHandle(t);
    return total;
}

// 100-ns units of the user-interface thread and of all other threads of the process.
void ProcessTimes(DWORD pid, DWORD uiThread, uint64_t* ui, uint64_t* others)
{
    *ui = *others = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te{};
    te.dwSize = sizeof te;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te)) {
        if (te.th32OwnerProcessID != pid)
            continue;
        if (te.th32ThreadID == uiThread)
            *ui += ThreadTime(te.th32ThreadID);
        else
            *others += ThreadTime(te.th32ThreadID);
    }
    CloseHandle(snap);
}

// The other threads' share with the window closed, against which an open window's cost is counted.
double g_closedOthers = -1.0;

void Measure(const char* what, DWORD pid, DWORD uiThread, DWORD seconds)
{
    uint64_t ui0, ot0, ui1, ot1;
    ProcessTimes(pid, uiThread, &ui0, &ot0);
    const ULONGLONG start = GetTickCount64();
    Sleep(seconds * 1000);
    ProcessTimes(pid, uiThread, &ui1, &ot1);
    const double wall = static_cast<double>(GetTickCount64() - start) * 10000.0;
    const double ui = 100.0 * static_cast<double>(ui1 - ui0) / wall;
    const double others = 100.0 * static_cast<double>(ot1 - ot0) / wall;
    if (g_closedOthers < 0.0)
        g_closedOthers = others;
    std::printf("power_monitor_bench: %-32s user-interface thread %5.2f %% of a core, other threads %5.2f %%"
                " (window: %5.2f %%)\n",
                what, ui, others, ui + others - g_closedOthers);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(INFINITE);
        return 0;
    }
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::max(1, std::atoi(argv[1]))) : 10;
    SetEnvironmentVariableW(L"TARNWICK_VIRTUAL_LAPTOP", L"core2duo-mobile");
    const LaptopProfile* profile = FindLaptopProfile("core2duo-mobile");
    if (!profile || !StoreAcceptedAgreements(profile->signature)) {
        std::printf("power_monitor_bench: the virtual laptop could not be prepared\n");
        return 1;
    }
    std::vector<PROCESS_INFORMATION> idle;
    for (int i = 0; i < kIdleProcesses; ++i) {
        PROCESS_INFORMATION pi = {};
        if (Start(Beside(L"power_monitor_bench.exe"), L"sleep", &pi))
            idle.push_back(pi);
    }
    PROCESS_INFORMATION program = {};
    if (!Start(Beside(L"..\\bin\\Tarnwick.exe"), L"", &program)) {
        std::printf("power_monitor_bench: Tarnwick.exe did not start\n");
        return 1;
    }
    HWND main = WaitForTopLevel(program.dwProcessId, nullptr, L"Tarnwick", kBoundMs);
    int result = 1;
    if (main) {
        const DWORD uiThread = GetWindowThreadProcessId(main, nullptr);
        std::printf("power_monitor_bench: %zu idle processes beside it, %lu s per period\n", idle.size(), seconds);
        Sleep(2000);
        Measure("window closed", program.dwProcessId, uiThread, seconds);
        SendMessageW(main, WM_COMMAND, ID_TRAY_POWERMONITOR, 0);
        HWND sheet = WaitForTopLevel(program.dwProcessId, nullptr, L"Power Monitor", kBoundMs);
        if (sheet) {
            const char* pages[] = {"open, CPU Power Info", "open, Application Power Info", "open, CPU Power States",
                                   "open, ACPI P-State Viewer"};
            for (int page = 0; page < 4; ++page) {
                SendMessageW(sheet, PSM_SETCURSEL, page, 0);
                Sleep(1000);
                Measure(pages[page], program.dwProcessId, uiThread, seconds);
            }
            SendMessageW(sheet, WM_CLOSE, 0, 0);
            Sleep(1000);
            Measure("closed again", program.dwProcessId, uiThread, seconds);
            result = 0;
        }
        SendMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
        WaitForSingleObject(program.hProcess, 30000);
    }
    TerminateProcess(program.hProcess, 1);
    for (PROCESS_INFORMATION& pi : idle) {
        TerminateProcess(pi.hProcess, 0);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    return result;
}
