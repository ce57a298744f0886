// Every profile through the program's own seams: CPUID, the driver client over the virtual device, the
// ACPI source and the processor count.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/machine/AcpiWmi.h"
#include "engine/cpu/CpuCodes.h"
#include "driver/DeviceProtocol.h"
#include "platform/virtual/ThermalModel.h"
#include "tests/common/PollUntil.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

// Runs laptop profiles through the program's ordinary entry points and compares the answers with
// the profile data behind them. The first test installs each profile in turn, then reads CPUID,
// the driver's registers and the ACPI table, so one loop pass covers one laptop. The driver has to
// be opened before the register reads. The second test stays on one laptop and uses the APIC ID
// from CPUID leaf 1 to tell which core answered the calling thread.
std::string VendorOf(const uint32_t r[4])
{
    // Twelve characters and a terminating zero. CPUID leaf 0 spreads the name over EBX, EDX, ECX
    // in that order, so r[3] is copied before r[2]: "Genu", "ineI", "ntel".
    char vendor[13] = {};
    std::memcpy(vendor, &r[1], 4);
    std::memcpy(vendor + 4, &r[3], 4);
    std::memcpy(vendor + 8, &r[2], 4);
    return vendor;
}

}  // namespace

TEST(VirtualSeams, EveryProfileAnswersThroughTheSeams)
{
    for (size_t i = 0; i < LaptopProfileCount(); ++i) {
        const LaptopProfile& p = LaptopProfileAt(i);
        SCOPED_TRACE(p.name);
        ScopedLaptop on(p.name);
        EXPECT_EQ(Machine().ProcessorCount(), p.coreCount);

        uint32_t r[4];
        Machine().Cpuid(0, 0, r);
        EXPECT_EQ(VendorOf(r), p.vendor);
        Machine().Cpuid(1, 0, r);
        EXPECT_EQ(r[0], p.signature);

        // No service control manager is involved: the device is simply there.
        ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
        // Nonzero start values, so that a 0 after a failed read shows the call wrote it.
        uint32_t low = 0xFFFFFFFF, high = 0xFFFFFFFF;
        const BOOL read = ReadMsr(MSR_IA32_PLATFORM_ID, &low, &high);
        if (!p.intelMsrs) {
            EXPECT_FALSE(read);
            EXPECT_EQ(low, 0u) << "a failed read delivers 0";
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ((low >> 28) & 1, p.mobile ? 1u : 0u);
        EXPECT_EQ(ReadBusClockKhz(), ProfileBusClockKhz(p));
        const uint64_t limits = ReadMsr64(MSR_PLATFORM_INFO_CE);
        EXPECT_EQ((limits >> 48) & 0x3F, p.lowVid);
        EXPECT_EQ((limits >> 32) & 0x3F, p.maxVid);
        EXPECT_EQ((ReadMsr64(MSR_EE) >> 30) & 1, p.msrEeBit30 ? 1u : 0u);
        EXPECT_EQ(ReadMsr64(MSR_IA32_MISC_ENABLE) & 0xFFFFFFFF, p.miscEnableLow);
        // The idle cores start at ambient and warm towards what idle power holds them at, however long the
        // test takes to get here; the readout is whole degrees below TJmax, rounded.
        const uint64_t therm = ReadMsr64(MSR_IA32_THERM_STATUS);
        // The shift is on 64 bits, so this also requires the upper half to be zero.
        EXPECT_EQ(therm >> 31, 1u) << "valid";
        // The readout counts down from TJmax: 60 under a TJmax of 100 means 40 degrees. Rounding
        // can move it by half a degree, hence the 0.5 on both bounds.
        const double celsius = static_cast<double>(p.tjMax) - static_cast<double>((therm >> 16) & 0x7F);
        EXPECT_GE(celsius, p.thermal.ambientC - 0.5);
        EXPECT_LE(celsius, SteadyTemperatureC(p.thermal, CorePowerW(p.thermal, 0.0, 0.0, 0.0, 1.0)) + 0.5);

        AcpiPssTable* table = Machine().ReadAcpiPStates();
        if (!p.hasAcpi) {
            EXPECT_EQ(table, nullptr) << "no processor record reads as a failure";
            continue;
        }
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->processors.size(), p.coreCount);
        const ProcessorPssInfo* first = table->processors[0];
        ASSERT_EQ(AcpiStateCount(first), p.acpiCount);
        for (int s = 0; s < p.acpiCount; ++s) {
            // The ratio sits in the second byte and the VID in the lowest: fid 12 with vid 0x29
            // gives 0x0C29.
            EXPECT_EQ(first->State[s].Control, (static_cast<uint32_t>(p.acpi[s].fid) << 8) | p.acpi[s].vid);
            EXPECT_EQ(first->State[s].Frequency, p.acpi[s].frequencyMhz);
            EXPECT_EQ(first->State[s].Power, p.acpi[s].powerMw);
        }
        FreeAcpiPssTable(table);
    }
}

TEST(VirtualSeams, TheCallingThreadsAffinityChoosesItsProcessor)
{
    ScopedLaptop on("nehalem-percore");
    uint32_t r[4];
    Machine().Cpuid(1, 0, r);
    EXPECT_EQ(r[1] >> 24, 0u) << "an unpinned thread runs on core 0";

    EXPECT_EQ(Machine().SetThreadAffinity(GetCurrentThread(), 0x8), 0xFu) << "the previous mask: all cores";
    Machine().Cpuid(1, 0, r);
    EXPECT_EQ(r[1] >> 24, 3u) << "the APIC ID of core 3, on any host";
    // Mask 0x6 allows cores 1 and 2; the return value is the mask set just before.
    EXPECT_EQ(Machine().SetThreadAffinity(GetCurrentThread(), 0x6), 0x8u);
    Machine().Cpuid(1, 0, r);
    EXPECT_EQ(r[1] >> 24, 1u) << "the lowest core of the mask";

    // Cleared first, so the error code checked below comes from the refused call. Mask 0x10 is
    // core 4, and this laptop has cores 0 to 3.
    SetLastError(0);
    EXPECT_EQ(Machine().SetThreadAffinity(GetCurrentThread(), 0x10), 0u) << "a core the laptop lacks";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Machine().SetThreadAffinity(GetCurrentThread(), 0), 0u);

    // A thread created suspended takes the mask set through its handle, as the engine's workers do.
    struct Probe {
        static DWORD WINAPI Run(void*)
        {
            uint32_t regs[4];
            Machine().Cpuid(1, 0, regs);
            return regs[1] >> 24;
        }
    };
    // Suspended, so the mask is in place before the thread executes CPUID.
    HANDLE worker = CreateThread(nullptr, 0, Probe::Run, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(worker, nullptr);
    // The new thread starts with all cores, although its creator was last pinned to 0x6.
    EXPECT_EQ(Machine().SetThreadAffinity(worker, 0x4), 0xFu);
    ResumeThread(worker);
    // The exit code is the core number only once the thread has ended.
    ASSERT_EQ(WaitForSingleObject(worker, kPollBoundMs), WAIT_OBJECT_0);
    DWORD core = 0;
    GetExitCodeThread(worker, &core);
    CloseHandle(worker);
    EXPECT_EQ(core, 2u);
}
