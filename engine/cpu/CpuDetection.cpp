/*
 * Decides from CPUID words and MSR bits handed in which processor this is, how many cores to
 * manage and which model row applies. SignatureHasSupportedRow comes before SearchModelTable,
 * because it tells whether the MSR behind the search's last argument is to be read. The functions
 * share only the model table, which they do not change.
 */
#include "engine/cpu/CpuDetection.h"

#include <algorithm>

bool IsGenuineIntel(const CpuidRegs& leaf0)
{
    // "Genu" "ineI" "ntel" as little-endian words in EBX, EDX, ECX.
    return leaf0.ebx == 0x756E6547u && leaf0.edx == 0x49656E69u && leaf0.ecx == 0x6C65746Eu;
}

int CpuTypeOf(uint32_t signature)
{
    const uint32_t family = (signature >> 8) & 0xF;
    // The extended model is the high digit: 0x106A5 gives 1 * 16 + 10 = 26, so type 2, while 0x6FB
    // gives 15, so type 1.
    const uint32_t model = ((signature >> 16) & 0xF) * 16 + ((signature >> 4) & 0xF);
    return (family == 6 && model >= 16) ? 2 : 1;
}

bool HasPerCoreControl(uint32_t signature)
{
    // The shift drops the stepping, so 0x106A5 matches like any other stepping of the model.
    return (signature >> 4) == 0x106A;
}

unsigned CoreCountFromCpuid(uint32_t highestLeaf, const CpuidRegs& leaf1, const CpuidRegs& leaf4)
{
    // The field holds the count minus one: 3 means four cores.
    if (highestLeaf >= 4)
        return (leaf4.eax >> 26) + 1;
    return (leaf1.ebx >> 16) & 0xFF;
}

unsigned ClampCoreCount(unsigned cores, unsigned processors)
{
    cores = std::min(cores, kMaxCores);
    if (processors != 0)
        cores = std::min(cores, processors);
    return cores;
}

bool SignatureHasSupportedRow(uint32_t signature)
{
    for (const CpuModelEntry& row : g_cpuModelTable)
        if (row.valid == 1 && row.signature == signature && row.cpuClass == kSupportedCpuClass)
            return true;
    return false;
}

ModelSearch SearchModelTable(uint32_t signature, bool platformBit28, bool msrEeBit30)
{
    ModelSearch result = {false, nullptr};
    uint8_t platformFlag = 0;
    uint8_t eeFlag = 0;
    // The search does not stop at a match: a later matching row replaces an earlier one, and a
    // refusing class discards any row found so far. Table order therefore decides the result.
    for (const CpuModelEntry& row : g_cpuModelTable) {
        if (row.valid != 1 || row.signature != signature)
            continue;
        if (row.cpuClass == kSupportedCpuClass)
            platformFlag = platformBit28 ? 1 : 0;
        if (row.cpuClass >= 1 && row.cpuClass <= 6) {
            result.refused = true;
            result.row = nullptr;
            return result;
        }
        // Once seen, the low-TJmax variant flag stays set for the rest of the search.
        if (platformFlag && msrEeBit30)
            eeFlag = 1;
        // Both flags must equal the row's. Without the platform bit eeFlag stays 0, whatever
        // msrEeBit30 says.
        if (row.mobile == platformFlag && row.msrEeBit30 == eeFlag)
            result.row = &row;
    }
    return result;
}

bool HasEnhancedSpeedStep(const CpuidRegs& leaf1)
{
    return (leaf1.ecx & (1u << 7)) != 0;
}

uint8_t IdaFlagFrom(uint64_t miscEnable, uint32_t highestLeaf, const CpuidRegs& leaf6)
{
    if ((miscEnable & ((1ull << 33) | (1ull << 34))) == 0 || highestLeaf < 6)
        return 0;
    return static_cast<uint8_t>(leaf6.eax & 1u);
}
