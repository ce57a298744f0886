// The virtual device as the program's own driver client meets it: the driver's request handling over the
// simulated MSR bank, on the calling thread's processor or the one a request names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/DeviceProtocol.h"
#include "tests/common/EngineTicks.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

class VirtualDevice : public ::testing::Test {
protected:
    ScopedLaptop on{"core2duo-mobile"};
    void SetUp() override { ASSERT_EQ(OpenDriver(), DriverOpen::Opened); }

    VirtualLaptopState State()
    {
        VirtualLaptopState s;
        EXPECT_TRUE(on.control.ReadState(&s));
        return s;
    }

    BOOL Raw(DWORD code, void* in, DWORD inLength, void* out, DWORD outLength, DWORD* returned)
    {
        return Machine().DeviceControl(g_hDriver, code, in, inLength, out, outLength, returned);
    }
};

}  // namespace

TEST_F(VirtualDevice, FidVidRequestsChangeWhatTheMsrsRead)
{
    PinTo(0);
    SetFidVid(0, 8, 0x20);
    SetFidVid(1, 8, 0x20);
    EXPECT_EQ(ReadOn(0, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x0820u);
    EXPECT_EQ(ReadOn(1, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x0820u);
    EXPECT_EQ(ReadOn(1, MSR_IA32_PERF_CTL) & 0xFFFF, 0x0820u);
    const VirtualLaptopState s = State();
    EXPECT_EQ(s.cores[0].fid, 8u);
    EXPECT_EQ(s.cores[1].vid, 0x20u);
    EXPECT_EQ(s.cores[1].requestedFid, 8u);

    // The package runs the highest request: one core alone going up lifts both.
    SetFidVid(1, 12, 0x29);
    EXPECT_EQ(ReadOn(0, MSR_IA32_PERF_STATUS) & 0xFFFF, 0x0C29u);
}

TEST_F(VirtualDevice, ANamedProcessorMovesTheCallingThreadThere)
{
    PinTo(0);
    SetFidVid(1, 6, 0x19);
    uint32_t r[4];
    Machine().Cpuid(1, 0, r);
    EXPECT_EQ(r[1] >> 24, 1u) << "the driver does not restore the affinity";
    EXPECT_EQ(ReadMsr64(MSR_IA32_PERF_CTL) & 0xFFFF, 0x0619u) << "read on core 1, where the thread now runs";
}

TEST_F(VirtualDevice, ThrottleRequestsSetClockModulation)
{
    SetThrottleInput in = {1, 3};
    uint32_t reply = 0;
    DWORD returned = 99;
    ASSERT_TRUE(Raw(IOCTL_CPU_SET_THROTTLE, &in, sizeof in, &reply, sizeof reply, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(ReadOn(1, MSR_IA32_CLOCK_MODULATION), 0x16u) << "on, duty 3/8";
    EXPECT_EQ(ReadOn(0, MSR_IA32_CLOCK_MODULATION), 0u);
    EXPECT_EQ(State().cores[1].clockModulation, 0x16u);
    ThrottleOff(1);
    EXPECT_EQ(ReadOn(1, MSR_IA32_CLOCK_MODULATION), 0u);
}

TEST_F(VirtualDevice, TheIdaBitSurvivesAFidVidRequest)
{
    PinTo(1);
    const uint64_t ctl = ReadMsr64(MSR_IA32_PERF_CTL);
    ASSERT_TRUE(WriteMsr(MSR_IA32_PERF_CTL, static_cast<uint32_t>(ctl), static_cast<uint32_t>(ctl >> 32) | 1u));
    SetFidVid(1, 9, 0x22);
    const uint64_t after = ReadOn(1, MSR_IA32_PERF_CTL);
    EXPECT_EQ(after >> 32, 1u);
    EXPECT_EQ(after & 0xFFFF, 0x0922u);
}

TEST_F(VirtualDevice, RefusedRequestsFailWithTheirErrors)
{
    uint32_t words[4] = {MSR_IA32_PERF_STATUS, 0, 0, 0};
    DWORD returned = 0;
    SetLastError(0);
    EXPECT_FALSE(Raw(0x9C402408u, words, 4, words, 8, &returned)) << "function 0x902 does not exist";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_FALSE(Raw(IOCTL_CPU_READ_MSR, words, 4, words, 4, &returned)) << "reply shorter than 8 bytes";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(Raw(IOCTL_CPU_READ_MSR, words, 2, words, 8, &returned)) << "request shorter than its record";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetFidVidInput beyond = {2, 6, 0x19};
    EXPECT_FALSE(Raw(IOCTL_CPU_SET_FIDVID, &beyond, sizeof beyond, words, 4, &returned)) << "the laptop has two cores";
    EXPECT_FALSE(Machine().DeviceControl(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x1234)), IOCTL_CPU_READ_MSR,
                                         words, 4, words, 8, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A register outside the program's reach faults as on the real driver.
    words[0] = 0x10;
    EXPECT_FALSE(Raw(IOCTL_CPU_READ_MSR, words, 4, words, 8, &returned));
    EXPECT_EQ(returned, 0u);
}

TEST_F(VirtualDevice, TheOpenCountFollowsTheOpens)
{
    ASSERT_TRUE(OpenDriverDevice());
    int32_t count = 0;
    DWORD returned = 0;
    ASSERT_TRUE(Raw(IOCTL_CPU_GET_OPEN_COUNT, nullptr, 0, &count, sizeof count, &returned));
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(State().deviceOpenCount, 2u);
}

TEST(VirtualDeviceSpeedStep, EnableBitIsSettableOrLockedPerProfile)
{
    {
        ScopedLaptop on("eist-off-settable");
        ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
        uint32_t low = 0, high = 0;
        ASSERT_TRUE(ReadMsr(MSR_IA32_MISC_ENABLE, &low, &high));
        EXPECT_EQ(low & 0x10000, 0u);
        ASSERT_TRUE(WriteMsr(MSR_IA32_MISC_ENABLE, low | 0x10000, high));
        EXPECT_EQ(ReadMsr64(MSR_IA32_MISC_ENABLE) & 0x10000, 0x10000u);
    }
    {
        ScopedLaptop on("eist-off-locked");
        ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
        uint32_t low = 0, high = 0;
        ASSERT_TRUE(ReadMsr(MSR_IA32_MISC_ENABLE, &low, &high));
        EXPECT_TRUE(WriteMsr(MSR_IA32_MISC_ENABLE, low | 0x10000, high)) << "the write is taken and ignored";
        EXPECT_EQ(ReadMsr64(MSR_IA32_MISC_ENABLE) & 0x10000, 0u);
    }
}

TEST(VirtualDeviceFailures, ChosenMsrReadsFailForANumberOfTries)
{
    ScopedLaptop on("core2duo-mobile");
    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    ASSERT_TRUE(on.control.FailMsrReads(MSR_IA32_THERM_STATUS, 2));
    uint32_t low = 1, high = 1;
    EXPECT_TRUE(ReadMsr(MSR_IA32_PERF_STATUS, &low, &high)) << "other registers still read";
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ReadMsr(MSR_IA32_THERM_STATUS, &low, &high));
        EXPECT_EQ(low, 0u);
    }
    EXPECT_TRUE(ReadMsr(MSR_IA32_THERM_STATUS, &low, &high));
    EXPECT_NE(low, 0u);

    ASSERT_TRUE(on.control.FailMsrReads(kAnyMsr, 1));
    EXPECT_FALSE(ReadMsr(MSR_FSB_FREQ, &low, &high));
    EXPECT_TRUE(ReadMsr(MSR_FSB_FREQ, &low, &high));
}

TEST(VirtualDeviceCounts, ThermalStatusReadsAreCountedByCoreFailedOnesToo)
{
    // The engine's worker of a core reads the register once a tick: tests count the ticks by it.
    ScopedLaptop on("core2duo-mobile");
    ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
    auto reads = [&](uint32_t core) {
        VirtualLaptopState s{};
        EXPECT_TRUE(on.control.ReadState(&s));
        return s.cores[core].thermalReads;
    };
    EXPECT_EQ(reads(0), 0u);
    EXPECT_EQ(reads(1), 0u);
    for (int i = 0; i < 3; ++i)
        ReadOn(1, MSR_IA32_THERM_STATUS);
    ReadOn(0, MSR_IA32_THERM_STATUS);
    ReadOn(0, MSR_IA32_PERF_STATUS);  // other registers do not count
    ASSERT_TRUE(on.control.FailMsrReads(MSR_IA32_THERM_STATUS, 1));
    ReadOn(1, MSR_IA32_THERM_STATUS);
    EXPECT_EQ(reads(0), 1u);
    EXPECT_EQ(reads(1), 4u);
}

// The engine's workers tick apart: a wait for whole ticks counts each core's from its own count. One core is
// ahead; the other ticks at once, the one ahead only after the wait has returned (or some seconds have
// passed).
namespace {

// Reads IA32_THERM_STATUS as the engine's ticks would, in step with a wait for ticks that the test runs
// meanwhile (Seen is the wait's hook): three times on the prompt core once the wait has taken the counts it
// starts from, then twice on the late core once a check of the wait has seen the prompt core's reads and
// waited on, where a wait that ended when one core had its ticks would have ended.
class Ticker {
public:
    Ticker(uint32_t prompt, uint32_t late) : m_prompt(prompt), m_late(late)
    {
        m_thread = ::CreateThread(nullptr, 0, &Ticker::Run, this, 0, nullptr);
    }
    ~Ticker()
    {
        Over();
        ::CloseHandle(m_waitStarted);
        ::CloseHandle(m_promptSeen);
        ::CloseHandle(m_waitOver);
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    bool Running() const { return m_waitStarted && m_promptSeen && m_waitOver && m_thread; }
    // The counts the wait started from.
    const std::vector<uint32_t>& From() const { return m_from; }
    void Seen(const std::vector<uint32_t>& counts)
    {
        if (!m_started) {
            m_started = true;
            m_from = counts;
            ::SetEvent(m_waitStarted);
        } else if (counts.size() == m_from.size() && m_prompt < counts.size() &&
                   counts[m_prompt] >= m_from[m_prompt] + 3) {
            ::SetEvent(m_promptSeen);
        }
    }
    // The wait has returned: the thread makes the reads it has left and ends.
    void Over()
    {
        ::SetEvent(m_waitOver);
        if (m_thread) {
            ::WaitForSingleObject(m_thread, INFINITE);
            ::CloseHandle(m_thread);
            m_thread = nullptr;
        }
    }

private:
    static DWORD WINAPI Run(void* context)
    {
        auto* self = static_cast<Ticker*>(context);
        const HANDLE started[] = {self->m_waitStarted, self->m_waitOver};
        ::WaitForMultipleObjects(2, started, FALSE, kPollBoundMs);
        for (int i = 0; i < 3; ++i)
            ReadOn(self->m_prompt, MSR_IA32_THERM_STATUS);
        const HANDLE seen[] = {self->m_promptSeen, self->m_waitOver};
        ::WaitForMultipleObjects(2, seen, FALSE, kPollBoundMs);
        for (int i = 0; i < 2; ++i)
            ReadOn(self->m_late, MSR_IA32_THERM_STATUS);
        return 0;
    }

    const uint32_t m_prompt;
    const uint32_t m_late;

    HANDLE m_waitStarted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_promptSeen = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_waitOver = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_thread = nullptr;
    bool m_started = false;
    std::vector<uint32_t> m_from;
};

}  // namespace

TEST(VirtualDeviceCounts, AWaitForTicksCountsEveryCoreFromItsOwnCount)
{
    // The core that is ahead is also the last core, and then the first: a wait that the last core alone
    // decides fails the second.
    struct Case {
        uint32_t ahead;  // three reads ahead when the wait starts, and late to tick
        uint32_t prompt;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
        SCOPED_TRACE("core " + std::to_string(c.ahead) + " ahead");
        ScopedLaptop on("core2duo-mobile");
        ASSERT_EQ(OpenDriver(), DriverOpen::Opened);
        for (int i = 0; i < 3; ++i)
            ReadOn(c.ahead, MSR_IA32_THERM_STATUS);
        {
            Ticker ticker(c.prompt, c.ahead);
            ASSERT_TRUE(ticker.Running());
            const bool ticked =
                WaitForEngineTicks(on.control, 1, [&](const std::vector<uint32_t>& counts) { ticker.Seen(counts); });
            const std::vector<uint32_t> atReturn = EngineTicksByCore(on.control);
            ticker.Over();
            EXPECT_TRUE(ticked);
            ASSERT_EQ(atReturn.size(), 2u);
            EXPECT_GE(atReturn[c.prompt], 2u);
            EXPECT_GE(atReturn[c.ahead], 5u) << "the core ahead too had a whole tick more than its own 3";
        }

        // The same for a condition watched for ticks: it holds until the core ahead too has had its ticks.
        {
            Ticker ticker(c.prompt, c.ahead);
            ASSERT_TRUE(ticker.Running());
            std::vector<uint32_t> seen;
            EXPECT_TRUE(HoldsForTicks(
                on.control, [&] { return (seen = EngineTicksByCore(on.control)).size() == 2; }, 1,
                [&](const std::vector<uint32_t>& counts) { ticker.Seen(counts); }));
            ticker.Over();
            ASSERT_EQ(seen.size(), 2u);
            ASSERT_EQ(ticker.From().size(), 2u);
            EXPECT_GE(seen[c.ahead], ticker.From()[c.ahead] + 2) << "watched until the core ahead too had a whole tick";
        }
    }
}

TEST(VirtualDeviceFailures, TheDeviceOpenFailsForANumberOfTries)
{
    ScopedLaptop on("core2duo-mobile");
    // Each try opens the device once, after its service has started.
    on.control.FailDeviceOpens(2);
    EXPECT_EQ(OpenDriver(), DriverOpen::NotYet);
    EXPECT_EQ(OpenDriver(), DriverOpen::NotYet);
    EXPECT_EQ(OpenDriver(), DriverOpen::Opened) << "the third open succeeds";
}
