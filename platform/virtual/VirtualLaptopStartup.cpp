/*
 * Decides from environment variables whether the process runs on a virtual laptop, and sets one up
 * if so. The profile name and the stability model are checked first, so a bad value fails before
 * anything is created. The laptop is then built, its start-up settings go into its control block,
 * and only after that is it made the machine and given to the fault hook. The installed laptop is
 * kept in one global pointer, which also turns repeated calls into no-ops.
 */
#include "platform/virtual/VirtualLaptopStartup.h"

#include <windows.h>

#include <vector>

#include "engine/machine/Machine.h"
#include "platform/virtual/LaptopProfileModel.h"
#include "platform/virtual/VirtualLaptop.h"
#include "platform/virtual/VirtualLaptopControl.h"
#include "platform/virtual/VirtualStabilityHook.h"

namespace {

CVirtualLaptop* g_laptop = nullptr;

std::wstring Widen(const char* text)
{
    std::wstring w;
    // The step through unsigned char prevents sign extension: where char is signed, byte 0xE9
    // would otherwise become 0xFFE9 instead of 0x00E9.
    for (; *text != '\0'; ++text)
        w += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return w;
}

std::wstring KnownProfiles()
{
    std::wstring list;
    for (size_t i = 0; i < LaptopProfileCount(); ++i) {
        if (i != 0)
            list += L", ";
        list += Widen(LaptopProfileAt(i).name);
    }
    return list;
}

// The count in TARNWICK_VIRTUAL_FAIL_OPENS; 0 when it is missing or not a decimal number.
uint32_t FailOpensFromEnvironment()
{
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(TARNWICK_VIRTUAL_FAIL_OPENS_VARIABLE, value, 16);
    // When the value fits, the call returns its length without the terminator; when it does not,
    // the size needed. So 16 or more means the buffer holds no usable text.
    if (length == 0 || length >= 16)
        return 0;
    uint64_t count = 0;
    for (const wchar_t* p = value; *p != L'\0'; ++p) {
        if (*p < L'0' || *p > L'9')
            return 0;
        // The check after every digit keeps the 64-bit sum far from overflow: it is at most
        // 4294967295 before the next multiplication. "4294967296" gives 0.
        count = count * 10 + static_cast<uint32_t>(*p - L'0');
        if (count > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<uint32_t>(count);
}

// The stability model TARNWICK_VIRTUAL_STABILITY names: kStabilityRandom when it is missing, empty or
// "random", kStabilityStrict for "strict"; false for anything else.
bool StabilityModelFromEnvironment(uint32_t* model)
{
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(TARNWICK_VIRTUAL_STABILITY_VARIABLE, value, 16);
    // A value too long for the buffer can be neither known word, so it is refused and not treated
    // as missing.
    if (length >= 16)
        return false;
    const std::wstring name(value, length);
    if (name.empty() || name == L"random")
        *model = kStabilityRandom;
    else if (name == L"strict")
        *model = kStabilityStrict;
    else
        return false;
    return true;
}

}  // namespace

bool InstallVirtualLaptopFromEnvironment(std::wstring* error)
{
    if (g_laptop != nullptr)
        return true;
    // This size includes the terminator: 0 means not set, 1 means set but empty.
    const DWORD needed = GetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, nullptr, 0);
    if (needed <= 1)
        return true;  // not set, or empty: the real machine
    std::vector<wchar_t> value(needed);
    GetEnvironmentVariableW(TARNWICK_VIRTUAL_LAPTOP_VARIABLE, value.data(), needed);

    // Profile names are plain ASCII; anything else names no profile.
    std::string name;
    bool ascii = true;
    for (const wchar_t* p = value.data(); *p != L'\0'; ++p) {
        // Spaces and control characters are ruled out too. One bad character clears the flag for
        // good, and the masked name is then not looked up.
        ascii &= *p > 0x20 && *p < 0x7F;
        name += static_cast<char>(*p & 0x7F);
    }
    const LaptopProfile* profile = ascii ? FindLaptopProfile(name.c_str()) : nullptr;
    if (profile == nullptr) {
        if (error != nullptr)
            *error = std::wstring(L"TARNWICK_VIRTUAL_LAPTOP names no virtual laptop profile: \"") + value.data() +
                     L"\".\nKnown profiles: " + KnownProfiles() + L".";
        return false;
    }

    uint32_t stabilityModel = kStabilityRandom;
    if (!StabilityModelFromEnvironment(&stabilityModel)) {
        if (error != nullptr)
            *error = L"TARNWICK_VIRTUAL_STABILITY names no stability model; it takes \"random\" or \"strict\".";
        return false;
    }

    auto* laptop = new CVirtualLaptop(*profile, true);
    if (!laptop->Ready()) {
        delete laptop;
        if (error != nullptr)
            *error = L"The virtual laptop could not publish its control block " +
                     VirtualLaptopBlockName(GetCurrentProcessId()) + L".";
        return false;
    }
    // The laptop lives as long as the process: threads may use the seams until the very end.
    g_laptop = laptop;
    // The settings must be in the block before SetMachine, or the first device opens could miss
    // them. The temporary controller only borrows the block, so its destruction unmaps nothing.
    if (const uint32_t failOpens = FailOpensFromEnvironment())
        CVirtualLaptopControl(laptop->Control()).FailDeviceOpens(failOpens);
    CVirtualLaptopControl(laptop->Control()).SetStabilityModel(stabilityModel);
    SetMachine(laptop);
    InstallVirtualLaptopFaultHook(laptop);
    return true;
}

CVirtualLaptop* InstalledVirtualLaptop()
{
    return g_laptop;
}
