// The virtual laptop's model profiles: each one a small table of what the processor, its firmware's ACPI
// P-states and its physics look like, plus the CPUID answers that follow from it. Pure data and pure
// functions; the Win32 laptop and the tests read them.
#ifndef TARNWICK_PLATFORM_VIRTUAL_LAPTOPPROFILEMODEL_H
#define TARNWICK_PLATFORM_VIRTUAL_LAPTOPPROFILEMODEL_H

#include <cstddef>
#include <cstdint>

// One ACPI _PSS state as the firmware lists it.
struct VirtualAcpiState {
    uint32_t frequencyMhz;
    uint8_t fid;  // FID byte
    uint8_t vid;
    uint32_t powerMw;
};

// How a core heats: power = idle + dynamic × GHz × volts² × load, temperature approaches
// ambient + power × resistance with the time constant.
struct ThermalParams {
    double ambientC;
    double resistanceCPerW;
    double timeConstantS;
    double idlePowerW;
    double dynamicWPerGhzV2;
};

constexpr int kMaxVirtualCores = 8;
constexpr int kMaxProfileAcpiStates = 8;

struct LaptopProfile {
    const char* name;
    const char* summary;

    // CPUID
    char vendor[13];          // leaf 0 EBX, EDX, ECX as text
    uint32_t maxBasicLeaf;    // leaf 0 EAX
    uint32_t signature;       // leaf 1 EAX
    uint32_t leaf1Ecx;        // bit 7: Enhanced SpeedStep
    uint32_t leaf1Edx;
    uint32_t leaf6Eax;
    uint32_t coreCount;       // leaf 1 EBX bits 23:16, leaf 4 EAX bits 31:26 + 1, and the processor count

    // MSRs
    bool intelMsrs;           // false: every MSR access faults (another vendor's processor)
    bool mobile;              // IA32_PLATFORM_ID bit 28
    bool msrEeBit30;
    uint32_t miscEnableLow;   // IA32_MISC_ENABLE at power-on
    uint32_t miscEnableHigh;
    uint32_t busCode;         // MSR 0xCD bits 2:0
    uint8_t minFid;           // FID bytes of the lowest and the highest ratio
    uint8_t maxFid;
    uint8_t idaFid;           // ratio of opportunistic acceleration above the highest; 0 when there is none
    bool halfRatios;
    bool superLfm;
    bool perCoreState;        // false: the package runs the highest request of all its cores
    uint8_t lowVid;           // MSR 0xCE bits 53:48
    uint8_t maxVid;           // MSR 0xCE bits 37:32; higher requests are held at it
    uint8_t startFid;         // the state the firmware hands over
    uint8_t startVid;
    uint8_t tjMax;

    ThermalParams thermal;

    // Hidden lowest stable VIDs at the lowest and at the highest ratio; between and beyond, linear in the
    // core frequency.
    uint8_t stableVidAtMinRatio;
    uint8_t stableVidAtMaxRatio;

    // The firmware's ACPI table; none when hasAcpi is false (the WMI read fails).
    bool hasAcpi;
    int acpiCount;
    VirtualAcpiState acpi[kMaxProfileAcpiStates];
};

size_t LaptopProfileCount();
const LaptopProfile& LaptopProfileAt(size_t index);

// The profile of that name (exact, case-sensitive), or null.
const LaptopProfile* FindLaptopProfile(const char* name);

// The CPUID answer of the profile's processor for a leaf and sub-leaf, on the given core (the APIC ID in
// leaf 1 EBX is the core's number). Leaves above the highest basic leaf, and extended leaves, read 0.
void ProfileCpuid(const LaptopProfile& profile, uint32_t core, uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// Bus clock of the profile in kHz.
uint32_t ProfileBusClockKhz(const LaptopProfile& profile);

// Core voltage of a VID on the virtual processors: 0.7125 V at VID 0, 12.5 mV per step.
double ProfileVidToVolts(int vid);

#endif
