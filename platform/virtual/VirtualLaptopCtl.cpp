// VirtualLaptopCtl: steers a running virtual laptop from the command line (under the same wineserver).
//
//   VirtualLaptopCtl [--pid N] power ac|battery|unknown
//   VirtualLaptopCtl [--pid N] load <core|all> <percent|real>
//   VirtualLaptopCtl [--pid N] fail-msr <msr, hex> <count>
//   VirtualLaptopCtl [--pid N] fail-open <count>
//   VirtualLaptopCtl [--pid N] time-scale <factor>
//   VirtualLaptopCtl [--pid N] stable-vid <FID byte, hex> <VID, hex>
//   VirtualLaptopCtl [--pid N] stability random|strict
//   VirtualLaptopCtl [--pid N] crash-distance <VID steps, 1 to 4>
//   VirtualLaptopCtl [--pid N] state
//
// Without --pid it looks for the one process that runs on a virtual laptop.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "engine/cpu/CpuCodes.h"
#include "platform/virtual/VirtualLaptopControl.h"

namespace {

// The returned 2 lets a caller end with "return Usage()". It marks a command line that could not
// be understood, while 1 is the exit code when no process fits, a core does not exist or the
// laptop refuses a setting.
int Usage()
{
    std::fwprintf(stderr,
                  L"usage: VirtualLaptopCtl [--pid N] power ac|battery|unknown\n"
                  L"       VirtualLaptopCtl [--pid N] load <core|all> <percent|real>\n"
                  L"       VirtualLaptopCtl [--pid N] fail-msr <msr, hex> <count>\n"
                  L"       VirtualLaptopCtl [--pid N] fail-open <count>\n"
                  L"       VirtualLaptopCtl [--pid N] time-scale <factor>\n"
                  L"       VirtualLaptopCtl [--pid N] stable-vid <FID byte, hex> <VID, hex>\n"
                  L"       VirtualLaptopCtl [--pid N] stability random|strict\n"
                  L"       VirtualLaptopCtl [--pid N] crash-distance <VID steps, 1 to 4>\n"
                  L"       VirtualLaptopCtl [--pid N] state\n");
    return 2;
}

// Succeeds only when the whole text is one number in the given base. With base 16 a leading 0x is
// optional, so "1A" and "0x1A" both give 26. The value is written even when the result is false,
// so callers must look at the result first. Null is accepted and refused like empty text, which
// lets the command chain below pass a missing argument straight in.
bool ParseNumber(const wchar_t* text, int base, unsigned long* value)
{
    if (text == nullptr || *text == L'\0')
        return false;
    wchar_t* end = nullptr;
    *value = std::wcstoul(text, &end, base);
    // wcstoul stops at the first character it cannot use: "12x" leaves end at the x and is refused
    // instead of passing as 12.
    return end != nullptr && *end == L'\0';
}

// Every process that has a virtual laptop's control block.
std::vector<DWORD> ProcessesWithLaptops()
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry;
    // The snapshot functions fail unless the size is filled in before the first call.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // Declared inside the loop so that each block is unmapped and closed before the next
        // process is tried; only the process id is kept.
        CSharedLaptopBlock block;
        if (entry.th32ProcessID != GetCurrentProcessId() && block.Open(entry.th32ProcessID))
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

// Prints from two sources: the consistent copy in s for what the laptop publishes, and single
// words read straight from the block for the controls. A control changed after the copy was taken
// can therefore already show here, before its effect on the published state does.
void PrintState(const CVirtualLaptopControl& control)
{
    const VirtualLaptopBlock* b = control.Block();
    VirtualLaptopState s;
    if (!control.ReadState(&s)) {
        std::fwprintf(stderr, L"the laptop's state did not settle; try again\n");
        return;
    }
    const int32_t line = LoadShared(&b->acLineStatus);
    std::wprintf(L"profile %hs, process %lu, %lu cores, TJmax %lu, power %ls, time scale %lu, device opens %lu, "
                 L"service removals %lu\n",
                 b->profile, static_cast<unsigned long>(b->processId), static_cast<unsigned long>(s.coreCount),
                 static_cast<unsigned long>(b->tjMax),
                 line == kPowerOnAc ? L"AC" : line == kPowerOnBattery ? L"battery" : L"unknown",
                 static_cast<unsigned long>(LoadShared(&b->timeScale)),
                 static_cast<unsigned long>(s.deviceOpenCount), static_cast<unsigned long>(s.driverServiceRemovals));
    std::wprintf(L"stability %ls, crash %lu VID steps below the stable VID\n",
                 LoadShared(&b->stabilityModel) == kStabilityStrict ? L"strict" : L"random",
                 static_cast<unsigned long>(LoadShared(&b->crashVidDistance)));
    // The core count is copied from shared memory without a limit, so the array size bounds the
    // loop as well.
    for (uint32_t c = 0; c < s.coreCount && c < static_cast<uint32_t>(kMaxVirtualCores); ++c) {
        const VirtualCoreState& k = s.cores[c];
        const int32_t load = LoadShared(&b->coreLoadPercent[c]);
        // Temperature and load are stored as integers in thousandths: 61500 prints as 61.5 C, and
        // 437 as 43.7 %.
        std::wprintf(L"core %lu: FID 0x%02lX (x%.1f%ls) VID 0x%02lX (%.4f V), requested 0x%02lX/0x%02lX, "
                     L"modulation 0x%02lX, %.1f C, load %.1f %% (%ls), stable VID now 0x%02lX, thermal reads %lu\n",
                     static_cast<unsigned long>(c), static_cast<unsigned long>(k.fid),
                     static_cast<double>(FidToMultiplier(static_cast<int>(k.fid))),
                     (k.fid & kFidSuperLfm) ? L" SLFM" : L"", static_cast<unsigned long>(k.vid),
                     static_cast<double>(VidToVoltsWith(static_cast<int>(k.vid), 25, 1425)),
                     static_cast<unsigned long>(k.requestedFid), static_cast<unsigned long>(k.requestedVid),
                     static_cast<unsigned long>(k.clockModulation), k.temperatureMilliC / 1000.0,
                     k.loadPermille / 10.0, load == kRealLoad ? L"real" : L"set",
                     static_cast<unsigned long>(k.stableVid), static_cast<unsigned long>(k.thermalReads));
    }
    std::wprintf(L"hidden stable VIDs (cold):");
    // Needs no second bound, because ReadLaptopState has already cut this count to the size of the
    // array.
    for (uint32_t i = 0; i < s.stableVidCount; ++i)
        std::wprintf(L" 0x%02lX:0x%02lX", static_cast<unsigned long>(s.stableVids[i].fid),
                     static_cast<unsigned long>(s.stableVids[i].vid));
    std::wprintf(L"\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Index of the command word; "--pid N" moves it on by two. For "--pid 1234 load all 50" it
    // becomes 3, so a below is "all" and b is "50".
    int i = 1;
    DWORD pid = 0;
    if (i + 1 < argc && std::wcscmp(argv[i], L"--pid") == 0) {
        unsigned long n = 0;
        if (!ParseNumber(argv[i + 1], 10, &n))
            return Usage();
        pid = static_cast<DWORD>(n);
        i += 2;
    }
    if (i >= argc)
        return Usage();

    // 0 stands for "no process named", so "--pid 0" starts the search as well.
    if (pid == 0) {
        const std::vector<DWORD> found = ProcessesWithLaptops();
        // Anything but exactly one match stops here: a command must not steer a laptop picked by
        // chance, so the candidates are listed for the user to choose from.
        if (found.size() != 1) {
            std::fwprintf(stderr, L"%ls; name one with --pid\n",
                          found.empty() ? L"no process runs on a virtual laptop" : L"several processes run on virtual laptops");
            for (DWORD p : found)
                std::fwprintf(stderr, L"  %lu\n", static_cast<unsigned long>(p));
            return 1;
        }
        pid = found[0];
    }
    CVirtualLaptopControl control;
    if (!control.Open(pid)) {
        std::fwprintf(stderr, L"process %lu runs on no virtual laptop\n", static_cast<unsigned long>(pid));
        return 1;
    }

    const std::wstring command = argv[i];
    // Missing arguments are null. As they are taken in order, a non-null b implies a non-null a,
    // which is why the two-argument commands test b alone. Further arguments are ignored.
    const wchar_t* a = i + 1 < argc ? argv[i + 1] : nullptr;
    const wchar_t* b = i + 2 < argc ? argv[i + 2] : nullptr;
    // Filled by the conditions of the chain below. A number that does not parse makes its
    // condition false, and control then falls through to the usage text at the end.
    unsigned long n = 0, m = 0;
    if (command == L"power" && a != nullptr) {
        const std::wstring source = a;
        if (source == L"ac")
            control.SetPowerSource(kPowerOnAc);
        else if (source == L"battery")
            control.SetPowerSource(kPowerOnBattery);
        else if (source == L"unknown")
            control.SetPowerSource(kPowerUnknown);
        else
            return Usage();
    } else if (command == L"load" && b != nullptr) {
        // "real" keeps this initial value; otherwise it is replaced by a percentage from 0 to 100.
        int32_t percent = kRealLoad;
        if (std::wcscmp(b, L"real") != 0) {
            if (!ParseNumber(b, 10, &m) || m > 100)
                return Usage();
            percent = static_cast<int32_t>(m);
        }
        // The cores to change form a half-open range: "all" on two cores gives 0 to 2, core "1"
        // gives 1 to 2. Both bounds are checked against the laptop's count, so the result of
        // SetCoreLoad is not needed in the loop.
        const uint32_t cores = control.Block()->coreCount;
        uint32_t first = 0, last = cores;
        if (std::wcscmp(a, L"all") != 0) {
            if (!ParseNumber(a, 10, &n) || n >= cores) {
                std::fwprintf(stderr, L"the laptop has no core %ls\n", a);
                return 1;
            }
            first = static_cast<uint32_t>(n);
            last = first + 1;
        }
        for (uint32_t core = first; core < last; ++core)
            control.SetCoreLoad(core, percent);
    } else if (command == L"fail-msr" && b != nullptr && ParseNumber(a, 16, &n) && ParseNumber(b, 10, &m)) {
        // The register is read as hexadecimal and the count as decimal, so "10 10" means MSR 0x10
        // and ten reads.
        if (!control.FailMsrReads(static_cast<uint32_t>(n), static_cast<uint32_t>(m))) {
            std::fwprintf(stderr, L"every MSR failure slot is in use\n");
            return 1;
        }
    } else if (command == L"fail-open" && a != nullptr && ParseNumber(a, 10, &n)) {
        control.FailDeviceOpens(static_cast<uint32_t>(n));
    } else if (command == L"time-scale" && a != nullptr && ParseNumber(a, 10, &n) && n >= 1) {
        // A factor of 0 is turned away by the condition above, although the controller would
        // accept it and count it as 1.
        control.SetTimeScale(static_cast<uint32_t>(n));
    } else if (command == L"stable-vid" && b != nullptr && ParseNumber(a, 16, &n) && ParseNumber(b, 16, &m)) {
        // The FID byte as "state" lists it (Super LFM states carry 0x80), the cold threshold of that ratio.
        if (!control.SetStableVid(static_cast<uint32_t>(n), static_cast<uint32_t>(m))) {
            // SetStableVid has two reasons to refuse but returns only false, so the VID is tested
            // again to choose the message. A VID of 0x40 gets the first one; with 0x3F or less the
            // FID byte must be the cause.
            if (m > static_cast<unsigned long>(kVidMask))
                std::fwprintf(stderr, L"a VID is at most 0x3F\n");
            else
                std::fwprintf(stderr, L"the processor runs no FID byte 0x%02lX; \"state\" lists them\n", n);
            return 1;
        }
    } else if (command == L"stability" && a != nullptr &&
               (std::wcscmp(a, L"random") == 0 || std::wcscmp(a, L"strict") == 0)) {
        // The condition has let only the two known words through, so whatever is not "strict" is
        // "random" here.
        control.SetStabilityModel(std::wcscmp(a, L"strict") == 0 ? kStabilityStrict : kStabilityRandom);
    } else if (command == L"crash-distance" && a != nullptr && ParseNumber(a, 10, &n)) {
        // The range is left to the controller, which keeps the limit in one place; the message
        // prints the same constant.
        if (!control.SetCrashVidDistance(static_cast<uint32_t>(n))) {
            std::fwprintf(stderr, L"the distance is 1 to %d VID steps\n", kCrashVidDistance);
            return 1;
        }
    } else if (command == L"state") {
        PrintState(control);
    } else {
        // Unknown commands, missing arguments and numbers that do not parse all end here.
        return Usage();
    }
    return 0;
}
