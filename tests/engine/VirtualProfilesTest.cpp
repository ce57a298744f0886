// Detection, the P-state table, the governor, the power source and what the windows read over the virtual
// laptop's profiles.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

// Filled by the window procedure, which has no object to write to. Windows runs that procedure on
// the thread that created the window, here the test's own, so the vector is read and written on
// one thread.
std::vector<LPARAM> g_powerMessages;

LRESULT CALLBACK PowerWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_POWERSOURCECHANGED)
        g_powerMessages.push_back(lp);
    // Everything goes on to the default procedure, creation messages included; without its answer
    // to WM_NCCREATE the window would not be created.
    return DefWindowProcW(w, m, wp, lp);
}

// The FID bytes the laptop's cores have been asked for.
bool RequestedFids(EngineOnLaptop& l, std::initializer_list<uint32_t> fids)
{
    // One copy of the state serves the whole comparison. The fids stand for cores 0, 1 and so on;
    // cores beyond the list are not looked at, and the list must not be longer than the core
    // array.
    const VirtualLaptopState s = l.State();
    uint32_t c = 0;
    for (uint32_t fid : fids)
        if (s.cores[c++].requestedFid != fid)
            return false;
    return true;
}

}  // namespace

TEST(VirtualProfiles, Detection)
{
    struct Case {
        const char* profile;
        CpuVerdict verdict;
        int type;
        unsigned cores;
        bool perCore;
        int tjMax;   // of the matched row; -1 for none
        bool ida;
    };
    // A refusal does not blank what was found: no-eist still expects its two cores and the matched
    // row's 100, while other-vendor expects zeros. Support does not need a row either, as
    // nehalem-percore shows.
    const Case cases[] = {
        {"core2duo-mobile", CpuVerdict::Supported, 1, 2, 0, 100, 0},
        {"core2duo-mobile-ee", CpuVerdict::Supported, 1, 2, 0, 85, 0},
        {"penryn-slfm", CpuVerdict::Supported, 2, 2, 0, 105, 1},
        {"nehalem-percore", CpuVerdict::Supported, 2, 4, 1, -1, 1},
        {"other-vendor", CpuVerdict::NotSupported, 0, 0, 0, -1, 0},
        {"old-class", CpuVerdict::NotSupported, 1, 1, 0, -1, 0},
        {"no-eist", CpuVerdict::NoEist, 1, 2, 0, 100, 0},
        {"eist-off-settable", CpuVerdict::Supported, 1, 2, 0, 100, 0},
        {"eist-off-locked", CpuVerdict::EistDisabled, 1, 2, 0, 100, 0},
        {"no-acpi", CpuVerdict::Supported, 1, 2, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        EngineOnLaptop l(c.profile);
        ASSERT_TRUE(l.opened);
        // Built directly instead of through l.Start(), as the refused processors are to be
        // identified too. Being declared after the laptop, the engine is destroyed before it.
        CCpuEngine engine;
        EXPECT_EQ(engine.IdentifyCpu(), c.verdict);
        EXPECT_EQ(engine.CpuSignature(), l.laptop.Profile().signature);
        EXPECT_EQ(engine.CpuType(), c.type);
        EXPECT_EQ(engine.CoreCount(), c.cores);
        EXPECT_EQ(engine.PerCoreControl(), c.perCore);
        EXPECT_EQ(engine.IdaPresent(), c.ida);
        if (c.tjMax < 0) {
            EXPECT_EQ(engine.ModelEntry(), nullptr);
        } else {
            ASSERT_NE(engine.ModelEntry(), nullptr);
            EXPECT_EQ(engine.ModelEntry()->tjMax, c.tjMax);
        }
    }
}

TEST(VirtualProfiles, Tables)
{
    struct Case {
        const char* profile;
        unsigned bus;
        bool superLfm;
        bool fractional;
        int minFid;
        int maxFid;
        size_t entries;
        int minVid;
        int maxVid;
        unsigned maxKhz;
        unsigned lowestKhz;
        int stressLimit;
    };
    // Frequencies are ratio times bus clock: 12 * 166667 = 2000004. In penryn-slfm 0x4C stands for
    // 12.5 (2500000 / 200000) and 0x86 for ratio 6 at half the bus clock, 600000. Entry counts
    // follow from the steps: 6 to 12 in whole steps is 7, 6 to 20 in halves is 29, and 6 to 12.5
    // in halves plus the super LFM state is 15.
    const Case cases[] = {
        {"core2duo-mobile", 166667, 0, 0, 6, 12, 7, 0x17, 0x2A, 2000004, 1000002, 95},
        {"core2duo-mobile-ee", 166667, 0, 0, 6, 12, 7, 0x17, 0x2A, 2000004, 1000002, 80},
        // The highest ratio is measured with IDA held off: 12.5, not the accelerated 13.5.
        {"penryn-slfm", 200000, 1, 1, 0x86, 0x4C, 15, 0x10, 0x28, 2500000, 600000, 100},
        {"nehalem-percore", 133333, 0, 1, 6, 20, 29, 0x18, 0x2E, 2666660, 799998, 100},
        {"eist-off-settable", 166667, 0, 0, 6, 12, 7, 0x17, 0x2A, 2000004, 1000002, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        EngineOnLaptop l(c.profile);
        CCpuEngine& e = l.Start();
        EXPECT_EQ(e.BusClockKhz(), c.bus);
        EXPECT_EQ(e.SuperLfm(), c.superLfm);
        EXPECT_EQ(e.FractionalRatios(), c.fractional);
        EXPECT_EQ(e.CoreMinFid(0), c.minFid);
        EXPECT_EQ(e.CoreMaxFid(0), c.maxFid);
        EXPECT_EQ(e.PStateCount(), c.entries);
        EXPECT_EQ(e.CoreMinVid(0), c.minVid);
        EXPECT_EQ(e.CoreMaxVid(0), c.maxVid);
        EXPECT_EQ(e.MaxFrequencyKhz(), c.maxKhz);
        EXPECT_EQ(e.LowestStateKhz(), c.lowestKhz);
        // Five below the matched row's tjMax in Detection: 85 gives 80 and 105 gives 100.
        // nehalem-percore has no row and expects 100.
        EXPECT_EQ(e.Temperatures().stressTempLimit, c.stressLimit);
        // Every core has its worker (after the power-source thread); IDA is engaged again after the
        // measurement.
        const std::vector<HANDLE> threads = e.Threads();
        // One thread more than cores, which is why the loop below looks at core + 1. The size is
        // asserted first because the loop indexes by it.
        ASSERT_EQ(threads.size(), e.CoreCount() + 1);
        for (unsigned core = 0; core < e.CoreCount(); ++core) {
            EXPECT_NE(threads[core + 1], nullptr);
            // StartGovernor is not called here, so the request should be back at the ratio the
            // profile began with once the measurement is over.
            EXPECT_EQ(l.State().cores[core].requestedFid, l.laptop.Profile().startFid);
        }
    }
}

TEST(VirtualProfiles, TableEntriesOfTheMobileCore2DuoAndPenryn)
{
    {
        EngineOnLaptop l("core2duo-mobile");
        CCpuEngine& e = l.Start();
        const std::vector<PStateRecord> states = e.PStates();
        ASSERT_EQ(states.size(), 7u);
        // Ratios 6, 8, 10 and 12 are in the ACPI table with 0x19, 0x20, 0x25 and 0x29; a ratio
        // between two of them takes the VID of the next higher one, so 7 gets 0x20 and 11 gets
        // 0x29.
        const int vids[] = {0x19, 0x20, 0x20, 0x25, 0x25, 0x29, 0x29};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(states[i].fid, 6 + i);
            EXPECT_EQ(states[i].vid, vids[i]);
            EXPECT_EQ(states[i].inAcpiTable, i % 2 == 0 ? 1 : 0);
        }
    }
    {
        EngineOnLaptop l("penryn-slfm");
        CCpuEngine& e = l.Start();
        const std::vector<PStateRecord> states = e.PStates();
        ASSERT_EQ(states.size(), 15u);
        // The order is by resulting frequency, not by FID byte: 0x86 is the largest byte but the
        // slowest state. After it whole and half ratios alternate from index 1, so 12.5, thirteen
        // half steps above 6, lands at 14.
        EXPECT_EQ(states[0].fid, 0x86);
        EXPECT_EQ(states[0].superLfm, 1);
        EXPECT_EQ(states[0].frequencyKhz, 600000);
        EXPECT_EQ(states[0].inAcpiTable, 1);
        EXPECT_EQ(states[1].fid, 6);
        EXPECT_EQ(states[2].fid, 0x46);
        EXPECT_EQ(states[14].fid, 0x4C);
        EXPECT_EQ(states[14].vid, 0x26);
        EXPECT_EQ(states[1].vid, 0x16);
    }
}

TEST(VirtualProfiles, PackageGovernorOnTheMobileCore2Duo)
{
    EngineOnLaptop l("core2duo-mobile");
    l.control.SetCoreLoad(0, 0);
    l.control.SetCoreLoad(1, 0);
    CCpuEngine& e = l.Start();
    e.ApplySettings(CpuManagementSettings());   // up at 60 %, down below 40 %
    e.StartGovernor();
    ASSERT_TRUE(PollUntil([&] { return RequestedFids(l, {6, 6}); })) << "idle lowers the package";
    l.control.SetCoreLoad(1, 100);
    // The busier core decides: the average of 0 and 100 is 50, which would not pass the 60 %
    // threshold.
    ASSERT_TRUE(PollUntil([&] { return RequestedFids(l, {12, 12}); })) << "one busy core raises it";
    // The readings are waited for separately: a request that reached the laptop does not mean the
    // engine has already read the new state back.
    ASSERT_TRUE(PollUntil([&] { return e.Readings(0).fid == 12 && e.Readings(1).fid == 12; }));
    l.control.SetCoreLoad(1, 30);
    ASSERT_TRUE(PollUntil([&] { return RequestedFids(l, {6, 6}); })) << "below 40 % it comes down again";
}

TEST(VirtualProfiles, PerCoreGovernorOnNehalem)
{
    EngineOnLaptop l("nehalem-percore");
    for (uint32_t c = 0; c < 4; ++c)
        l.control.SetCoreLoad(c, 0);
    CCpuEngine& e = l.Start();
    e.ApplySettings(CpuManagementSettings());
    e.StartGovernor();
    // The table starts at ratio 6; the processor holds the requests at its own lowest, 9.
    ASSERT_TRUE(PollUntil([&] { return RequestedFids(l, {6, 6, 6, 6}); }));
    // requestedFid keeps the 6 that was asked for while fid shows the 9 the core really runs at.
    EXPECT_TRUE(PollUntil([&] { return l.State().cores[0].fid == 9; }));
    l.control.SetCoreLoad(2, 100);
    ASSERT_TRUE(PollUntil([&] { return RequestedFids(l, {6, 6, 20, 6}); })) << "only the busy core rises";
    // Both loads change together, so core 2 has to come down while core 0 goes up, which one
    // shared package request could not do.
    l.control.SetCoreLoad(2, 0);
    l.control.SetCoreLoad(0, 100);
    ASSERT_TRUE(PollUntil([&] { return RequestedFids(l, {20, 6, 6, 6}); }));
}

TEST(VirtualProfiles, PowerSourceOfTheLaptop)
{
    EngineOnLaptop l("core2duo-mobile");
    CCpuEngine& e = l.Start();
    g_powerMessages.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = PowerWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarnwickLaptopPowerTest";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    e.SetNotifyWindow(hwnd);
    l.control.SetPowerSource(kPowerOnBattery);
    // Each change is awaited before the next is made, so the final check can rely on one message
    // per change and on their order.
    ASSERT_TRUE(PollUntil([&] { return g_powerMessages.size() == 1; }));
    l.control.SetPowerSource(kPowerOnAc);
    ASSERT_TRUE(PollUntil([&] { return g_powerMessages.size() == 2; }));
    l.control.SetPowerSource(kPowerUnknown);
    ASSERT_TRUE(PollUntil([&] { return g_powerMessages.size() == 3; }));
    EXPECT_EQ(g_powerMessages, (std::vector<LPARAM>{0, 1, 255}));
    // The engine lets go of the handle first, since after DestroyWindow it would name no window
    // or, once reused, another one.
    e.SetNotifyWindow(nullptr);
    DestroyWindow(hwnd);
}

// What the windows read of a running engine: each core's readings as the laptop's cores report them, the
// worker ticks counted, and the temperature settings through their setters.
TEST(VirtualProfiles, WhatTheWindowsReadOfARunningEngine)
{
    EngineOnLaptop l("core2duo-mobile");
    ASSERT_TRUE(l.opened);
    CCpuEngine& e = l.Start();
    ASSERT_EQ(e.CoreCount(), 2u);
    const uint64_t ticksBefore = e.FewestCoreTicks();
    ASSERT_TRUE(WaitForEngineTicks(l.control, 3));
    EXPECT_GT(e.FewestCoreTicks(), ticksBefore) << "every core's worker has counted its ticks";

    // Without the governor nothing changes the states: the readings are what the cores report.
    const VirtualLaptopState s = l.State();
    for (unsigned c = 0; c < e.CoreCount(); ++c) {
        const CCpuEngine::CoreSnapshot r = e.Readings(c);
        EXPECT_EQ(static_cast<uint32_t>(r.fid), s.cores[c].fid) << "core " << c;
        EXPECT_EQ(static_cast<uint32_t>(r.vid), s.cores[c].vid) << "core " << c;
        EXPECT_FLOAT_EQ(r.voltage, e.VidToVolts(r.vid)) << "core " << c;
        EXPECT_GT(r.frequencyKhz, 0u) << "core " << c;
        EXPECT_GT(r.temperature, 0) << "core " << c;
    }
    const CCpuEngine::CoreSnapshot first = e.Readings(0);
    EXPECT_TRUE(e.AllCoresRun(first.fid, first.vid));
    // Both values have to match; the right FID with another VID is not enough.
    EXPECT_FALSE(e.AllCoresRun(first.fid, first.vid + 1));
    EXPECT_EQ(e.Readings(kMaxCores).fid, 0) << "a core outside the processor reads as zeros";

    const int modelTjMax = e.TjMax();
    // The value is stored while the switch is off, so turning it on below needs no second call
    // with 77.
    e.SetCustomTjMax(77);
    EXPECT_EQ(e.TjMax(), modelTjMax) << "the custom value counts only when it is on";
    e.SetCustomTjMaxOn(true);
    EXPECT_EQ(e.TjMax(), 77);
    e.SetStressTempLimit(70);
    e.SetStopAtTempLimit(true);
    const CCpuEngine::TemperatureSettings t = e.Temperatures();
    EXPECT_TRUE(t.customTjMaxOn);
    EXPECT_EQ(t.customTjMax, 77);
    EXPECT_EQ(t.stressTempLimit, 70);
    EXPECT_TRUE(t.stopAtTempLimit);
    e.SetCustomTjMaxOn(false);
    EXPECT_EQ(e.TjMax(), modelTjMax);
}
