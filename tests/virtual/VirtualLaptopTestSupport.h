// A virtual laptop installed as the machine for the life of a test, and helpers the laptop's tests share.
#ifndef TARNWICK_TESTS_VIRTUAL_VIRTUALLAPTOPTESTSUPPORT_H
#define TARNWICK_TESTS_VIRTUAL_VIRTUALLAPTOPTESTSUPPORT_H

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/machine/DriverClient.h"
#include "engine/machine/Machine.h"
#include "platform/virtual/VirtualLaptop.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "platform/virtual/VirtualStabilityHook.h"

inline const LaptopProfile& ProfileNamed(const char* name)
{
    const LaptopProfile* p = FindLaptopProfile(name);
    if (p == nullptr)
        throw std::runtime_error(std::string("no profile ") + name);
    return *p;
}

// Its cores idle from the first moment, whatever the host does: a test that wants another load (or the
// host's, kRealLoad) sets it, so that no temperature, load or frequency it reads follows the host.
class ScopedLaptop {
public:
    explicit ScopedLaptop(const char* profile, bool publish = false)
        : laptop(ProfileNamed(profile), publish, 0), control(laptop.Control())
    {
        SetMachine(&laptop);
        g_hDriver = INVALID_HANDLE_VALUE;
    }
    ~ScopedLaptop()
    {
        SetMachine(nullptr);
        g_hDriver = INVALID_HANDLE_VALUE;
        SetThreadAffinityMask(GetCurrentThread(), originalMask());
    }

    CVirtualLaptop laptop;
    CVirtualLaptopControl control;

private:
    static DWORD_PTR originalMask()
    {
        DWORD_PTR process = 0, system = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
        return process;
    }
};

// The random stability model seeded by the test for its life, so that its draws are the same at every run:
// TARNWICK_STABILITY_SEED (decimal or 0x hexadecimal) when set, else a fixed seed. The seed is printed, so a
// failure that a changed seed brings out can be repeated with it.
class ScopedStabilitySeed {
public:
    ScopedStabilitySeed()
    {
        char text[32] = {};
        if (GetEnvironmentVariableA("TARNWICK_STABILITY_SEED", text, sizeof text) - 1u < sizeof text - 1)
            seed = std::strtoull(text, nullptr, 0);
        if (seed == 0)
            seed = kDefaultSeed;
        std::printf("stability seed 0x%llx (TARNWICK_STABILITY_SEED repeats it)\n",
                    static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        SeedVirtualStability(seed);
    }
    ~ScopedStabilitySeed() { SeedVirtualStability(0); }
    ScopedStabilitySeed(const ScopedStabilitySeed&) = delete;
    ScopedStabilitySeed& operator=(const ScopedStabilitySeed&) = delete;

    static constexpr uint64_t kDefaultSeed = 0x5EEDC0DE2BADF00Dull;
    uint64_t seed = 0;
};

// Pins the calling thread to one of the laptop's cores through the seam.
inline void PinTo(uint32_t core)
{
    Machine().SetThreadAffinity(GetCurrentThread(), static_cast<DWORD_PTR>(1) << core);
}

// Reads an MSR on a core through the program's own driver client.
inline uint64_t ReadOn(uint32_t core, uint32_t msr)
{
    PinTo(core);
    return ReadMsr64(msr);
}

// Folder of the running test executable, with a trailing backslash.
inline std::wstring ExecutableFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

#endif
