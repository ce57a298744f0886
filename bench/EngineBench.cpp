// The engine governing the virtual laptop: its own CPU time (the power-source thread and every worker,
// the simulated device requests included) as a fraction of wall time, and the reaction from a load step
// (set through the laptop's control block) to the raised P-state (every core's FID sent). Medians over
// repeated windows and steps. Prints; never judges.
//
//   engine_bench [seconds per CPU window, default 4] [windows, default 5] [load steps, default 15]
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/machine/AcpiWmi.h"
#include "engine/core/CpuEngine.h"
#include "engine/machine/DriverClient.h"
#include "platform/virtual/VirtualLaptop.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "tests/common/PollUntil.h"

namespace {

double NowMs()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Kernel and user time of the engine's threads (or of the power-source thread alone), in milliseconds.
double EngineCpuMs(const CCpuEngine& e, bool powerSourceOnly = false)
{
    std::vector<HANDLE> threads = e.Threads();   // the power-source thread first
    if (powerSourceOnly)
        threads.resize(1);
    double ms = 0;
    for (HANDLE h : threads) {
        FILETIME created, ended, kernel, user;
        if (h == nullptr || !GetThreadTimes(h, &created, &ended, &kernel, &user))
            continue;
        const auto value = [](const FILETIME& t) {
            return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
        };
        ms += (value(kernel) + value(user)) / 10000.0;
    }
    return ms;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The platform's floor: threads that only wait on periodic timers, one at 50 ms (as the power-source
// thread) and one at 100 ms per core (as the workers), measured as the engine is. Under Wine waking a
// thread costs far more than on Windows; the engine's figure reads against this one.
double BareWaitFraction(unsigned cores, double seconds)
{
    struct Waiter {
        HANDLE timer;
        HANDLE stop;
        static DWORD WINAPI Run(void* p)
        {
            Waiter* w = static_cast<Waiter*>(p);
            const HANDLE waits[2] = {w->timer, w->stop};
            while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            }
            return 0;
        }
    };
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<Waiter> waiters(cores + 1);
    std::vector<HANDLE> threads;
    for (size_t i = 0; i < waiters.size(); ++i) {
        waiters[i].timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        waiters[i].stop = stop;
        LARGE_INTEGER due;
        due.QuadPart = -10000;
        SetWaitableTimer(waiters[i].timer, &due, i == 0 ? 50 : 100, nullptr, nullptr, FALSE);
        threads.push_back(CreateThread(nullptr, 0, Waiter::Run, &waiters[i], 0, nullptr));
    }
    auto cpu = [&threads] {
        double ms = 0;
        for (HANDLE h : threads) {
            FILETIME created, ended, kernel, user;
            if (GetThreadTimes(h, &created, &ended, &kernel, &user))
                ms += (static_cast<double>((static_cast<uint64_t>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime) +
                       static_cast<double>((static_cast<uint64_t>(user.dwHighDateTime) << 32) | user.dwLowDateTime)) /
                      10000.0;
        }
        return ms;
    };
    const double cpu0 = cpu(), wall0 = NowMs();
    Sleep(static_cast<DWORD>(seconds * 1000));
    const double fraction = (cpu() - cpu0) / (NowMs() - wall0);
    SetEvent(stop);
    for (size_t i = 0; i < threads.size(); ++i) {
        WaitForSingleObject(threads[i], INFINITE);
        CloseHandle(threads[i]);
        CloseHandle(waiters[i].timer);
    }
    CloseHandle(stop);
    return fraction;
}

bool AllCoresSent(const CCpuEngine& e, int fid)
{
    for (unsigned c = 0; c < e.CoreCount(); ++c)
        if (e.Readings(c).setFid != fid)
            return false;
    return true;
}

// Waits until every core was sent the FID byte, or the time is up; the milliseconds it took, or -1.
double WaitForFid(const CCpuEngine& e, int fid, DWORD timeoutMs)
{
    const double start = NowMs();
    return PollUntil([&] { return AllCoresSent(e, fid); }, timeoutMs, 1) ? NowMs() - start : -1;
}

void Run(const char* profileName, double windowSeconds, int windows, int steps)
{
    const LaptopProfile* profile = FindLaptopProfile(profileName);
    if (profile == nullptr)
        return;
    CVirtualLaptop laptop(*profile, false);
    CVirtualLaptopControl control(laptop.Control());
    SetMachine(&laptop);
    if (!OpenDriverDevice()) {
        std::printf("%s: the virtual device did not open\n", profileName);
        SetMachine(nullptr);
        return;
    }
    for (uint32_t c = 0; c < profile->coreCount; ++c)
        control.SetCoreLoad(c, 0);

    std::unique_ptr<CCpuEngine> engine(new CCpuEngine());
    // The engine's start-up diagnostics go to its standard output; keep them out of the figures.
    const int saved = _dup(1);
    const int nul = _open("NUL", _O_WRONLY);
    if (nul >= 0)
        _dup2(nul, 1);
    engine->Initialize();
    if (nul >= 0) {
        _dup2(saved, 1);
        _close(nul);
    }
    _close(saved);
    CpuManagementSettings settings;   // up at 60 %, down below 40 %, 200 ms minimum times
    engine->ApplySettings(settings);
    engine->StartGovernor();
    const CCpuEngine& e = *engine;
    const int lowFid = e.PState(0).fid;
    const int highFid = e.PState(e.PStateCount() - 1).fid;
    std::printf("%s: %u cores governed %s, %zu P-states, FID 0x%X..0x%X\n", profileName, e.CoreCount(),
                e.PerCoreControl() ? "core by core" : "as a package", e.PStateCount(), lowFid, highFid);

    // CPU time while governing, with the load moving between idle and busy every second.
    std::vector<double> fractions;
    double totalCpu = 0, totalWall = 0;
    const double power0 = EngineCpuMs(e, true);
    for (int w = 0; w < windows; ++w) {
        const double cpu0 = EngineCpuMs(e), wall0 = NowMs();
        while (NowMs() - wall0 < windowSeconds * 1000.0) {
            const int second = static_cast<int>((NowMs() - wall0) / 1000.0);
            for (uint32_t c = 0; c < profile->coreCount; ++c)
                control.SetCoreLoad(c, (second + static_cast<int>(c)) % 2 ? 90 : 5);
            Sleep(50);
        }
        const double cpu = EngineCpuMs(e) - cpu0, wall = NowMs() - wall0;
        fractions.push_back(cpu / wall);
        totalCpu += cpu;
        totalWall += wall;
    }
    std::printf("  engine CPU time / wall time: median %.4f %% over %d windows of %.1f s (all: %.4f %%; thread "
                "times count in the system's timer ticks)\n",
                100.0 * Median(fractions), windows, windowSeconds, 100.0 * totalCpu / totalWall);
    std::printf("  of which the power-source thread: %.4f %%\n", 100.0 * (EngineCpuMs(e, true) - power0) / totalWall);
    std::printf("  bare timer waits of the same threads, for comparison: %.4f %%\n",
                100.0 * BareWaitFraction(e.CoreCount(), windowSeconds * windows));

    // Reaction to a load step on the last core, from a settled idle state.
    std::vector<double> reactions;
    int missed = 0;
    const double settleMs = settings.tunables.increaseTimeMs + 500.0;
    for (int s = 0; s < steps; ++s) {
        for (uint32_t c = 0; c < profile->coreCount; ++c)
            control.SetCoreLoad(c, 0);
        if (WaitForFid(e, lowFid, 10000) < 0) {
            ++missed;
            continue;
        }
        Sleep(static_cast<DWORD>(settleMs));
        // Stagger the step against the workers' 100 ms ticks.
        Sleep(static_cast<DWORD>((s * 37) % 100));
        if (e.PerCoreControl()) {
            for (uint32_t c = 0; c < profile->coreCount; ++c)
                control.SetCoreLoad(c, 100);
        } else {
            control.SetCoreLoad(profile->coreCount - 1, 100);
        }
        const double ms = WaitForFid(e, highFid, 10000);
        if (ms < 0)
            ++missed;
        else
            reactions.push_back(ms);
    }
    std::sort(reactions.begin(), reactions.end());
    std::printf("  reaction to a load step: median %.0f ms, min %.0f ms, max %.0f ms over %zu steps (%d missed); "
                "policy increase time %d ms\n",
                Median(reactions), reactions.empty() ? 0.0 : reactions.front(),
                reactions.empty() ? 0.0 : reactions.back(), reactions.size(), missed, settings.tunables.increaseTimeMs);

    AcpiPssTable* acpi = engine->AcpiTableToFree();
    engine.reset();
    FreeAcpiPssTable(acpi);
    g_hDriver = INVALID_HANDLE_VALUE;
    SetMachine(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    const double windowSeconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const int windows = argc > 2 ? std::atoi(argv[2]) : 5;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 15;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Run("core2duo-mobile", windowSeconds > 0 ? windowSeconds : 4.0, windows > 0 ? windows : 5, steps > 0 ? steps : 15);
    Run("nehalem-percore", windowSeconds > 0 ? windowSeconds : 4.0, windows > 0 ? windows : 5, steps > 0 ? steps : 15);
    return 0;
}
