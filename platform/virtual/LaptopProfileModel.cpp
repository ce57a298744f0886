#include "platform/virtual/LaptopProfileModel.h"

#include <array>
#include <cstring>

#include "engine/cpu/CpuCodes.h"

namespace {

// IA32_MISC_ENABLE bits the profiles vary.
constexpr uint32_t kMiscEistEnable = 1u << 16;
constexpr uint32_t kMiscEistLock = 1u << 20;
// Fast strings, automatic thermal control, performance monitoring, Enhanced SpeedStep, MONITOR/MWAIT.
constexpr uint32_t kMiscEnableCore2 = 0x00000001u | 0x00000008u | 0x00000080u | kMiscEistEnable | 0x00040000u;
// High half: bit 33 is what the engine reads as the sign of opportunistic acceleration.
constexpr uint32_t kMiscHighIda = 1u << 1;

constexpr uint32_t kLeaf1EcxEist = 1u << 7;
constexpr uint32_t kLeaf1EdxCore2 = 0xBFEBFBFFu;

// The mobile Core 2 Duo every other Intel profile starts from: 166 MHz bus, ratios 6 to 12, four ACPI
// states from 1.0 to 2.0 GHz.
LaptopProfile Core2DuoMobile()
{
    LaptopProfile p{};
    p.name = "core2duo-mobile";
    p.summary = "supported mobile Core 2 Duo: 0x6FD, 2 cores, 166 MHz bus, ratios 6 to 12, TJmax 100";
    std::memcpy(p.vendor, "GenuineIntel", 13);
    p.maxBasicLeaf = 0xA;
    p.signature = 0x6FD;
    p.leaf1Ecx = 0x0000E3BDu;
    p.leaf1Edx = kLeaf1EdxCore2;
    p.leaf6Eax = 0x1;
    p.coreCount = 2;
    p.intelMsrs = true;
    p.mobile = true;
    p.msrEeBit30 = false;
    p.miscEnableLow = kMiscEnableCore2;
    p.miscEnableHigh = 0;
    p.busCode = 3;  // 166667 kHz
    p.minFid = 6;
    p.maxFid = 12;
    p.idaFid = 0;
    p.halfRatios = false;
    p.superLfm = false;
    p.perCoreState = false;
    p.lowVid = 0x17;
    p.maxVid = 0x2A;
    p.startFid = 12;
    p.startVid = 0x29;
    p.tjMax = 100;
    p.thermal = {45.0, 2.2, 3.0, 1.5, 6.0};
    p.stableVidAtMinRatio = 0x11;
    p.stableVidAtMaxRatio = 0x21;
    p.hasAcpi = true;
    p.acpiCount = 4;
    p.acpi[0] = {2000, 12, 0x29, 31000};
    p.acpi[1] = {1667, 10, 0x25, 25000};
    p.acpi[2] = {1333, 8, 0x20, 19000};
    p.acpi[3] = {1000, 6, 0x19, 13000};
    return p;
}

LaptopProfile Core2DuoMobileLowTjMax()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "core2duo-mobile-ee";
    p.summary = "the mobile Core 2 Duo with MSR 0xEE bit 30 set: TJmax 85";
    p.msrEeBit30 = true;
    p.tjMax = 85;
    return p;
}

// Penryn-class: 200 MHz bus, half ratios up to 12.5, a Super LFM state at half the bus clock, and
// opportunistic acceleration one ratio above the highest.
LaptopProfile PenrynSuperLfm()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "penryn-slfm";
    p.summary = "Penryn-class 0x10676: 2 cores, 200 MHz bus, half ratios 6 to 12.5, Super LFM, IDA, TJmax 105";
    p.maxBasicLeaf = 0xD;
    p.signature = 0x10676;
    p.leaf1Ecx = 0x0008E3FDu;
    p.leaf6Eax = 0x3;
    p.miscEnableHigh = kMiscHighIda;
    p.busCode = 2;  // 200000 kHz
    p.minFid = 6;
    p.maxFid = 0x4C;  // 12.5
    p.idaFid = 0x4D;  // 13.5
    p.halfRatios = true;
    p.superLfm = true;
    p.lowVid = 0x10;
    p.maxVid = 0x28;
    p.startFid = 0x4C;
    p.startVid = 0x26;
    p.tjMax = 105;
    p.thermal = {45.0, 2.4, 3.0, 1.2, 5.0};
    p.stableVidAtMinRatio = 0x0E;
    p.stableVidAtMaxRatio = 0x1D;
    p.acpiCount = 5;
    p.acpi[0] = {2501, 0x4C, 0x26, 35000};
    p.acpi[1] = {2000, 10, 0x21, 26000};
    p.acpi[2] = {1600, 8, 0x1C, 19000};
    p.acpi[3] = {1200, 6, 0x16, 13000};
    p.acpi[4] = {600, 0x86, 0x12, 8000};
    return p;
}

// A model governed core by core, in no row of the model table: four cores on a 133 MHz bus, each core
// running its own request.
LaptopProfile NehalemPerCore()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "nehalem-percore";
    p.summary = "0x106A5 governed core by core: 4 cores, 133 MHz bus, ratios 9 to 20, in no model table row";
    p.maxBasicLeaf = 0xB;
    p.signature = 0x106A5;
    p.leaf1Ecx = 0x0098E3FDu;
    p.leaf6Eax = 0x7;
    p.coreCount = 4;
    p.mobile = false;
    p.miscEnableHigh = kMiscHighIda;
    p.busCode = 1;  // 133333 kHz
    p.minFid = 9;
    p.maxFid = 20;
    p.idaFid = 21;
    p.perCoreState = true;
    p.lowVid = 0x18;
    p.maxVid = 0x2E;
    p.startFid = 20;
    p.startVid = 0x2C;
    p.tjMax = 100;
    p.thermal = {40.0, 1.4, 4.0, 3.0, 7.0};
    p.stableVidAtMinRatio = 0x13;
    p.stableVidAtMaxRatio = 0x25;
    p.acpiCount = 5;
    p.acpi[0] = {2667, 20, 0x2C, 130000};
    p.acpi[1] = {2267, 17, 0x27, 105000};
    p.acpi[2] = {1867, 14, 0x22, 82000};
    p.acpi[3] = {1600, 12, 0x1F, 68000};
    p.acpi[4] = {1200, 9, 0x1A, 50000};
    return p;
}

LaptopProfile OtherVendor()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "other-vendor";
    p.summary = "a processor of another vendor (AuthenticAMD, 0x20F32): refused";
    std::memcpy(p.vendor, "AuthenticAMD", 13);
    p.maxBasicLeaf = 1;
    p.signature = 0x20F32;
    p.leaf1Ecx = 0x00000001u;
    p.leaf1Edx = 0x178BFBFFu;
    p.leaf6Eax = 0;
    p.intelMsrs = false;
    return p;
}

// An Intel processor older than Core 2 (a class-5 row): one core, CPUID up to leaf 2, 100 MHz bus.
LaptopProfile OldClass()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "old-class";
    p.summary = "an Intel processor older than Core 2 (0x6D8, one core): refused";
    p.maxBasicLeaf = 2;
    p.signature = 0x6D8;
    p.leaf1Ecx = 0x00000180u;
    p.leaf1Edx = 0xAFE9FBFFu;
    p.leaf6Eax = 0;
    p.coreCount = 1;
    p.busCode = 5;  // 100000 kHz
    p.minFid = 6;
    p.maxFid = 20;
    p.lowVid = 0x0C;
    p.maxVid = 0x28;
    p.startFid = 20;
    p.startVid = 0x26;
    p.stableVidAtMinRatio = 0x08;
    p.stableVidAtMaxRatio = 0x1E;
    p.acpiCount = 3;
    p.acpi[0] = {2000, 20, 0x26, 27000};
    p.acpi[1] = {1400, 14, 0x1C, 16000};
    p.acpi[2] = {600, 6, 0x0E, 6000};
    return p;
}

LaptopProfile NoEist()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "no-eist";
    p.summary = "the mobile Core 2 Duo without Enhanced SpeedStep (CPUID leaf 1 ECX bit 7 clear): refused";
    p.leaf1Ecx &= ~kLeaf1EcxEist;
    return p;
}

LaptopProfile EistOffSettable()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "eist-off-settable";
    p.summary = "the mobile Core 2 Duo with Enhanced SpeedStep switched off; the program can switch it on";
    p.miscEnableLow &= ~kMiscEistEnable;
    return p;
}

LaptopProfile EistOffLocked()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "eist-off-locked";
    p.summary = "the mobile Core 2 Duo with Enhanced SpeedStep switched off and locked: refused";
    p.miscEnableLow = (p.miscEnableLow & ~kMiscEistEnable) | kMiscEistLock;
    return p;
}

LaptopProfile NoAcpi()
{
    LaptopProfile p = Core2DuoMobile();
    p.name = "no-acpi";
    p.summary = "the mobile Core 2 Duo whose firmware publishes no ACPI P-states: refused";
    p.hasAcpi = false;
    p.acpiCount = 0;
    return p;
}

const std::array<LaptopProfile, 10>& Profiles()
{
    static const std::array<LaptopProfile, 10> profiles = {
        Core2DuoMobile(), Core2DuoMobileLowTjMax(), PenrynSuperLfm(), NehalemPerCore(), OtherVendor(),
        OldClass(),       NoEist(),                 EistOffSettable(), EistOffLocked(), NoAcpi(),
    };
    return profiles;
}

uint32_t VendorWord(const char* vendor, int index)
{
    uint32_t w = 0;
    std::memcpy(&w, vendor + 4 * index, 4);
    return w;
}

// Deterministic cache descriptors (leaf 4): 32 KiB L1 data and instruction caches per core, a 4 MiB L2
// shared by all cores.
void CacheLeaf(uint32_t coreCount, uint32_t subleaf, uint32_t regs[4])
{
    const uint32_t cores = (coreCount - 1u) << 26;
    switch (subleaf) {
    case 0:  // L1 data: type 1, level 1, self-initialising; 8 ways, 64-byte lines, 64 sets
        regs[0] = cores | 0x121u;
        regs[1] = 0x01C0003Fu;
        regs[2] = 63;
        break;
    case 1:  // L1 instruction: type 2
        regs[0] = cores | 0x122u;
        regs[1] = 0x01C0003Fu;
        regs[2] = 63;
        break;
    case 2:  // L2 unified, shared by every core: 16 ways, 4096 sets
        regs[0] = cores | ((coreCount - 1u) << 14) | 0x143u;
        regs[1] = 0x03C0003Fu;
        regs[2] = 4095;
        break;
    default:  // no further cache
        break;
    }
}

}  // namespace

size_t LaptopProfileCount()
{
    return Profiles().size();
}

const LaptopProfile& LaptopProfileAt(size_t index)
{
    return Profiles().at(index);
}

const LaptopProfile* FindLaptopProfile(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const LaptopProfile& p : Profiles())
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

void ProfileCpuid(const LaptopProfile& profile, uint32_t core, uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf > profile.maxBasicLeaf)
        return;
    switch (leaf) {
    case 0:
        regs[0] = profile.maxBasicLeaf;
        regs[1] = VendorWord(profile.vendor, 0);
        regs[3] = VendorWord(profile.vendor, 1);
        regs[2] = VendorWord(profile.vendor, 2);
        break;
    case 1:
        regs[0] = profile.signature;
        // APIC ID, logical processors per package, CLFLUSH line size in 8-byte units.
        regs[1] = (core << 24) | (profile.coreCount << 16) | (8u << 8);
        regs[2] = profile.leaf1Ecx;
        regs[3] = profile.leaf1Edx;
        break;
    case 4:
        CacheLeaf(profile.coreCount, subleaf, regs);
        break;
    case 6:
        regs[0] = profile.leaf6Eax;
        break;
    default:
        break;
    }
}

uint32_t ProfileBusClockKhz(const LaptopProfile& profile)
{
    return BusClockKhzForCode(profile.busCode);
}

double ProfileVidToVolts(int vid)
{
    return VidToVoltsWith(vid, 25, 1425);
}
