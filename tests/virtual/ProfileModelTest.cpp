/*
 * Compares the built-in laptop profiles with expected values written out by hand, so an unintended
 * change to a profile shows up here. Profiles are looked up by name, then questioned through CPUID
 * leaves directly and through a register bank built from them. The last test ties the models
 * together: each state listed by the firmware is requested from the bank where possible, then
 * checked against the stability model and the bus clock.
 */
#include "platform/virtual/LaptopProfileModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <set>
#include <string>

#include "engine/cpu/CpuCodes.h"
#include "driver/DeviceProtocol.h"
#include "platform/virtual/MsrBankModel.h"
#include "platform/virtual/StabilityModel.h"

namespace {

// Expected CPUID answers for one profile. Where maxLeaf is below 6, leaf6Eax is not compared,
// because the leaf must then read 0.
struct CpuidRow {
    const char* profile;
    const char* vendor;
    uint32_t maxLeaf;
    uint32_t signature;
    bool eist;
    uint32_t cores;
    uint32_t leaf6Eax;
};

// Needs exactly one row per profile, as the first test compares its size with the profile count; a
// new profile therefore needs a row here too.
const CpuidRow kCpuidRows[] = {
    {"core2duo-mobile", "GenuineIntel", 0xA, 0x6FD, true, 2, 0x1},
    {"core2duo-mobile-ee", "GenuineIntel", 0xA, 0x6FD, true, 2, 0x1},
    {"penryn-slfm", "GenuineIntel", 0xD, 0x10676, true, 2, 0x3},
    {"nehalem-percore", "GenuineIntel", 0xB, 0x106A5, true, 4, 0x7},
    {"other-vendor", "AuthenticAMD", 0x1, 0x20F32, false, 2, 0},
    {"old-class", "GenuineIntel", 0x2, 0x6D8, true, 1, 0},
    {"no-eist", "GenuineIntel", 0xA, 0x6FD, false, 2, 0x1},
    {"eist-off-settable", "GenuineIntel", 0xA, 0x6FD, true, 2, 0x1},
    {"eist-off-locked", "GenuineIntel", 0xA, 0x6FD, true, 2, 0x1},
    {"no-acpi", "GenuineIntel", 0xA, 0x6FD, true, 2, 0x1},
};

// Throws on an unknown name, so a misspelt profile ends the test with a clear message before
// anything uses the null pointer.
const LaptopProfile& Profile(const char* name)
{
    const LaptopProfile* p = FindLaptopProfile(name);
    if (p == nullptr)
        throw std::runtime_error(std::string("no profile ") + name);
    return *p;
}

}  // namespace

TEST(LaptopProfileModel, EveryProfileIsFoundByItsOwnNameAndNoOther)
{
    ASSERT_EQ(LaptopProfileCount(), sizeof kCpuidRows / sizeof kCpuidRows[0]);
    // A set drops duplicates, so two profiles of one name would make it smaller than the profile
    // count.
    std::set<std::string> names;
    for (size_t i = 0; i < LaptopProfileCount(); ++i) {
        const LaptopProfile& p = LaptopProfileAt(i);
        EXPECT_EQ(FindLaptopProfile(p.name), &p);
        names.insert(p.name);
    }
    EXPECT_EQ(names.size(), LaptopProfileCount());
    // Names match by exact case, and an empty or null name finds nothing.
    EXPECT_EQ(FindLaptopProfile("Core2Duo-Mobile"), nullptr);
    EXPECT_EQ(FindLaptopProfile(""), nullptr);
    EXPECT_EQ(FindLaptopProfile(nullptr), nullptr);
}

TEST(LaptopProfileModel, CpuidLeavesAnswerAsTheTableSays)
{
    for (const CpuidRow& row : kCpuidRows) {
        SCOPED_TRACE(row.profile);
        const LaptopProfile& p = Profile(row.profile);
        uint32_t r[4];

        ProfileCpuid(p, 0, 0, 0, r);
        EXPECT_EQ(r[0], row.maxLeaf);
        char vendor[13] = {};
        // CPUID spreads the vendor string over EBX, EDX and ECX in that order, while r holds EAX,
        // EBX, ECX, EDX; hence the indexes 1, 3, 2. The thirteenth byte stays zero and ends the
        // string.
        std::memcpy(vendor, &r[1], 4);
        std::memcpy(vendor + 4, &r[3], 4);
        std::memcpy(vendor + 8, &r[2], 4);
        EXPECT_STREQ(vendor, row.vendor);

        ProfileCpuid(p, 1, 1, 0, r);
        EXPECT_EQ(r[0], row.signature);
        EXPECT_EQ((r[1] >> 16) & 0xFF, row.cores) << "logical processors per package";
        EXPECT_EQ(r[1] >> 24, 1u) << "the APIC ID is the core's";
        EXPECT_EQ((r[2] >> 7) & 1, row.eist ? 1u : 0u);

        ProfileCpuid(p, 0, 4, 0, r);
        // Leaf 4 holds the number of cores minus one in bits 31:26, so a dual core stores 1. The
        // low five bits give the cache type, and type 0 ends the list of caches.
        if (row.maxLeaf >= 4) {
            EXPECT_EQ((r[0] >> 26) + 1, row.cores);
            EXPECT_EQ(r[0] & 0x1F, 1u) << "data cache";
        } else {
            EXPECT_EQ(r[0], 0u) << "a leaf above the highest reads 0";
        }
        ProfileCpuid(p, 0, 4, 3, r);
        EXPECT_EQ(r[0] & 0x1F, 0u) << "no fourth cache";

        ProfileCpuid(p, 0, 6, 0, r);
        EXPECT_EQ(r[0], row.maxLeaf >= 6 ? row.leaf6Eax : 0u);

        // The extended range must answer 0 as its highest leaf, so a caller finds no extended
        // leaves.
        ProfileCpuid(p, 0, 0x80000000u, 0, r);
        EXPECT_EQ(r[0], 0u);
    }
}

TEST(LaptopProfileModel, MsrsReadAsTheTableSays)
{
    struct Row {
        const char* profile;
        bool mobile;
        bool eeBit30;
        uint32_t busKhz;
        uint32_t maxRatioField;  // PERF_STATUS (bits 44:40) | (bit 46) << 6, with acceleration disengaged
        uint32_t lowVid, maxVid;
        bool eistOn, eistLocked;
        uint32_t tjMax;
    };
    const Row rows[] = {
        {"core2duo-mobile", true, false, 166667, 12, 0x17, 0x2A, true, false, 100},
        {"core2duo-mobile-ee", true, true, 166667, 12, 0x17, 0x2A, true, false, 85},
        {"penryn-slfm", true, false, 200000, 0x4C, 0x10, 0x28, true, false, 105},
        {"nehalem-percore", false, false, 133333, 20, 0x18, 0x2E, true, false, 100},
        {"old-class", true, false, 100000, 20, 0x0C, 0x28, true, false, 100},
        {"eist-off-settable", true, false, 166667, 12, 0x17, 0x2A, false, false, 100},
        {"eist-off-locked", true, false, 166667, 12, 0x17, 0x2A, false, true, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profile);
        const LaptopProfile& p = Profile(row.profile);
        CMsrBankModel bank(p);
        uint64_t v = 0;
        // Puts every core in the firmware's state with acceleration off. Otherwise the
        // highest-ratio field would show the accelerated value, such as 0x4D instead of 0x4C on
        // penryn-slfm.
        for (uint32_t core = 0; core < p.coreCount; ++core)
            ASSERT_TRUE(bank.Write(core, MSR_IA32_PERF_CTL, kPerfCtlIdaDisengage | (p.startFid << 8) | p.startVid));

        ASSERT_TRUE(bank.Read(0, MSR_IA32_PLATFORM_ID, &v));
        EXPECT_EQ((v >> 28) & 1, row.mobile ? 1u : 0u);
        ASSERT_TRUE(bank.Read(0, MSR_EE, &v));
        EXPECT_EQ((v >> 30) & 1, row.eeBit30 ? 1u : 0u);
        ASSERT_TRUE(bank.Read(0, MSR_FSB_FREQ, &v));
        EXPECT_EQ(BusClockKhzForCode(v & 7), row.busKhz);
        ASSERT_TRUE(bank.Read(0, MSR_PLATFORM_INFO_CE, &v));
        EXPECT_EQ((v >> 48) & 0x3F, row.lowVid);
        EXPECT_EQ((v >> 32) & 0x3F, row.maxVid);
        ASSERT_TRUE(bank.Read(p.coreCount - 1, MSR_IA32_PERF_STATUS, &v));
        EXPECT_EQ(((v >> 40) & 0x1F) | (((v >> 46) & 1) << 6), row.maxRatioField);
        // With EIST off the bank ignores the requests written above, so the running state is
        // compared only where it is on.
        if (row.eistOn) {
            EXPECT_EQ((v >> 8) & 0xFF, p.startFid) << "the firmware's state";
            EXPECT_EQ(v & 0x3F, p.startVid);
        }
        ASSERT_TRUE(bank.Read(0, MSR_IA32_MISC_ENABLE, &v));
        EXPECT_EQ((v >> 16) & 1, row.eistOn ? 1u : 0u);
        EXPECT_EQ((v >> 20) & 1, row.eistLocked ? 1u : 0u);
        ASSERT_TRUE(bank.Read(0, MSR_IA32_THERM_STATUS, &v));
        EXPECT_EQ((v >> 31) & 1, 1u);
        // The readout counts down from TjMax, so subtracting it gives the temperature back. Adding
        // 0.5 before the cast rounds the ambient value to whole degrees, as the readout is.
        EXPECT_EQ(static_cast<int>(row.tjMax) - static_cast<int>((v >> 16) & 0x7F),
                  static_cast<int>(p.thermal.ambientC + 0.5)) << "a cold processor reads the ambient temperature";
        // Cores count from 0, so coreCount itself is the first index to be refused.
        EXPECT_FALSE(bank.Read(p.coreCount, MSR_IA32_PERF_STATUS, &v)) << "no such core";
    }
}

TEST(LaptopProfileModel, AnotherVendorsProcessorHasNoneOfTheseMsrs)
{
    CMsrBankModel bank(Profile("other-vendor"));
    uint64_t v = 0;
    for (uint32_t msr : {MSR_IA32_PLATFORM_ID, MSR_FSB_FREQ, MSR_IA32_PERF_STATUS, MSR_IA32_MISC_ENABLE})
        EXPECT_FALSE(bank.Read(0, msr, &v)) << std::hex << msr;
    EXPECT_FALSE(bank.Write(0, MSR_IA32_PERF_CTL, 0x0C29));
}

// The firmware lists only states the processor runs and that are stable even at TJmax, so undervolting
// always has somewhere to go.
TEST(LaptopProfileModel, AcpiStatesAreRunnableAndStableUpToTjMax)
{
    for (size_t i = 0; i < LaptopProfileCount(); ++i) {
        const LaptopProfile& p = LaptopProfileAt(i);
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.hasAcpi, p.acpiCount > 0);
        for (int s = 0; s < p.acpiCount; ++s) {
            const VirtualAcpiState& a = p.acpi[s];
            // A new bank for each state keeps the requests of the previous state from influencing
            // this one.
            CMsrBankModel bank(p);
            uint64_t misc = 0;
            // Tries to switch EIST on, since some profiles start with it off. The result is not
            // checked here because a locked profile accepts the write without changing; the second
            // read decides whether the state can be run at all. Profiles without this register
            // skip that part but still get the checks below it.
            if (bank.Read(0, MSR_IA32_MISC_ENABLE, &misc))
                bank.Write(0, MSR_IA32_MISC_ENABLE, misc | kMiscEnableEist);
            if (bank.Read(0, MSR_IA32_MISC_ENABLE, &misc) && (misc & kMiscEnableEist)) {
                for (uint32_t core = 0; core < p.coreCount; ++core)
                    ASSERT_TRUE(bank.Write(core, MSR_IA32_PERF_CTL, kPerfCtlIdaDisengage | (a.fid << 8) | a.vid));
                EXPECT_EQ(bank.Running(0).fid, a.fid);
                EXPECT_EQ(bank.Running(0).vid, a.vid);
            }
            // Stability is asked for at TjMax, the hottest case, and the listed VID must be no
            // lower than the one needed there.
            EXPECT_LE(StableVidAt(p, a.fid, p.tjMax), a.vid) << "state " << s;
            // Rounds up to whole MHz, so 2000004 kHz gives 2001, and the tolerance of 1 still
            // accepts a listed 2000. The difference is taken larger minus smaller because unsigned
            // subtraction would wrap.
            const uint32_t mhz = (FidToKhz(ProfileBusClockKhz(p), a.fid) + 999) / 1000;
            EXPECT_LE(mhz > a.frequencyMhz ? mhz - a.frequencyMhz : a.frequencyMhz - mhz, 1u) << "state " << s;
        }
    }
}
