/*
 * Checks the decisions drawn from CPUID and MSR values: vendor, processor type, core count, model
 * row, SpeedStep, IDA and the text shown for a refusal. The functions take register contents as
 * arguments, so the cases are literal values, with CPUID registers in the order EAX, EBX, ECX,
 * EDX. No fake machine is involved.
 */
#include "engine/cpu/CpuDetection.h"

#include <gtest/gtest.h>

#include "engine/cpu/EngineTexts.h"

TEST(CpuDetection, VendorString)
{
    // CPUID spells the vendor across EBX, EDX and ECX, low byte first: Genu, ineI, ntel. ECX is
    // stored before EDX, so ntel comes ahead of ineI here.
    EXPECT_TRUE(IsGenuineIntel({10, 0x756E6547u, 0x6C65746Eu, 0x49656E69u}));
    EXPECT_FALSE(IsGenuineIntel({10, 0x68747541u, 0x444D4163u, 0x69746E65u})) << "AuthenticAMD";
    EXPECT_FALSE(IsGenuineIntel({10, 0x756E6547u, 0x49656E69u, 0x6C65746Eu})) << "ECX and EDX swapped";
}

TEST(CpuDetection, TypeAndPerCoreControlBySignature)
{
    struct Case {
        uint32_t signature;
        int type;
        bool perCore;
    };
    // The family is bits 11:8, and for family 6 bits 19:16 extend the model in bits 7:4: 0x106A5
    // is family 6, model 0x1A. The stepping in bits 3:0 has no say, as 0x106A0 shows.
    const Case cases[] = {
        {0x6FD, 1, false},     // Core 2, model 0xF
        {0x6E8, 1, false},     // Core, model 0xE
        {0x10676, 2, false},   // model 0x17
        {0x106A5, 2, true},    // model 0x1A: per-core control
        {0x106A0, 2, true},
        {0x106B0, 2, false},
        {0xF4A, 1, false},     // family 15 is type 1 whatever its model
        {0x20F4A, 1, false},
        {0x0106A5 | (1u << 8), 1, false},   // family 7 with model 0x1A bits: not family 6
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CpuTypeOf(c.signature), c.type) << std::hex << c.signature;
        EXPECT_EQ(HasPerCoreControl(c.signature), c.perCore) << std::hex << c.signature;
    }
}

TEST(CpuDetection, CoreCountFromLeaf4OrLeaf1AndClamped)
{
    const CpuidRegs leaf1 = {0x6FD, 0x00020800u, 0, 0};   // 2 logical processors
    const CpuidRegs leaf4 = {0x04000121u, 0, 0, 0};      // bits 31:26 = 1: two cores
    // Leaf 4 holds the number of cores minus one, so a field of 1 means 2 and 63 means 64. The
    // leaf 1 count is taken as it stands.
    EXPECT_EQ(CoreCountFromCpuid(10, leaf1, leaf4), 2u);
    EXPECT_EQ(CoreCountFromCpuid(4, leaf1, {0x0C000000u, 0, 0, 0}), 4u);
    EXPECT_EQ(CoreCountFromCpuid(3, {0, 0x00080000u, 0, 0}, leaf4), 8u) << "highest leaf 3: leaf 1 EBX 23:16";
    EXPECT_EQ(CoreCountFromCpuid(3, {0, 0, 0, 0}, leaf4), 0u);
    EXPECT_EQ(CoreCountFromCpuid(10, leaf1, {0xFC000000u, 0, 0, 0}), 64u);

    EXPECT_EQ(ClampCoreCount(64, 128), 32u) << "the per-core arrays hold 32";
    // A processor count of 0 sets no limit, so only the array size applies.
    EXPECT_EQ(ClampCoreCount(64, 0), 32u);
    EXPECT_EQ(ClampCoreCount(4, 2), 2u) << "never more cores than the system's processors";
    EXPECT_EQ(ClampCoreCount(2, 8), 2u);
    EXPECT_EQ(ClampCoreCount(0, 8), 0u) << "0 is left for the caller's fallback";
}

TEST(CpuDetection, ModelSearch)
{
    struct Case {
        uint32_t signature;
        bool mobile;
        bool ee;
        bool refused;
        int tjMax;   // -1: no row
        int rowMobile;
    };
    // A refusing row and a missing row both leave the result's row null; only the refused flag
    // tells them apart. A row must match the mobile flag as well as the signature, so the mobile
    // 0x6E0 finds none.
    const Case cases[] = {
        {0x6FD, true, true, false, 85, 1},     // low-TJmax mobile variant
        {0x6FD, true, false, false, 100, 1},
        {0x6FD, false, true, false, 100, 0},   // desktop: the 0xEE bit is not consulted
        {0x6FD, false, false, false, 100, 0},
        {0x6D8, true, false, true, -1, 0},     // class 5 although Intel
        {0xF29, false, false, true, -1, 0},    // class 6
        {0x300, false, false, true, -1, 0},    // class 1
        {0x106A5, false, false, false, -1, 0}, // in no row
        {0xF4B, false, false, false, -1, 0},   // family 15 in no row
        {0x6E0, true, false, false, -1, 0},    // only a desktop row exists for this signature
        {0x10676, true, true, false, 95, 1},
    };
    for (const Case& c : cases) {
        const ModelSearch s = SearchModelTable(c.signature, c.mobile, c.ee);
        EXPECT_EQ(s.refused, c.refused) << std::hex << c.signature;
        // These cases stop here, because the checks further down dereference the row.
        if (c.tjMax < 0) {
            EXPECT_EQ(s.row, nullptr) << std::hex << c.signature;
            continue;
        }
        ASSERT_NE(s.row, nullptr) << std::hex << c.signature;
        EXPECT_EQ(s.row->signature, c.signature);
        EXPECT_EQ(s.row->tjMax, c.tjMax) << std::hex << c.signature;
        EXPECT_EQ(s.row->mobile, c.rowMobile);
    }
    EXPECT_TRUE(SignatureHasSupportedRow(0x6FD));
    // This signature is in the table, but its row refuses it, so it does not count as supported.
    EXPECT_FALSE(SignatureHasSupportedRow(0x6D8));
    EXPECT_FALSE(SignatureHasSupportedRow(0x106A5));
}

TEST(CpuDetection, SpeedStepAndIda)
{
    // Support and activation are separate: leaf 1 ECX bit 7 says the feature exists, bit 16 of
    // IA32_MISC_ENABLE says it is on.
    EXPECT_TRUE(HasEnhancedSpeedStep({0, 0, 0x80, 0}));
    EXPECT_FALSE(HasEnhancedSpeedStep({0, 0, 0xFFFFFF7Fu, 0}));
    EXPECT_TRUE(EistEnabledIn(1ull << 16));
    EXPECT_FALSE(EistEnabledIn(~(1ull << 16)));

    const CpuidRegs leaf6 = {1, 0, 0, 0};
    // Three conditions must hold: bit 33 or 34 of IA32_MISC_ENABLE is set, the highest leaf is at
    // least 6, and leaf 6 EAX has bit 0. An EAX of 2 has only bit 1 and fails.
    EXPECT_EQ(IdaFlagFrom(1ull << 33, 10, leaf6), 1);
    EXPECT_EQ(IdaFlagFrom(1ull << 34, 6, leaf6), 1);
    EXPECT_EQ(IdaFlagFrom(1ull << 38, 10, leaf6), 0) << "only bits 33 and 34 open the check";
    EXPECT_EQ(IdaFlagFrom(1ull << 33, 10, {2, 0, 0, 0}), 0) << "leaf 6 EAX bit 0 decides";
    EXPECT_EQ(IdaFlagFrom(1ull << 33, 5, leaf6), 0) << "no leaf 6 below the highest leaf";
}

TEST(CpuDetection, RefusalTexts)
{
    // This wording is spelled out, so an edit to the text fails here; the next two checks only
    // prove which constant belongs to which verdict.
    EXPECT_STREQ(FatalTextFor(CpuVerdict::NotSupported),
                 L"Tarnwick currently supports only Intel(R) Core 2(TM) or newer CPUs. This error is not-recoverable, "
                 L"and therefore this application will terminate.");
    EXPECT_STREQ(FatalTextFor(CpuVerdict::NoEist), kTextNoEnhancedSpeedStep);
    EXPECT_STREQ(FatalTextFor(CpuVerdict::EistDisabled), kTextEnhancedSpeedStepDisabled);
    EXPECT_EQ(FatalTextFor(CpuVerdict::Supported), nullptr);
    EXPECT_STREQ(kFatalCaption, L"Fatal Error");
}
