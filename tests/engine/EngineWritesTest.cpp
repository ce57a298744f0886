// What the engine writes to the cores lands, is checked, and is told when it does not, on the virtual
// laptop: a VID edited for the state the governor has just moved the cores into, the Super LFM ratio
// edited while the cores run it, a management start, and a restore whose writes fail. Every "within a
// tick" is counted in the laptop's IA32_THERM_STATUS reads, never in seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/DeviceProtocol.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

// What every core of the laptop asks for (IA32_PERF_CTL), as FID byte << 8 | VID.
bool AllCoresAsk(EngineOnLaptop& l, uint32_t fid, uint32_t vid)
{
    const VirtualLaptopState s = l.State();
    if (s.coreCount == 0)
        return false;
    for (uint32_t c = 0; c < s.coreCount; ++c)
        if (s.cores[c].requestedFid != fid || s.cores[c].requestedVid != vid)
            return false;
    return true;
}

std::string Asks(EngineOnLaptop& l)
{
    const VirtualLaptopState s = l.State();
    std::string text;
    char one[48];
    for (uint32_t c = 0; c < s.coreCount; ++c) {
        std::snprintf(one, sizeof one, "core %u asks FID 0x%X VID 0x%X; ", c, s.cores[c].requestedFid,
                      s.cores[c].requestedVid);
        text += one;
    }
    return text;
}

// The cores run a state of the firmware's that is no table entry's FID/VID, and nothing holds it.
void LeaveCoresAt(EngineOnLaptop& l, CCpuEngine& e, int fid, int vid)
{
    e.SetManualState(vid, fid);
    ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, static_cast<uint32_t>(fid), static_cast<uint32_t>(vid)); },
                          kTicksBoundMs));
    e.StopGovernor();
    e.EndManualState();
}

// A message-only window on the calling thread that records WM_COREOFFTABLE.
std::vector<std::pair<WPARAM, LPARAM>> g_offTable;

LRESULT CALLBACK OffTableWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COREOFFTABLE)
        g_offTable.push_back({wp, lp});
    return DefWindowProcW(w, m, wp, lp);
}

class OffTableWindow {
public:
    OffTableWindow()
    {
        g_offTable.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = OffTableWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TarnwickEngineTestOffTable";
        RegisterClassW(&wc);
        hwnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~OffTableWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
};

bool ContainsText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Edits the lowest state as the profile list does: its Super LFM ratio to 7, or else its VID two codes up.
// False when that VID is not among the choices.
bool EditLowestState(CCpuEngine& e, bool superLfmRatio, const PStateRecord& lowest)
{
    if (superLfmRatio) {
        e.SetStateMultiplier(0, 7.0f);
        return true;
    }
    const std::vector<VidChoice*>& vids = e.UnlockedVidTable();
    for (size_t k = 0; k < vids.size(); ++k)
        if (vids[k]->vid == lowest.vid + 2) {
            e.SetStateVid(static_cast<int>(k), 0, 1);
            return true;
        }
    return false;
}

}  // namespace

// The governor has just moved both cores into the lowest state (the engine's readings may not show it yet);
// a VID edited for that state reaches both cores at once, and no governor write of the old VID follows.
TEST(EngineWrites, AVidEditReachesTheCoresTheGovernorHasJustMoved)
{
    EngineOnLaptop l("core2duo-mobile");
    l.control.SetCoreLoad(0, 100);
    l.control.SetCoreLoad(1, 100);
    CCpuEngine& e = l.Start();
    e.ApplySettings(CpuManagementSettings());
    e.StartGovernor();
    const PStateRecord lowest = e.PState(0);
    ASSERT_EQ(lowest.fid, 6);
    ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, 12, 0x29); }, kTicksBoundMs)) << Asks(l);
    // Three rounds: each moves the cores down and edits the state the moment the move shows on the laptop.
    const int raised[] = {0x1B, 0x1D, 0x1A};
    int vidIndex[3] = {-1, -1, -1};
    const std::vector<VidChoice*>& vids = e.UnlockedVidTable();
    for (int i = 0; i < 3; ++i)
        for (size_t k = 0; k < vids.size(); ++k)
            if (vids[k]->vid == raised[i])
                vidIndex[i] = static_cast<int>(k);
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(vidIndex[i], 0) << "VID " << raised[i] << " is in the unlocked list";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        l.control.SetCoreLoad(0, 0);
        l.control.SetCoreLoad(1, 0);
        const uint32_t before = static_cast<uint32_t>(e.PState(0).vid);
        ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, 6, before); }, kTicksBoundMs, 1)) << Asks(l);
        e.SetStateVid(vidIndex[round], 0, 1);
        ASSERT_EQ(e.PState(0).vid, raised[round]);
        EXPECT_TRUE(AllCoresAsk(l, 6, static_cast<uint32_t>(raised[round]))) << "at once: " << Asks(l);
        EXPECT_TRUE(HoldsForTicks(l.control, [&] { return AllCoresAsk(l, 6, static_cast<uint32_t>(raised[round])); },
                                  5))
            << Asks(l);
        l.control.SetCoreLoad(0, 100);
        l.control.SetCoreLoad(1, 100);
        ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, 12, 0x29); }, kTicksBoundMs)) << Asks(l);
    }
}

// The Super LFM entry's ratio, edited while the cores run it, reaches them at once.
TEST(EngineWrites, ASuperLfmRatioEditReachesTheCoresThatRunIt)
{
    EngineOnLaptop l("penryn-slfm");
    l.control.SetCoreLoad(0, 0);
    l.control.SetCoreLoad(1, 0);
    CCpuEngine& e = l.Start();
    const PStateRecord slfm = e.PState(0);
    ASSERT_EQ(slfm.superLfm, 1);
    e.ApplySettings(CpuManagementSettings());
    e.StartGovernor();
    const uint32_t slfmFid = static_cast<uint32_t>(slfm.fid);
    const uint32_t slfmVid = static_cast<uint32_t>(slfm.vid);
    ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, slfmFid, slfmVid); }, kTicksBoundMs)) << Asks(l);
    e.SetStateMultiplier(0, 7.0f);
    const PStateRecord edited = e.PState(0);
    ASSERT_NE(edited.fid, slfm.fid);
    EXPECT_TRUE(AllCoresAsk(l, static_cast<uint32_t>(edited.fid), static_cast<uint32_t>(edited.vid)))
        << "at once: " << Asks(l);
    EXPECT_TRUE(HoldsForTicks(
        l.control, [&] { return AllCoresAsk(l, static_cast<uint32_t>(edited.fid), static_cast<uint32_t>(edited.vid)); },
        5))
        << Asks(l);
}

// Management switched on at full load, with the cores at the top ratio but at a VID no entry has: the
// governor's first tick writes every core the table's FID/VID, even though the ratio stays, and a write
// that fails is tried again within the tick.
TEST(EngineWrites, ManagementStartWritesTheTableStateAtTheFirstTick)
{
    // The package governed by its last core, and four cores governed each by its own worker.
    for (const char* profile : {"core2duo-mobile", "nehalem-percore"})
        for (const uint32_t failures : {0u, static_cast<uint32_t>(kCoreWriteTries - 1)}) {
            SCOPED_TRACE(std::string(profile) + ", failures " + std::to_string(failures));
            EngineOnLaptop l(profile);
            for (uint32_t c = 0; c < l.State().coreCount; ++c)
                l.control.SetCoreLoad(c, 100);
            CCpuEngine& e = l.Start();
            e.ApplySettings(CpuManagementSettings());
            const PStateRecord top = e.PState(e.PStateCount() - 1);
            const int offVid = top.vid + 2;   // no entry's VID at the top ratio
            LeaveCoresAt(l, e, top.fid, offVid);
            ASSERT_TRUE(WaitForEngineTicks(l.control, 2));
            ASSERT_TRUE(AllCoresAsk(l, static_cast<uint32_t>(top.fid), static_cast<uint32_t>(offVid)))
                << "nothing writes the cores while management is off: " << Asks(l);
            if (failures != 0) {
                ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, failures));
            }
            e.StartGovernor();
            ASSERT_TRUE(WaitForEngineTicks(l.control, 1));
            EXPECT_TRUE(AllCoresAsk(l, static_cast<uint32_t>(top.fid), static_cast<uint32_t>(top.vid))) << Asks(l);
            for (unsigned c = 0; c < e.CoreCount(); ++c)
                EXPECT_EQ(e.Readings(c).setVid, top.vid) << "core " << c;
        }
}

// A restore whose writes fail: a few failures are tried again until the cores ask for the table's pair;
// failures that outlast the tries leave the cores as they are, and the engine says so (its result, the
// notify window, the debug log) instead of claiming the pair was set. A later write that lands clears it.
TEST(EngineWrites, ARestoreIsCheckedAndTriedAgain)
{
    EngineOnLaptop l("core2duo-mobile");
    l.control.SetCoreLoad(0, 0);
    l.control.SetCoreLoad(1, 0);
    OffTableWindow window;
    CCpuEngine& e = l.Start();
    e.SetNotifyWindow(window.hwnd);
    const int top = static_cast<int>(e.PStateCount()) - 1;
    const PStateRecord entry = e.PState(static_cast<size_t>(top));

    LeaveCoresAt(l, e, 8, 0x17);
    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 2));
    EXPECT_TRUE(e.SetTableStates({top, top}));
    EXPECT_TRUE(AllCoresAsk(l, 12, static_cast<uint32_t>(entry.vid))) << "tried again: " << Asks(l);
    EXPECT_TRUE(e.CoresOffTable().empty());

    LeaveCoresAt(l, e, 8, 0x17);
    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 40));
    EXPECT_FALSE(e.SetTableStates({top, top}));
    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 0));
    EXPECT_TRUE(AllCoresAsk(l, 8, 0x17)) << Asks(l);
    for (unsigned c = 0; c < e.CoreCount(); ++c) {
        EXPECT_NE(e.Readings(c).setVid, entry.vid) << "core " << c << ": a write that failed is not taken as done";
    }
    const std::vector<CoreOffTable> off = e.CoresOffTable();
    ASSERT_EQ(off.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(off[c].core, c);
        EXPECT_EQ(off[c].fid, 12);
        EXPECT_EQ(off[c].vid, entry.vid);
        EXPECT_EQ(off[c].runningFid, 8);
        EXPECT_EQ(off[c].runningVid, 0x17);
    }
    const std::string log = e.DebugLogText();
    EXPECT_TRUE(ContainsText(log, "CPU[1]: the write of FID 0xc, VID 0x29 did not take; it runs FID 0x8, VID 0x17 "
                                  "now\r\n"))
        << log;
    ASSERT_TRUE(PollUntil([&] { return !g_offTable.empty(); }));
    EXPECT_EQ(g_offTable.size(), 1u) << "one message for the restore";
    EXPECT_EQ(g_offTable[0].first, 2u) << "two cores";

    EXPECT_TRUE(e.SetTableStates({top, top}));
    EXPECT_TRUE(AllCoresAsk(l, 12, static_cast<uint32_t>(entry.vid))) << Asks(l);
    EXPECT_TRUE(e.CoresOffTable().empty());
    EXPECT_FALSE(ContainsText(e.DebugLogText(), "does not run"));
    e.SetNotifyWindow(nullptr);
}

// The governor's writes failing tick after tick: the cores are reported once, and once the writes land
// again the cores run the table's pair and the report is gone.
TEST(EngineWrites, TheGovernorTellsOfWritesThatKeepFailing)
{
    EngineOnLaptop l("core2duo-mobile");
    l.control.SetCoreLoad(0, 100);
    l.control.SetCoreLoad(1, 100);
    OffTableWindow window;
    CCpuEngine& e = l.Start();
    e.SetNotifyWindow(window.hwnd);
    e.ApplySettings(CpuManagementSettings());
    const PStateRecord top = e.PState(e.PStateCount() - 1);
    LeaveCoresAt(l, e, 12, 0x2B);
    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 100000));
    e.StartGovernor();
    ASSERT_TRUE(WaitForEngineTicks(l.control, 1));
    EXPECT_EQ(e.CoresOffTable().size(), 2u);
    ASSERT_TRUE(PollUntil([&] { return !g_offTable.empty(); }));
    EXPECT_TRUE(WaitForEngineTicks(l.control, 3));
    ASSERT_EQ(g_offTable.size(), 1u) << "told once, not at every tick";
    EXPECT_EQ(g_offTable[0].first, 2u);

    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 0));
    ASSERT_TRUE(WaitForEngineTicks(l.control, 1));
    EXPECT_TRUE(AllCoresAsk(l, 12, static_cast<uint32_t>(top.vid))) << Asks(l);
    EXPECT_TRUE(e.CoresOffTable().empty());
    e.SetNotifyWindow(nullptr);
}

// One step of the package's governor writes every core, and the cores it could not set are told once it has
// tried them all, in one message: the main window shows what it reads when the message comes, and a message
// from the middle of the step would name only the cores tried by then. Core 1's write is held (as a driver
// that answers late) after core 0's has failed, while core 0's worker ticks on.
TEST(EngineWrites, AStepIsToldOnceItHasTriedEveryCore)
{
    EngineOnLaptop l("core2duo-mobile");
    l.control.SetCoreLoad(0, 100);
    l.control.SetCoreLoad(1, 100);
    OffTableWindow window;
    CCpuEngine& e = l.Start();
    e.SetNotifyWindow(window.hwnd);
    e.ApplySettings(CpuManagementSettings());
    // A VID no entry has at the top ratio: the governor's first step writes both cores.
    LeaveCoresAt(l, e, 12, 0x2B);
    // Released however the test ends, before the engine is stopped (its worker waits in the held write).
    struct Hold {
        explicit Hold(CVirtualLaptop& on) : laptop(on) {}
        ~Hold()
        {
            ::SetEvent(release);
            laptop.HoldDeviceControls(0, nullptr, nullptr);
            ::CloseHandle(entered);
            ::CloseHandle(release);
        }
        CVirtualLaptop& laptop;
        HANDLE entered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } hold(l.laptop);
    l.laptop.HoldDeviceControls(IOCTL_CPU_SET_FIDVID, hold.entered, hold.release, 1);
    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 100000));
    e.StartGovernor();
    ASSERT_EQ(::WaitForSingleObject(hold.entered, kTicksBoundMs), WAIT_OBJECT_0) << "the step writes core 1";
    const std::vector<CoreOffTable> midway = e.CoresOffTable();
    ASSERT_EQ(midway.size(), 1u) << "core 0's write failed before core 1's was made";
    EXPECT_EQ(midway[0].core, 0);

    // Core 0's worker ticks on while the step waits in core 1's write: nothing is told meanwhile.
    auto core0Ticks = [&] {
        const std::vector<uint32_t> all = EngineTicksByCore(l.control);
        return all.empty() ? all : std::vector<uint32_t>{all[0]};
    };
    const std::vector<uint32_t> from = core0Ticks();
    EXPECT_TRUE(PollUntil([&] { return !g_offTable.empty() || EngineTicksOwed(from, core0Ticks(), kWatchTicks) == 0; },
                          kTicksBoundMs));
    EXPECT_TRUE(g_offTable.empty()) << "told in the middle of the step, naming " << g_offTable[0].first << " core(s)";

    ::SetEvent(hold.release);
    ASSERT_TRUE(PollUntil([&] { return !g_offTable.empty(); }, kTicksBoundMs)) << "told once the step was done";
    EXPECT_TRUE(WaitForEngineTicks(l.control, 3));
    ASSERT_EQ(g_offTable.size(), 1u);
    EXPECT_EQ(g_offTable[0].first, 2u) << "both cores, in one message";
    ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 0));
    e.SetNotifyWindow(nullptr);
}

// A restore that fails before any window listens is told to the first window that registers, once; after a
// write of the cores that lands, the same failed restore again is news and is told again.
TEST(EngineWrites, EveryFailedRestoreIsToldEvenToAWindowThatComesLater)
{
    EngineOnLaptop l("core2duo-mobile");
    l.control.SetCoreLoad(0, 0);
    l.control.SetCoreLoad(1, 0);
    CCpuEngine& e = l.Start();
    const int top = static_cast<int>(e.PStateCount()) - 1;
    auto failedRestore = [&] {
        LeaveCoresAt(l, e, 8, 0x17);
        ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 40));
        EXPECT_FALSE(e.SetTableStates({top, top}));
        ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 0));
        EXPECT_EQ(e.CoresOffTable().size(), 2u);
    };

    failedRestore();
    OffTableWindow window;
    e.SetNotifyWindow(window.hwnd);
    ASSERT_TRUE(PollUntil([&] { return !g_offTable.empty(); })) << "the report waited for the window";
    EXPECT_EQ(g_offTable.size(), 1u);
    EXPECT_EQ(g_offTable[0].first, 2u) << "two cores";

    // The manual state's writes land: the cores run what they were last given.
    e.SetManualState(0x1A, 9);
    ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, 9, 0x1A); }, kTicksBoundMs)) << Asks(l);
    ASSERT_TRUE(WaitForEngineTicks(l.control, 1));
    EXPECT_TRUE(e.CoresOffTable().empty()) << "a write that landed clears the report";
    e.EndManualState();

    failedRestore();
    ASSERT_TRUE(PollUntil([&] { return g_offTable.size() >= 2; })) << "the second failure is told as well";
    EXPECT_EQ(g_offTable.size(), 2u);
    e.SetNotifyWindow(nullptr);
}

// An edit whose writes to the cores fail (a VID of the state the cores run, the Super LFM ratio while they
// run it): the governor writes the edited state at its next tick once writes land again, in package control
// and with each core governed by its own worker.
TEST(EngineWrites, AnEditThatCannotBeWrittenIsWrittenByTheGovernorsNextTick)
{
    struct Case {
        const char* profile;
        bool superLfmRatio;  // the Super LFM entry's ratio is edited, else the lowest entry's VID
    };
    for (const Case& c : {Case{"core2duo-mobile", false}, Case{"nehalem-percore", false}, Case{"penryn-slfm", true}}) {
        SCOPED_TRACE(c.profile);
        EngineOnLaptop l(c.profile);
        for (uint32_t core = 0; core < l.State().coreCount; ++core)
            l.control.SetCoreLoad(core, 0);
        CCpuEngine& e = l.Start();
        e.ApplySettings(CpuManagementSettings());
        e.StartGovernor();
        const PStateRecord lowest = e.PState(0);
        ASSERT_EQ(lowest.superLfm == 1, c.superLfmRatio);
        ASSERT_TRUE(PollUntil([&] { return AllCoresAsk(l, static_cast<uint32_t>(lowest.fid),
                                                       static_cast<uint32_t>(lowest.vid)); },
                              kTicksBoundMs))
            << Asks(l);

        ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 1000000));
        ASSERT_TRUE(EditLowestState(e, c.superLfmRatio, lowest));
        const PStateRecord edited = e.PState(0);
        ASSERT_TRUE(edited.fid != lowest.fid || edited.vid != lowest.vid);
        EXPECT_TRUE(AllCoresAsk(l, static_cast<uint32_t>(lowest.fid), static_cast<uint32_t>(lowest.vid)))
            << "the edit's writes failed: " << Asks(l);
        EXPECT_EQ(e.CoresOffTable().size(), e.CoreCount());

        ASSERT_TRUE(l.control.FailMsrReads(MSR_IA32_PERF_CTL, 0));
        // A tick under way at the change may still have failed; the one after it writes.
        ASSERT_TRUE(WaitForEngineTicks(l.control, 2));
        EXPECT_TRUE(AllCoresAsk(l, static_cast<uint32_t>(edited.fid), static_cast<uint32_t>(edited.vid))) << Asks(l);
        EXPECT_TRUE(e.CoresOffTable().empty());
    }
}

// Once the engine's session has ended (the end of the log-on restored the cores), an edit of the table
// reaches no core: a VID of the state the cores run, or the Super LFM ratio while they run it.
TEST(EngineWrites, AfterTheSessionEndsNoEditReachesACore)
{
    struct Case {
        const char* profile;
        bool superLfmRatio;  // the Super LFM entry's ratio is edited, else the lowest entry's VID
    };
    for (const Case& c : {Case{"core2duo-mobile", false}, Case{"penryn-slfm", true}}) {
        SCOPED_TRACE(c.profile);
        EngineOnLaptop l(c.profile);
        for (uint32_t core = 0; core < l.State().coreCount; ++core)
            l.control.SetCoreLoad(core, 0);
        CCpuEngine& e = l.Start();
        e.ApplySettings(CpuManagementSettings());
        e.StartGovernor();
        const PStateRecord lowest = e.PState(0);
        ASSERT_EQ(lowest.superLfm == 1, c.superLfmRatio);
        const auto atLowest = [&] {
            return AllCoresAsk(l, static_cast<uint32_t>(lowest.fid), static_cast<uint32_t>(lowest.vid));
        };
        ASSERT_TRUE(PollUntil(atLowest, kTicksBoundMs)) << Asks(l);

        e.EndSession();
        ASSERT_TRUE(EditLowestState(e, c.superLfmRatio, lowest));
        EXPECT_TRUE(atLowest()) << "at once: " << Asks(l);
        EXPECT_TRUE(HoldsForTicks(l.control, atLowest, 5)) << Asks(l);
    }
}
