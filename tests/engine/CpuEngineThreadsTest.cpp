// The engine's threads on a fake machine: the power-source messages, sampling, the governor acting on
// load, the manual state, the request queues, settings changed while the workers run, and destruction.
// Every wait is bounded and polls a condition; none relies on a fixed sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/common/PollUntil.h"
#include "tests/engine/EngineOnFake.h"

namespace {

// A message-only window on the calling thread that records WM_POWERSOURCECHANGED.
class PowerWindow {
public:
    // Windows calls Proc on the thread that made the window, so received needs no lock. It also
    // means a message from the engine arrives only while this thread lets sent messages through.
    PowerWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TarnwickEngineTestPower";
        // The result is not looked at: a second window in the same process finds the class
        // registered already, and CreateWindowW works with it.
        RegisterClassW(&wc);
        hwnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // Proc finds its object through this property. Messages sent during creation come before
        // it and go to the default procedure alone.
        SetPropW(hwnd, L"PowerWindow", this);
    }
    ~PowerWindow() { DestroyWindow(hwnd); }
    size_t Count() const { return received.size(); }

    HWND hwnd;
    // WPARAM and LPARAM in order of arrival; LPARAM carries the raw line status.
    std::vector<std::pair<WPARAM, LPARAM>> received;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == WM_POWERSOURCECHANGED)
            if (PowerWindow* self = static_cast<PowerWindow*>(GetPropW(w, L"PowerWindow")))
                self->received.push_back({wp, lp});
        return DefWindowProcW(w, m, wp, lp);
    }
};

// The power-source thread changes the counter meanwhile, so it is read through With. The tests use
// it as a clock: when a further query is seen, the pass of the one before it is over.
int PowerQueries(FakeMachine& m)
{
    int n = 0;
    m.With([&] { n = m.powerQueries; });
    return n;
}

// The same kind of clock for the workers, which ask for the system's times as they sample.
int TimeQueries(FakeMachine& m)
{
    int n = 0;
    m.With([&] { n = m.timeQueries; });
    return n;
}

void SetAcLine(FakeMachine& m, BYTE status)
{
    m.With([&] { m.acLineStatus = status; });
}

void SetLoads(FakeMachine& m, std::vector<double> loads)
{
    m.With([&] { m.loads = loads; });
}

// The FID byte every core of the engine reads now.
bool AllCoresAt(const CCpuEngine& e, int fid)
{
    // The cores are read one after another, so this is not a picture of a single moment. Use it
    // where the cores settle on the FID and stay there.
    for (unsigned c = 0; c < e.CoreCount(); ++c)
        if (e.Readings(c).fid != fid)
            return false;
    return true;
}

// The FID bytes the cores read now, core by core.
std::vector<int> CoreFids(const CCpuEngine& e)
{
    std::vector<int> fids;
    for (unsigned c = 0; c < e.CoreCount(); ++c)
        fids.push_back(e.Readings(c).fid);
    return fids;
}

// Copies stay valid after the engine has closed its own handles, and SYNCHRONIZE is enough to wait
// on them. A null handle or a failed copy is left out, so the caller must check the size, and must
// close each handle it gets.
std::vector<HANDLE> DuplicateThreadHandles(const CCpuEngine& e)
{
    std::vector<HANDLE> handles;
    for (HANDLE h : e.Threads()) {
        HANDLE copy = nullptr;
        if (h != nullptr &&
            DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
            handles.push_back(copy);
    }
    return handles;
}

// Ends the test process with a failure when a step does not finish in time, so that a deadlock fails the
// run instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(DWORD ms) : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // Started in the body, when the event exists. A timeout ends the process from this thread,
        // because the thread that is stuck could neither return nor report.
        m_thread = std::thread([this, ms] {
            if (WaitForSingleObject(m_done, ms) == WAIT_TIMEOUT) {
                std::fprintf(stderr, "watchdog: the step did not finish within %lu ms (deadlock)\n",
                             static_cast<unsigned long>(ms));
                std::fflush(stderr);
                ExitProcess(3);
            }
        });
    }
    ~Watchdog()
    {
        // The order matters: the event wakes the thread, the join waits until it has stopped using
        // the handle, and then the handle can be closed.
        SetEvent(m_done);
        m_thread.join();
        CloseHandle(m_done);
    }

private:
    HANDLE m_done;
    std::thread m_thread;
};

}  // namespace

TEST(CpuEngineThreads, PowerSourceMessagesOnlyWhileAWindowIsRegistered)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    CCpuEngine& e = f.Start();
    PowerWindow window;

    // A change before the window exists: the flag follows, nothing is sent later.
    SetAcLine(f.machine, 0);
    // The engine must have taken in this change before the window is registered, or it would
    // report it as a new one.
    ASSERT_TRUE(PollUntil([&] { return e.OnBattery(); }));
    e.SetNotifyWindow(window.hwnd);
    const int q = PowerQueries(f.machine);
    // Three further queries mean that at least two whole passes ran with the window registered,
    // time enough for a late message to show.
    ASSERT_TRUE(PollUntil([&] { return PowerQueries(f.machine) >= q + 3; }));
    EXPECT_EQ(window.Count(), 0u);

    SetAcLine(f.machine, 1);
    ASSERT_TRUE(PollUntil([&] { return window.Count() == 1; }));
    EXPECT_EQ(window.received[0], std::make_pair(WPARAM(0), LPARAM(1)));
    // Not polled: the flag must already be right when the message arrives.
    EXPECT_FALSE(e.OnBattery());

    SetAcLine(f.machine, 255);   // Windows cannot tell: counts as battery, the raw status is passed on
    ASSERT_TRUE(PollUntil([&] { return window.Count() == 2; }));
    EXPECT_EQ(window.received[1].second, 255);
    EXPECT_TRUE(e.OnBattery());
    SetAcLine(f.machine, 0);     // battery after "unknown": no change of source, no message
    const int q2 = PowerQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return PowerQueries(f.machine) >= q2 + 3; }));
    EXPECT_EQ(window.Count(), 2u);

    e.SetNotifyWindow(nullptr);
    // Besides the check here, this puts the engine back on mains, so that the failed status below
    // is a change of source and sends a message.
    SetAcLine(f.machine, 1);
    ASSERT_TRUE(PollUntil([&] { return !e.OnBattery(); }));
    const int q3 = PowerQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return PowerQueries(f.machine) >= q3 + 2; }));
    EXPECT_EQ(window.Count(), 2u) << "no window registered: nothing sent";

    e.SetNotifyWindow(window.hwnd);
    f.machine.With([&] { f.machine.powerStatusFails = true; });
    ASSERT_TRUE(PollUntil([&] { return window.Count() == 3; }));
    EXPECT_EQ(window.received[2].second, 0) << "a failed status reads as line status 0";
    // The window was made after the fixture and is destroyed before it, so the engine must let go
    // of the handle first.
    e.SetNotifyWindow(nullptr);
}

TEST(CpuEngineThreads, SamplingReadingsAndTimeInState)
{
    FakeCpuSpec cpu;
    cpu.thermReadout = 35;
    EngineOnFake f(cpu, {Core2DuoAcpiStates()});
    SetLoads(f.machine, {20, 80});
    CCpuEngine& e = f.Start();

    // Loads and temperatures start at 0 and come with the workers' samples, so both cores are
    // waited for before exact values are compared.
    ASSERT_TRUE(PollUntil([&] {
        return std::fabs(e.GetCoreLoad(0) - 20.0f) < 0.5f && std::fabs(e.GetCoreLoad(1) - 80.0f) < 0.5f &&
               e.Readings(0).temperature != 0 && e.Readings(1).temperature != 0;
    }));
    EXPECT_EQ(e.GetCoreLoad(2), 0.0f) << "an index not below the core count";
    EXPECT_EQ(e.Readings(0).temperature, 65) << "TJmax 100 - 35";
    EXPECT_EQ(e.Readings(1).frequencyKhz, 2000004u);
    // VID 0x20 is what the fake processor reports. The table has 0x2A for ratio 12, so the voltage
    // comes from the reading and not from the table entry.
    EXPECT_FLOAT_EQ(e.Readings(1).voltage, e.VidToVolts(0x20));

    // The readout is the distance below TJmax: 90 - 35 = 55. The value and its switch are set
    // apart, and the workers apply them at a later sample.
    e.SetCustomTjMax(90);
    e.SetCustomTjMaxOn(true);
    ASSERT_TRUE(PollUntil([&] { return e.Readings(0).temperature == 55 && e.Readings(1).temperature == 55; }));

    {
        // Holding the readings lock keeps the workers from sampling in between.
        CCpuEngine::ReadingsLock readings(e);
        e.ResetLoadHistory();
        for (unsigned c = 0; c < 2; ++c) {
            const CCpuEngine::CoreSnapshot r = e.Readings(c);
            EXPECT_EQ(r.sampleLoad, 0.0f);
            EXPECT_EQ(e.GetCoreLoad(c), 0.0f);
            EXPECT_GT(r.samples, 0u) << "the sample counters keep counting";
        }
    }

    // Entry 6 is ratio 12, the state the cores run. Time is added in whole sampling periods of 100
    // ms, so the sum stays a multiple of 100.
    ASSERT_TRUE(PollUntil([&] { return e.PState(6).timeInStateMs.load() >= 400; }));
    EXPECT_EQ(e.PState(6).timeInStateMs.load() % 100, 0u);
    // A ratio the table does not have adds nothing.
    f.machine.With([&] { f.machine.msrs[MSR_IA32_PERF_STATUS] = PerfStatusValue(13, 0x20, 12); });
    // Both cores must show ratio 13 before the total is taken, or a core still at 12 would add one
    // more period.
    ASSERT_TRUE(PollUntil([&] { return AllCoresAt(e, 13); }));
    const uint64_t total = TotalTimeInState(e);
    const int q = TimeQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return TimeQueries(f.machine) >= q + 6; }));
    EXPECT_EQ(TotalTimeInState(e), total);
}

TEST(CpuEngineThreads, PackageGovernorFollowsTheHighestLoad)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    // Makes the fake report the FID and VID it was last told to set. Without it the readings would
    // stay at ratio 12 and the first wait would time out.
    f.machine.perfStatusFollowsFidVid = true;
    SetLoads(f.machine, {0, 0});
    CCpuEngine& e = f.Start();
    CpuManagementSettings balanced;   // up at 60 %, down below 40 %
    e.ApplySettings(balanced);
    e.StartGovernor();
    EXPECT_EQ(e.IsGovernorOn(), 1);

    ASSERT_TRUE(PollUntil([&] { return AllCoresAt(e, 6); })) << "idle: down to the lowest state";
    SetLoads(f.machine, {0, 100});
    ASSERT_TRUE(PollUntil([&] { return AllCoresAt(e, 12); })) << "one busy core raises the package";
    // Core 0 is the idle one: its values show that the busy core's state was set for it too. Entry
    // 6 is ratio 12 with VID 0x2A.
    const CCpuEngine::CoreSnapshot raised = e.Readings(0);
    EXPECT_EQ(raised.stateIndex, 6);
    EXPECT_EQ(raised.setFid, 12);
    EXPECT_EQ(raised.setVid, 0x2A);
    EXPECT_NE(raised.lastChange, 0);

    // Every change came from the last core's worker, pinned to each core in turn.
    DWORD governing = 0;
    // At least one change down and one up, each sent to two cores, makes four.
    int sets = 0;
    for (const FakeMachine::Request& r : f.machine.Requests()) {
        if (r.code != IOCTL_CPU_SET_FIDVID)
            continue;
        ++sets;
        if (governing == 0)
            governing = r.thread;
        EXPECT_EQ(r.thread, governing);
        EXPECT_EQ(r.core, r.words[0]) << "pinned to the core it sets";
    }
    EXPECT_GE(sets, 4);
    // Mask 2 is bit 1, core 1: the governing worker goes back to its own core after visiting the
    // others.
    EXPECT_EQ(f.machine.AffinityOf(governing), 2u) << "the worker's own mask is back";

    // With transitions off nothing is sent, whatever the load.
    CpuManagementSettings noManagement;
    noManagement.transitionsOn = 0;
    e.ApplySettings(noManagement);
    SetLoads(f.machine, {0, 0});
    // The cores are idle now, so a governor that still acted would lower them within these ticks.
    // The ratio must stay at 12.
    const int q = TimeQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return TimeQueries(f.machine) >= q + 8; }));
    EXPECT_TRUE(AllCoresAt(e, 12));
    e.StopGovernor();
    EXPECT_EQ(e.IsGovernorOn(), 0);
}

TEST(CpuEngineThreads, PerCoreGovernorFollowsEachCore)
{
    FakeCpuSpec cpu;
    // This signature with four cores gives control per core, which the assertion after Start()
    // confirms; under package control the mixed ratios below could not come about.
    cpu.signature = 0x106A5;
    cpu.leaf4Cores = 4;
    EngineOnFake f(cpu, {Core2DuoAcpiStates()}, 4);
    f.machine.perCoreMsrs = true;
    f.machine.perfStatusFollowsFidVid = true;
    SetLoads(f.machine, {0, 0, 100, 0});
    CCpuEngine& e = f.Start();
    ASSERT_TRUE(e.PerCoreControl());
    ASSERT_EQ(e.CoreCount(), 4u);
    e.ApplySettings(CpuManagementSettings());
    e.StartGovernor();
    ASSERT_TRUE(PollUntil([&] { return CoreFids(e) == std::vector<int>({6, 6, 12, 6}); }));
    SetLoads(f.machine, {100, 0, 0, 0});
    // The load moves from core 2 to core 0, so one core has to rise while another falls. Both are
    // waited for, since their workers act independently.
    ASSERT_TRUE(PollUntil([&] { return e.Readings(0).fid == 12 && e.Readings(2).fid == 6; }));
    EXPECT_EQ(e.Readings(1).fid, 6);
    for (const FakeMachine::Request& r : f.machine.Requests()) {
        if (r.code == IOCTL_CPU_SET_FIDVID) {
            // A worker stays on its own core here: a request for core 2 comes from a thread with
            // mask 4. Under package control one worker travels instead.
            EXPECT_EQ(f.machine.AffinityOf(r.thread), static_cast<DWORD_PTR>(1) << r.words[0])
                << "each core's own worker sets its core";
        }
    }
}

TEST(CpuEngineThreads, ManualStateIsHeldUntilEnded)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    SetLoads(f.machine, {50, 50});
    CCpuEngine& e = f.Start();
    e.StartGovernor();
    // The VID comes first and the FID second, the reverse of the words in the request, where the
    // FID is words[1] and the VID words[2].
    e.SetManualState(0x20, 0x0A);
    EXPECT_EQ(e.IsGovernorOn(), 0);
    EXPECT_EQ(e.Readings(1).setVid, 0x20);
    // Stopping the governor and ending the manual state are separate: this call must not release
    // the held pair.
    e.StopGovernor();   // the manual state stays in force

    auto manualSets = [&] {
        int n = 0;
        for (const FakeMachine::Request& r : f.machine.Requests())
            if (r.code == IOCTL_CPU_SET_FIDVID && r.words[1] == 0x0A && r.words[2] == 0x20)
                ++n;
        return n;
    };
    ASSERT_TRUE(PollUntil([&] { return manualSets() >= 6; })) << "sent on every tick of every core";
    // A held state reads as level 9 with full duty, not as level 8 as after start-up.
    const CCpuEngine::CoreSnapshot held = e.Readings(0);
    EXPECT_EQ(held.throttleLevel, 9);
    EXPECT_EQ(held.dutyPercent, 100.0f);

    e.EndManualState();
    EXPECT_EQ(e.IsGovernorOn(), 0) << "the governor stays off";
    // A worker may be in the middle of a tick when the manual state ends. Two more time queries
    // let it finish before the count is taken that must not grow.
    const int q = TimeQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return TimeQueries(f.machine) >= q + 2; }));
    const int sets = manualSets();
    const int q2 = TimeQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return TimeQueries(f.machine) >= q2 + 6; }));
    EXPECT_EQ(manualSets(), sets) << "nothing holds the state any more";
}

// The state a core ran before a voltage test, by the ratio it reported, and the way back to the table's
// FID/VID for it: the manual state ends and each core gets its entry's pair, whatever was held.
TEST(CpuEngineThreads, CoresGoBackToTheTableStatesTheyRan)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    f.machine.perfStatusFollowsFidVid = true;
    // The two cores end in different states, which shared registers could not hold.
    f.machine.perCoreMsrs = true;
    CCpuEngine& e = f.Start();
    int top = -1;
    ASSERT_NE(e.FindStateByFid(12, &top), nullptr);
    const PStateRecord topEntry = e.PState(static_cast<size_t>(top));
    ASSERT_EQ(topEntry.fid, 12);
    // Each core's reported ratio is looked up in the table, so the indices are there once the
    // workers have read the status.
    ASSERT_TRUE(PollUntil([&] { return e.RunningStateIndices() == std::vector<int>({top, top}); }))
        << "the firmware's state, ratio 12";

    // VID 0x17 is no table value for ratio 8, which has 0x1E, so a core that still holds the
    // manual pair is easy to tell from one that went back.
    e.SetManualState(0x17, 8);
    ASSERT_TRUE(PollUntil([&] { return e.Readings(0).vid == 0x17 && e.Readings(1).vid == 0x17; }));
    // One index per core, in core order: core 0 gets entry 6, and 99 is past the end of the seven
    // entries. The manual state ends for both.
    e.SetTableStates({top, 99});
    EXPECT_FALSE(e.ManualMode());
    EXPECT_EQ(e.IsGovernorOn(), 0) << "the governor is left as it was";
    const CCpuEngine::CoreSnapshot back = e.Readings(0);
    EXPECT_EQ(back.setFid, 12);
    EXPECT_EQ(back.setVid, topEntry.vid);
    EXPECT_EQ(back.stateIndex, top);
    // Time for the workers to send the manual pair again if it were still held; core 0 would then
    // drop back to 0x0817.
    const int q = TimeQueries(f.machine);
    ASSERT_TRUE(PollUntil([&] { return TimeQueries(f.machine) >= q + 4; }));
    f.machine.With([&] {
        // The low 16 bits are FID and VID: core 0 reads 0x0C2A, core 1 still 0x0817.
        EXPECT_EQ(f.machine.Msr(0, MSR_IA32_PERF_STATUS) & 0xFFFF, (12u << 8) | static_cast<unsigned>(topEntry.vid));
        EXPECT_EQ(f.machine.Msr(1, MSR_IA32_PERF_STATUS) & 0xFFFF, (8u << 8) | 0x17u)
            << "an index outside the table leaves its core as it is";
    });
}

TEST(CpuEngineThreads, ThrottleLevelShownAtTheLowestState)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    f.machine.perfStatusFollowsFidVid = true;
    SetLoads(f.machine, {0, 0});
    CCpuEngine& e = f.Start();
    e.EnableThrottling();
    e.StartGovernor();
    // At the lowest ratio with no load the level goes down to 1 of 8, and 100 / 8 = 12.5 percent.
    ASSERT_TRUE(PollUntil([&] { return e.Readings(0).dutyPercent == 12.5f && e.Readings(1).dutyPercent == 12.5f; }));
    const CCpuEngine::CoreSnapshot lowest = e.Readings(1);
    EXPECT_EQ(lowest.requestedLevel, 1) << "package control copies core 0's level";
    EXPECT_EQ(lowest.throttleLevel, 1);
    SetLoads(f.machine, {100, 100});
    // With load the level returns to 8, full duty. Core 1 is checked by its level to see that it
    // follows too.
    ASSERT_TRUE(
        PollUntil([&] { return e.Readings(0).dutyPercent == 100.0f && e.Readings(1).throttleLevel == 8; }));
    bool throttled = false;
    for (const FakeMachine::Request& r : f.machine.Requests())
        throttled |= r.code == IOCTL_CPU_SET_THROTTLE || r.code == IOCTL_CPU_SET_FIDVID_THROTTLE;
    EXPECT_FALSE(throttled) << "the level is shown, never sent";
    e.DisableThrottling();
    EXPECT_FALSE(e.ThrottlingOn());
}

TEST(CpuEngineThreads, RequestQueueIsDrainedOnItsCore)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    f.machine.perCoreMsrs = true;
    CCpuEngine& e = f.Start();
    // The fields are the kind, the VID, the FID and the core. The worker of core 1 applies it, as
    // the register belongs to that core.
    e.QueueRequest({kRequestSetFidVid, 0x28, 10, 1});
    // The queue can be empty before the request is carried out, so the time of the change is
    // waited for as well.
    ASSERT_TRUE(PollUntil([&] { return e.QueuedRequests(1) == 0 && e.Readings(1).lastChange != 0; }));
    std::vector<uint32_t> lows;
    for (const FakeMachine::Request& r : f.machine.Requests())
        if (r.code == IOCTL_CPU_WRITE_MSR && r.words[0] == MSR_IA32_PERF_CTL) {
            EXPECT_EQ(r.core, 1u);
            lows.push_back(r.words[1]);
        }
    ASSERT_EQ(lows.size(), 2u);
    // From FID 12 and VID 0x20 the voltage rises first, 0x0C28, and then the ratio changes,
    // 0x0A28. A higher VID is a higher voltage, so the core never runs a ratio on less than it
    // needs.
    EXPECT_EQ(lows[0], 0x0C28u) << "a higher VID goes first";
    EXPECT_EQ(lows[1], 0x0A28u);
    EXPECT_EQ(e.Readings(0).lastChange, 0) << "the other core's queue stayed empty";

    // A lower VID: the FID first. Applied here, on this thread's (pinned) core 0.
    f.machine.SetThreadAffinity(GetCurrentThread(), 1);
    // Called directly, the request acts on the core this thread runs on, hence the pinning above.
    // From 0x0C20 it writes 0x0820, then 0x0810.
    e.ApplyFidVidRequest({kRequestSetFidVid, 0x10, 8, 0});
    e.ApplyFidVidRequest({kRequestSetVid, 0x11, 0, 0});
    // A request for one half keeps the other: the VID request leaves FID 8 in place and ignores
    // its own FID of 0, and the FID request below leaves VID 0x11.
    EXPECT_EQ(f.machine.Msr(0, MSR_IA32_PERF_CTL) & 0xFFFF, 0x0811u);
    e.ApplyFidVidRequest({kRequestSetFid, 0, 9, 0});
    EXPECT_EQ(f.machine.Msr(0, MSR_IA32_PERF_CTL) & 0xFFFF, 0x0911u);
    std::vector<uint32_t> mine;
    for (const FakeMachine::Request& r : f.machine.Requests())
        if (r.thread == GetCurrentThreadId() && r.code == IOCTL_CPU_WRITE_MSR && r.words[0] == MSR_IA32_PERF_CTL)
            mine.push_back(r.words[1]);
    ASSERT_GE(mine.size(), 2u);
    EXPECT_EQ(mine[0], 0x0820u) << "FID first when the VID goes down";
    EXPECT_EQ(mine[1], 0x0810u);

    // IDA switches do nothing on a processor without the flag.
    const size_t before = f.machine.Requests().size();
    e.EngageIda();
    e.DisengageIda();
    size_t mineAfter = 0;
    const std::vector<FakeMachine::Request> all = f.machine.Requests();
    // The workers keep adding to the log, so its length alone proves nothing; what counts is that
    // this thread added no request.
    for (size_t i = before; i < all.size(); ++i)
        mineAfter += all[i].thread == GetCurrentThreadId() ? 1 : 0;
    EXPECT_EQ(mineAfter, 0u);
}

TEST(CpuEngineThreads, SettingsChangedWhileWorkersRun)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    f.machine.perfStatusFollowsFidVid = true;
    // A long run would pile up requests that nothing here reads.
    f.machine.recordRequests = false;
    CCpuEngine& e = f.Start();
    e.StartGovernor();
    std::atomic<bool> stop{false};
    std::thread loads([&] {
        for (int i = 0; !stop; ++i) {
            // 101 is prime, so both loads run through 0 to 100 in different orders: 37 and 53,
            // then 74 and 5, then 10 and 58.
            SetLoads(f.machine, {double((i * 37) % 101), double((i * 53) % 101)});
            Sleep(7);
        }
    });
    {
        // Covers the two hammer threads up to their joins: if they lock each other out, the run
        // ends with a failure.
        Watchdog watchdog(kPollBoundMs);
        auto hammer = [&](int seed) {
            for (int i = 0; i < 150; ++i) {
                CpuManagementSettings s;
                // The two thresholds may cross: with seed 3 and i = 53 the upper is 36 and the
                // lower 39. The workers have to cope with such a pair.
                s.tunables.increaseThreshold = 30 + (i + seed) % 50;
                s.tunables.decreaseThreshold = (i * seed) % 40;
                s.tunables.upDownPolicy = i % 3;
                s.stateEnabled[i % 7] = 0;
                s.throttlingOn = i % 2;
                e.ApplySettings(s);
                // In each round of ten a thread holds a manual state, starts the governor and ends
                // the manual state. The other thread does the same at its own pace, so the calls
                // meet in any order.
                if (i % 10 == 0)
                    e.SetManualState(0x20, 0x0A);
                else if (i % 10 == 5)
                    e.StartGovernor();
                else if (i % 10 == 7)
                    e.EndManualState();
                e.IsGovernorOn();
                e.DisableState(i % 7);
                e.EnableState(i % 7);
                // The indexes stay inside both VID tables and the seven states, so that each call
                // really edits an entry while the workers read it.
                e.SetStateVid(i % 20, i % 7, i % 2);
                // The log goes through the whole table while the other threads edit it; NUL throws
                // the output away.
                if (i % 25 == 0)
                    e.WriteDebugLog(std::fopen("NUL", "wb"));
                Sleep(1);
            }
        };
        std::thread a(hammer, 3);
        std::thread b(hammer, 11);
        a.join();
        b.join();
    }
    // The load thread uses stop and the fixture by reference, so it has to be joined before they
    // go, and before the fixed loads below are set.
    stop = true;
    loads.join();

    // After the storm the engine still governs: idle brings every core down.
    e.ApplySettings(CpuManagementSettings());
    // The storm can leave any mode behind, so the governor is started again explicitly. The
    // default settings just applied replace the last random profile.
    e.StartGovernor();
    SetLoads(f.machine, {0, 0});
    EXPECT_TRUE(PollUntil([&] { return AllCoresAt(e, 6); }));
}

TEST(CpuEngineThreads, DestructionWaitsForEveryThread)
{
    for (int round = 0; round < 3; ++round) {
        EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
        f.machine.perfStatusFollowsFidVid = true;
        f.machine.recordRequests = false;
        SetLoads(f.machine, {100, 0});
        CCpuEngine& e = f.Start();
        e.StartGovernor();
        // Made after the fixture but still there when Stop() runs, so the engine is destroyed with
        // a living window registered.
        PowerWindow window;
        e.SetNotifyWindow(window.hwnd);
        // The power source flips all the time, so the power-source thread is often inside SendMessageW to
        // this thread's window when the engine goes.
        std::atomic<bool> stop{false};
        std::thread flipper([&] {
            for (BYTE s = 0; !stop; s ^= 1) {
                SetAcLine(f.machine, s);
                Sleep(3);
            }
        });
        // Two, three and then four messages: each round stops the engine at another point of the
        // exchange, and by then messages are known to flow.
        ASSERT_TRUE(PollUntil([&] { return window.Count() >= static_cast<size_t>(2 + round); }));
        const std::vector<HANDLE> threads = DuplicateThreadHandles(e);
        // The power-source thread and two workers. The copies are taken before Stop(), since the
        // engine's own handles cannot be asked for afterwards.
        ASSERT_EQ(threads.size(), 3u);
        {
            Watchdog watchdog(kPollBoundMs);
            f.Stop();   // this thread does not pump messages here: the destructor must let them through
        }
        // The flipper is stopped after the engine, so the power source goes on changing during the
        // whole destruction.
        stop = true;
        flipper.join();
        for (HANDLE h : threads) {
            // A timeout of 0 gives no grace: the threads must have ended by the time Stop()
            // returned.
            EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "a thread outlived the engine";
            CloseHandle(h);
        }
    }
}

// The one check of a whole debug log as the engine writes it: the values it found at start-up, through the
// formatter (whose own cases are in DebugLogTest), into a file. The virtual laptop's log would only repeat it.
TEST(CpuEngineThreads, DebugLogOfTheMobileCore2Duo)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    f.Start();
    // Opened in text mode on purpose: the log's "\r\n" line ends must reach the file unchanged.
    const std::string text = f.DebugLogText("w");
    ASSERT_FALSE(text.empty()) << "the engine wrote its debug log";

    // The bus clock is shown in whole MHz, cut and not rounded: 166667 kHz gives 166.
    std::string expected =
        "Tarnwick Debug Log\r\n"
        "Software Version: 1\r\n"
        "Number of physical cores: 2\r\n"
        "FSB Speed: 166 MHz\r\n"
        "Dynamic FSB Speed (DFSB / SuperLFM): No\r\n"
        "Fractional multiplier support: No\r\n"
        "Number of ACPI PSS states found in BIOS/EFI: 4\r\n"
        "\r\n";
    struct S {
        int mhz, power, fid, vid;
        const char* mult;
        const char* volts;
    };
    // The frequencies are the normalised ones. The voltages are kept as text, so the expected
    // digits do not depend on a calculation here: 12.5 mV a VID step, so 0x2a to 0x24 is 0.075 V.
    const S states[] = {{2001, 35000, 0xc, 0x2a, "12.0", "1.237"},
                        {1667, 27000, 0xa, 0x24, "10.0", "1.162"},
                        {1334, 20000, 0x8, 0x1e, "8.0", "1.087"},
                        {1000, 14000, 0x6, 0x18, "6.0", "1.012"}};
    char line[128];
    for (int i = 0; i < 4; ++i) {
        const S& s = states[i];
        // FID in the high byte, VID in the low: ratio 12 gives 0xc2a. The fake firmware has the
        // same value for status and control.
        const unsigned control = (s.fid << 8) | s.vid;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] Frequency: %d MHz\r\n", i, s.mhz);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] BM Latency: 10 us\r\n", i);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] Latency: 10 us\r\n", i);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] TDP (Power): %d mW\r\n", i, s.power);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] Status: 0x%x (hex)\r\n", i, control);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] Control Field: 0x%x (hex)\r\n", i, control);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] FID: 0x%x (hex)\r\n", i, s.fid);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] Multiplier: %sx\r\n", i, s.mult);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] VID: 0x%x (hex)\r\n", i, s.vid);
        expected += line;
        std::snprintf(line, sizeof line, "[ACPI PSS state: %d] Voltage: %sV\r\n\r\n", i, s.volts);
        expected += line;
    }
    // The limits come from core 0 alone. FIDs carry a 0x prefix and VIDs do not, so "10" is
    // hexadecimal 0x10, the 0.912 V below.
    expected +=
        "\r\n"
        "CPU[0] min. FID: 0x6\r\n"
        "CPU[0] max. FID: 0xc\r\n"
        "CPU[0] min. Multiplier: 6.0x\r\n"
        "CPU[0] max. Multiplier: 12.0x\r\n"
        "CPU[0] min. VID: 10\r\n"
        "CPU[0] max. VID: 2a\r\n"
        "CPU[0] min. Voltage: 0.912V\r\n"
        "CPU[0] max. Voltage: 1.237V\r\n";
    // Compared as a whole, so a changed order, space or line end fails as well as a wrong value.
    EXPECT_EQ(text, expected);
}
