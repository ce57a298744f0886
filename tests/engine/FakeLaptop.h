// Processors and firmware tables for engine tests, set up on a FakeMachine.
#ifndef TARNWICK_TESTS_ENGINE_FAKELAPTOP_H
#define TARNWICK_TESTS_ENGINE_FAKELAPTOP_H

#include <vector>

#include "engine/cpu/AcpiPss.h"
#include "tests/common/FakeMachine.h"

struct FakeCpuSpec {
    uint32_t signature = 0x6FD;
    bool intel = true;
    uint32_t highestLeaf = 10;
    unsigned leaf1Logical = 2;      // CPUID leaf 1 EBX bits 23:16
    unsigned leaf4Cores = 2;        // CPUID leaf 4 EAX bits 31:26 plus 1
    bool eistSupported = true;      // CPUID leaf 1 ECX bit 7
    bool mobile = true;             // IA32_PLATFORM_ID bit 28
    bool eeBit30 = false;           // MSR 0xEE bit 30
    uint64_t miscEnable = 1ull << 16;
    bool miscEnableLocked = false;  // writes to IA32_MISC_ENABLE are ignored
    uint32_t leaf6Eax = 0;
    unsigned busCode = 3;           // 166667 kHz
    int currentFid = 12;
    int currentVid = 0x20;
    int maxFid = 12;                // IA32_PERF_STATUS bits 44:40 and 46
    int ceMaxVid = 0x2A;            // MSR 0xCE bits 37:32
    int ceLowVid = 0x10;            // MSR 0xCE bits 53:48
    uint32_t thermReadout = 40;     // IA32_THERM_STATUS bits 22:16
};

// The default processor with one change, for tables of cases.
inline FakeCpuSpec CpuWith(void (*change)(FakeCpuSpec&))
{
    FakeCpuSpec s;
    change(s);
    return s;
}

inline uint64_t PerfStatusValue(int currentFid, int currentVid, int maxFid)
{
    return (static_cast<uint64_t>((maxFid & 0x1F) | ((maxFid & 0x40) ? 0x40 : 0)) << 40) |
           (static_cast<uint64_t>(currentFid & 0xFF) << 8) | static_cast<uint64_t>(currentVid & 0x3F);
}

inline void ConfigureCpu(FakeMachine& m, const FakeCpuSpec& s)
{
    // "GenuineIntel" in EBX, EDX, ECX; another vendor's string otherwise.
    const std::array<uint32_t, 4> intel = {s.highestLeaf, 0x756E6547u, 0x6C65746Eu, 0x49656E69u};
    const std::array<uint32_t, 4> other = {s.highestLeaf, 0x68747541u, 0x444D4163u, 0x69746E65u};
    m.cpuid[0] = s.intel ? intel : other;
    m.cpuid[1] = {s.signature, (s.leaf1Logical & 0xFF) << 16, s.eistSupported ? (1u << 7) : 0u, 0};
    m.cpuid[4] = {((s.leaf4Cores - 1) & 0x3F) << 26, 0, 0, 0};
    m.cpuid[6] = {s.leaf6Eax, 0, 0, 0};
    m.msrs[MSR_IA32_PLATFORM_ID] = s.mobile ? (1ull << 28) : 0;
    m.msrs[MSR_EE] = s.eeBit30 ? (1ull << 30) : 0;
    m.msrs[MSR_IA32_MISC_ENABLE] = s.miscEnable;
    if (s.miscEnableLocked)
        m.lockedMsrs.insert(MSR_IA32_MISC_ENABLE);
    m.msrs[MSR_FSB_FREQ] = s.busCode;
    m.msrs[MSR_IA32_PERF_STATUS] = PerfStatusValue(s.currentFid, s.currentVid, s.maxFid);
    m.msrs[MSR_IA32_PERF_CTL] = (static_cast<uint64_t>(s.currentFid & 0xFF) << 8) | (s.currentVid & 0x3F);
    m.msrs[MSR_PLATFORM_INFO_CE] = (static_cast<uint64_t>(s.ceLowVid & 0x3F) << 48) |
                                   (static_cast<uint64_t>(s.ceMaxVid & 0x3F) << 32);
    m.msrs[MSR_IA32_THERM_STATUS] = (s.thermReadout & 0x7F) << 16;
}

struct AcpiStateSpec {
    int fid;
    int vid;
    uint32_t mhz;
    uint32_t power;
};

inline AcpiPssTable* MakeAcpiTable(const std::vector<std::vector<AcpiStateSpec>>& records)
{
    AcpiPssTable* table = new AcpiPssTable();
    for (const auto& states : records) {
        ProcessorPssInfo* info = new ProcessorPssInfo();
        info->Active = 1;
        info->Count = static_cast<int>(states.size());
        if (!states.empty()) {
            info->State = new AcpiPssState[states.size()]();
            for (size_t i = 0; i < states.size(); ++i) {
                AcpiPssState& s = info->State[i];
                s.Control = (static_cast<uint32_t>(states[i].fid & 0xFF) << 8) | (states[i].vid & 0xFF);
                s.Status = s.Control;
                s.Frequency = states[i].mhz;
                s.Power = states[i].power;
                s.Latency = 10;
                s.BmLatency = 10;
            }
        }
        table->processors.push_back(info);
    }
    return table;
}

// The firmware of the mobile Core 2 Duo the tests use: ratios 12, 10, 8, 6 on a 166667 kHz bus.
inline std::vector<AcpiStateSpec> Core2DuoAcpiStates()
{
    return {{12, 0x2A, 2001, 35000}, {10, 0x24, 1667, 27000}, {8, 0x1E, 1334, 20000}, {6, 0x18, 1000, 14000}};
}

// A Penryn-class mobile part on a 200 MHz bus: Super LFM and half ratios up to 9.5.
inline FakeCpuSpec PenrynCpu()
{
    FakeCpuSpec cpu;
    cpu.signature = 0x10676;
    cpu.busCode = 2;
    cpu.maxFid = 0x49;
    cpu.currentFid = 0x49;
    return cpu;
}

// Its firmware's states, one of them below ratio 6 (FID 0x05) and one Super LFM state.
inline std::vector<AcpiStateSpec> PenrynAcpiStates()
{
    return {{0x49, 0x26, 1900, 25000}, {0x05, 0x14, 1300, 15000}, {0x86, 0x12, 600, 9000}};
}

#endif
