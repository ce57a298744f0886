// Start-up of Tarnwick.exe on the virtual laptop under a warm Wine: from process creation to the main
// window shown, median of repeated starts (each ended in order through the window's Exit). Prints; never
// judges. The aim is at most one second without the start-up's deliberate waits: the delay before Windows
// Vista and the driver's 300 ms retries do not occur here (Wine reports Windows 7 and the virtual device
// opens at the first try); the engine's measurement of the highest bus ratio does (20 reads 10 ms apart on
// each of up to four cores), so the same sleeps are timed here and the figure is also given without them.
//
// Run it in the build tree's prefix with a display and a running wineserver, as the tests run, e.g.
//   source scripts/common.sh; start_xvfb; start_wineserver
//   $WINE build/x64/bench/startup_bench.exe [starts, default 9]; stop_started
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CVelthorncascadeDlg.h"
#include "platform/virtual/LaptopProfileModel.h"
#include "tests/common/AcceptedAgreements.h"
#include "tests/common/MainWindowSearch.h"
#include "tests/common/PollUntil.h"

namespace {

constexpr DWORD kPollMs = 2;
constexpr DWORD kStartBoundMs = 60000;
constexpr DWORD kExitBoundMs = 30000;
// The engine's start-up: one 10 ms settle before it reads the limits, then 20 reads of IA32_PERF_STATUS
// 10 ms apart on each of at most four cores (engine/CpuEnginePStates.cpp).
constexpr DWORD kRatioReadPauseMs = 10;
constexpr unsigned kRatioReadsPerCore = 20;
constexpr unsigned kRatioMeasuredCores = 4;

double NowMs()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring ProgramPath()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring module(path, n);
    // Benchmarks live in <tree>\bench, the program in <tree>\bin.
    return module.substr(0, module.find_last_of(L"\\/") + 1) + L"..\\bin\\Tarnwick.exe";
}

struct Sample {
    double shownMs = -1;  // process creation to the main window shown
    double exitMs = -1;   // Exit to the process's end
};

// One start, ended in order; negative times when a step did not happen in time.
Sample StartOnce(const std::wstring& program)
{
    Sample sample;
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const double start = NowMs();
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return sample;
    HWND shown = nullptr;
    PollUntil(
        [&] {
            const HWND window = FindMainWindow(info.dwProcessId);
            if (window != nullptr && IsWindowVisible(window))
                shown = window;
            return shown != nullptr || WaitForSingleObject(info.hProcess, 0) != WAIT_TIMEOUT;
        },
        kStartBoundMs, kPollMs);
    if (shown != nullptr) {
        sample.shownMs = NowMs() - start;
        const double exitStart = NowMs();
        PostMessageW(shown, WM_COMMAND, MAKEWPARAM(ID_TRAY_EXIT, 0), 0);
        if (WaitForSingleObject(info.hProcess, kExitBoundMs) == WAIT_OBJECT_0)
            sample.exitMs = NowMs() - exitStart;
    }
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info.hProcess, 0xDEAD);
        WaitForSingleObject(info.hProcess, kExitBoundMs);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return sample;
}

// How long the engine's deliberate sleeps take on this machine for a processor of that many cores.
double DeliberateWaitsMs(unsigned cores)
{
    const unsigned sleeps = 1 + std::min(cores, kRatioMeasuredCores) * kRatioReadsPerCore;
    const double start = NowMs();
    for (unsigned i = 0; i < sleeps; ++i)
        Sleep(kRatioReadPauseMs);
    return NowMs() - start;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (GetEnvironmentVariableW(L"TARNWICK_VIRTUAL_LAPTOP", nullptr, 0) <= 1)
        SetEnvironmentVariableW(L"TARNWICK_VIRTUAL_LAPTOP", L"core2duo-mobile");
    const std::wstring program = ProgramPath();
    wchar_t profileName[64] = {};
    GetEnvironmentVariableW(L"TARNWICK_VIRTUAL_LAPTOP", profileName, 64);
    std::string profileText;
    for (const wchar_t* p = profileName; *p != L'\0'; ++p)
        profileText += static_cast<char>(*p & 0x7F);
    const LaptopProfile* profile = FindLaptopProfile(profileText.c_str());
    if (profile == nullptr) {
        std::printf("startup_bench: no virtual laptop profile \"%s\"\n", profileText.c_str());
        return 1;
    }

    // Every start goes straight to the main window: the first-run agreements are accepted beforehand. The
    // first start warms Wine (its libraries, the desktop process) and makes the configuration.
    if (!StoreAcceptedAgreements(profile->signature)) {
        std::printf("startup_bench: the accepted agreements could not be stored\n");
        return 1;
    }
    const Sample warm = StartOnce(program);
    std::printf("warm-up start: main window shown after %.0f ms\n", warm.shownMs);

    std::vector<double> shown, exits;
    for (int i = 0; i < starts; ++i) {
        const Sample s = StartOnce(program);
        std::printf("start %d: shown after %.0f ms, ended %.0f ms after Exit\n", i + 1, s.shownMs, s.exitMs);
        if (s.shownMs >= 0)
            shown.push_back(s.shownMs);
        if (s.exitMs >= 0)
            exits.push_back(s.exitMs);
    }
    const double median = Median(shown);
    const double waits = DeliberateWaitsMs(profile->coreCount);
    std::printf("startup_bench: process start to main window shown on '%s', median of %zu warm starts: %.0f ms\n",
                profileText.c_str(), shown.size(), median);
    std::printf("startup_bench: the engine's deliberate waits for %u cores take %.0f ms here; without them: %.0f ms "
                "(aim: at most 1000 ms)\n",
                profile->coreCount, waits, median - waits);
    std::printf("startup_bench: Exit to process end, median: %.0f ms\n", Median(exits));
    if (shown.size() != static_cast<size_t>(starts))
        std::printf("startup_bench: %d of %d starts showed no main window in time\n",
                    starts - static_cast<int>(shown.size()), starts);
    return 0;
}
