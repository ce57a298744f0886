/*
 * Checks the driver client against a fake machine that records requests, installs and opens, so no
 * real driver is needed. The first tests cover register access: the exact control codes and words
 * sent, what a failed read delivers and how the bus clock is derived. The last two cover opening
 * the driver, where the service must start before the device is tried.
 */
#include "engine/machine/DriverClient.h"

#include <gtest/gtest.h>

#include "tests/common/FakeMachine.h"
#include "tests/common/FileBytes.h"

namespace {

class DriverClientTest : public ::testing::Test {
protected:
    // Declared before the scope that points to it: members are destroyed in reverse order, so the
    // fake outlives its use.
    FakeMachine machine;
    ScopedMachine scope{&machine};
};

}  // namespace

TEST_F(DriverClientTest, RequestsCarryTheProtocolWords)
{
    machine.msrs[MSR_IA32_PERF_STATUS] = 0x0000061100000926ull;
    uint32_t low = 0, high = 0;
    ASSERT_TRUE(ReadMsr(MSR_IA32_PERF_STATUS, &low, &high));
    EXPECT_EQ(low, 0x00000926u);
    EXPECT_EQ(high, 0x00000611u);
    EXPECT_EQ(ReadMsr64(MSR_IA32_PERF_STATUS), 0x0000061100000926ull);
    // The low half goes before the high half, in the call and in the request words checked below.
    ASSERT_TRUE(WriteMsr(MSR_IA32_MISC_ENABLE, 0x10000, 0x1));
    EXPECT_TRUE(SetFidVid(1, 0x49, 0x26));
    EXPECT_TRUE(ThrottleOff(1));

    // Five calls make five requests, in call order. Index 1 is the ReadMsr64 call, so the write is
    // at index 2.
    ASSERT_EQ(machine.requests.size(), 5u);
    EXPECT_EQ(machine.requests[0].code, 0x9C402400u);
    EXPECT_EQ(machine.requests[0].words, std::vector<uint32_t>({0x198}));
    EXPECT_EQ(machine.requests[2].code, 0x9C402404u);
    EXPECT_EQ(machine.requests[2].words, std::vector<uint32_t>({0x1A0, 0x10000, 0x1}));
    EXPECT_EQ(machine.requests[3].code, 0x9C40240Cu);
    EXPECT_EQ(machine.requests[3].words, std::vector<uint32_t>({1, 0x49, 0x26}));
    EXPECT_EQ(machine.requests[4].code, 0x9C402418u);
    EXPECT_EQ(machine.requests[4].words, std::vector<uint32_t>({1, 8}));
    for (size_t i = 2; i < machine.requests.size(); ++i)
        EXPECT_EQ(machine.requests[i].outLength, 4u) << "controls without a reply still pass one word";
}

TEST_F(DriverClientTest, FailedReadDeliversZero)
{
    machine.msrs[MSR_IA32_THERM_STATUS] = 0x88450000;
    machine.failReads = true;
    // Non-zero starting values show that a failed read overwrites both outputs instead of leaving
    // them as they were.
    uint32_t low = 0xDEAD, high = 0xBEEF;
    EXPECT_FALSE(ReadMsr(MSR_IA32_THERM_STATUS, &low, &high));
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0u);
    // A failed 64-bit read looks the same as a register holding zero; only the result of ReadMsr
    // tells them apart.
    EXPECT_EQ(ReadMsr64(MSR_IA32_THERM_STATUS), 0u);
}

TEST_F(DriverClientTest, BusClockFromMsrCd)
{
    // The high bits are set to show that they are ignored: only the low bits, here 3, select
    // 166667 kHz.
    machine.msrs[MSR_FSB_FREQ] = 0xFFFFFFF3u;
    EXPECT_EQ(ReadBusClockKhz(), 166667u);
    machine.msrs[MSR_FSB_FREQ] = 7;
    EXPECT_EQ(ReadBusClockKhz(), 133333u);
}

TEST_F(DriverClientTest, TheDeviceIsOpenedOnlyAfterTheServiceStartedFromTheCheckedBytes)
{
    std::wstring path;
    ASSERT_TRUE(DriverFilePath(&path));
    // Read from the path the client itself uses, so the comparison below covers the whole image
    // byte for byte.
    const std::vector<char> genuine = ReadFileBytes(path);
    ASSERT_FALSE(genuine.empty()) << "the build puts the genuine Kestramil.sys beside the test";

    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    ASSERT_EQ(machine.installs, std::vector<std::wstring>({L"TarnwickDriver"}));
    EXPECT_EQ(machine.opensBeforeFirstInstall, 0) << "a device that opened before the install is never taken";
    EXPECT_EQ(machine.opens, 1);
    EXPECT_EQ(machine.installedImages[0], std::vector<uint8_t>(genuine.begin(), genuine.end()))
        << "the service is given the bytes that were checked";
}

TEST_F(DriverClientTest, ADriverThatDidNotStartOrWhoseDeviceDoesNotOpenIsNotYetOpened)
{
    struct Case {
        const char* what;
        bool startFails;
        int opensToFail;
        int opens;
    };
    const Case cases[] = {
        {"the service did not start: the device is not even tried", true, 0, 0},
        {"the device does not open", false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each case starts the install and open counts at zero.
        FakeMachine fake;
        ScopedMachine use(&fake);
        fake.failServiceStart = c.startFails;
        fake.opensToFail = c.opensToFail;
        EXPECT_EQ(OpenDriver(), DriverOpen::NotYet);
        // The install is attempted once in both cases. In the second the single failed open also
        // ends the call, with no further try inside OpenDriver.
        EXPECT_EQ(fake.installs.size(), 1u);
        EXPECT_EQ(fake.opens, c.opens);
    }
}
