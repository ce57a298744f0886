#include "engine/config/SessionToken.h"

#include <windows.h>

#include <ctime>
#include <mutex>
#include <random>
#include "platform/system/SystemLibrary.h"

namespace {

using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID buffer, ULONG length);

// The system's secure generator (RtlGenRandom, exported by advapi32 as SystemFunction036 on every Windows
// the program runs on), bound by name once.
RtlGenRandomFn SecureRandom()
{
    static const RtlGenRandomFn fn = [] {
        HMODULE advapi = LoadSystemLibrary(L"advapi32.dll");
        return advapi != nullptr
                   ? reinterpret_cast<RtlGenRandomFn>(GetProcAddress(advapi, "SystemFunction036"))
                   : nullptr;
    }();
    return fn;
}

// The fallback: one generator for the whole process, seeded once. (The C library's rand keeps its state
// per thread and a seed from the clock repeats within a second, so two tokens could come out equal.)
std::mt19937& FallbackGenerator()
{
    static std::mt19937 generator = [] {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        std::seed_seq seed{static_cast<uint32_t>(std::time(nullptr)), static_cast<uint32_t>(GetCurrentProcessId()),
                           static_cast<uint32_t>(counter.QuadPart), static_cast<uint32_t>(counter.QuadPart >> 32),
                           static_cast<uint32_t>(GetTickCount())};
        return std::mt19937(seed);
    }();
    return generator;
}

std::mutex g_fallbackLock;

}  // namespace

void MakeSessionToken(SessionToken* token)
{
    // Each byte comes from the secure source as it is, so every byte value is equally likely.
    const RtlGenRandomFn random = SecureRandom();
    if (random != nullptr && random(token->data(), static_cast<ULONG>(token->size())))
        return;
    std::lock_guard<std::mutex> hold(g_fallbackLock);
    std::mt19937& generator = FallbackGenerator();
    for (uint8_t& b : *token)
        b = static_cast<uint8_t>(generator() >> 24);
}
