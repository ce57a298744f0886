// Start-up on fake processors: the limits, the flags, the normalised ACPI states and the table the engine
// builds, and the locked edits.
#include <gtest/gtest.h>

#include "tests/common/PollUntil.h"
#include "tests/engine/EngineOnFake.h"

namespace {

// The engine's threads, each started: the power-source thread, then one worker per core.
void ExpectThreadsFor(const CCpuEngine& e, unsigned cores)
{
    const std::vector<HANDLE> threads = e.Threads();
    // A fatal assertion in a helper returns from the helper alone: after a wrong count the handles
    // are not looked at, but the calling test runs on.
    ASSERT_EQ(threads.size(), cores + 1) << "the power-source thread and one worker per core";
    for (HANDLE h : threads)
        EXPECT_NE(h, nullptr);
}

}  // namespace

TEST(CpuEngineTable, MobileCore2Duo)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    // Read before Start(), because start-up changes this thread's mask while it works. The
    // comparison further down needs the value from before.
    const DWORD_PTR before = f.machine.AffinityOf(GetCurrentThreadId());
    CCpuEngine& e = f.Start();

    EXPECT_EQ(e.CoreCount(), 2u);
    EXPECT_EQ(e.BusClockKhz(), 166667u);
    // Whole kHz: 166667 / 2 is 83333.5 and the fraction is dropped.
    EXPECT_EQ(e.HalfBusClockKhz(), 83333u);
    EXPECT_FALSE(e.SuperLfm());
    EXPECT_FALSE(e.FractionalRatios());
    EXPECT_EQ(e.CoreMinFid(1), 6);
    EXPECT_EQ(e.CoreMaxFid(1), 12);
    EXPECT_EQ(e.CoreMinVid(1), 0x10) << "the 0xCE candidate is below the running VID and every ACPI VID";
    EXPECT_EQ(e.CoreMaxVid(1), 0x2A);
    const std::vector<PStateRecord> states = e.PStates();
    const std::vector<PStateRecord> defaults = e.DefaultPStates();
    // One entry for each whole ratio from 6 to 12, so 12 - 6 + 1 = 7. Without fractional ratios
    // there is nothing in between, and entry i has FID 6 + i.
    ASSERT_EQ(states.size(), 7u);
    ASSERT_EQ(defaults.size(), 7u);
    // The firmware names ratios 6, 8, 10 and 12 with VIDs 0x18, 0x1E, 0x24 and 0x2A. A ratio
    // between two of them takes the VID of the next higher one: ratio 7 gets 0x1E from ratio 8, so
    // it never runs on less voltage than its neighbour above was given.
    const int vids[] = {0x18, 0x1E, 0x1E, 0x24, 0x24, 0x2A, 0x2A};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(states[i].fid, 6 + i);
        EXPECT_EQ(states[i].vid, vids[i]);
        EXPECT_EQ(defaults[i].vid, vids[i]);
    }
    // Ratio times bus clock in kHz, with the rounding of the bus clock carried along: 12 * 166667
    // = 2000004 and 6 * 166667 = 1000002.
    EXPECT_EQ(e.MaxFrequencyKhz(), 2000004u);
    EXPECT_EQ(e.LowestStateKhz(), 1000002u);
    // Both limits are in the table: 0x2A - 0x10 + 1 = 27 entries, with entry 0 the lowest VID. The
    // unlocked table has 64 entries and is not cut to the processor's range.
    ASSERT_EQ(e.VidTable().size(), 0x2Au - 0x10u + 1);
    EXPECT_EQ(e.UnlockedVidTable().size(), 64u);
    EXPECT_EQ(e.FidTable().size(), 7u);
    EXPECT_EQ(e.Temperatures().stressTempLimit, 95) << "TJmax 100 - 5";
    EXPECT_TRUE(e.Temperatures().stopAtTempLimit);
    EXPECT_EQ(e.SamplePeriodMs(), 100);
    const GovernorTunables tunables = e.Tunables();
    EXPECT_EQ(tunables.increaseThreshold, 50);
    EXPECT_EQ(tunables.decreaseThreshold, 50);
    EXPECT_EQ(tunables.increaseTimeMs, 200);
    EXPECT_EQ(tunables.decreaseTimeMs, 200);
    EXPECT_EQ(tunables.scaleBySpeed, 0);
    EXPECT_EQ(tunables.upDownPolicy, UpDownPolicy_Ideal);
    EXPECT_FLOAT_EQ(e.ThrottleLoadScale(), 500.0f);
    for (unsigned c = 0; c < 2; ++c) {
        const CCpuEngine::CoreSnapshot r = e.Readings(c);
        // Before anything is requested a core shows level 8, which is full duty, and -1 as the FID
        // set, so a reader can tell "nothing set yet" from a real FID.
        EXPECT_EQ(r.throttleLevel, 8);
        EXPECT_EQ(r.setFid, -1);
    }
    ExpectThreadsFor(e, 2);
    EXPECT_EQ(f.machine.AffinityOf(GetCurrentThreadId()), before) << "start-up gives the thread its mask back";

    // An edited entry leaves the factory copy as it was (entry 0: no core runs it, nothing is sent).
    e.SetStateVid(0, 0, 0);
    // The arguments were VID table index, state index and table choice, where 0 picks the limited
    // table. Index 0 there is VID 0x10, which replaces the 0x18 of entry 0.
    EXPECT_EQ(e.PState(0).vid, e.VidTable()[0]->vid);
    EXPECT_NE(e.PState(0).vid, 0x18);
    EXPECT_EQ(e.DefaultPStates()[0].vid, 0x18) << "the factory copy is a separate record";

    // The firmware's frequencies as normalised: ratio 12 runs 2000 MHz, listed as 2001.
    const ProcessorPssInfo* acpi = e.FirstAcpiRecord();
    ASSERT_NE(acpi, nullptr);
    EXPECT_EQ(acpi->State[0].Frequency, 2001u);
    // Ratio 10 is one of the four firmware states. Ratio 11 was filled in by the engine, so it is
    // in the state table but not an ACPI state.
    EXPECT_EQ(e.IsAcpiState(10, 0), 1);
    EXPECT_EQ(e.IsAcpiState(11, 0), 0);
    EXPECT_EQ(e.FindMinAcpiVid(), 0x18);
    EXPECT_EQ(e.FindMaxAcpiVid(), 0x2A);
}

TEST(CpuEngineTable, SuperLfmAndHalfRatios)
{
    EngineOnFake f(PenrynCpu(), {PenrynAcpiStates()});
    CCpuEngine& e = f.Start();
    EXPECT_EQ(e.CpuType(), 2);
    EXPECT_EQ(e.BusClockKhz(), 200000u);
    EXPECT_TRUE(e.SuperLfm());
    EXPECT_TRUE(e.FractionalRatios());
    // In a FID byte 0x80 marks Super LFM and 0x40 adds half a ratio, so 0x86 is 6 in Super LFM and
    // 0x49 is 9.5. The lowest state has the larger byte here: FIDs must not be compared as plain
    // numbers.
    EXPECT_EQ(e.CoreMinFid(0), 0x86);
    EXPECT_EQ(e.CoreMaxFid(0), 0x49);
    const std::vector<PStateRecord> states = e.PStates();
    ASSERT_EQ(states.size(), 9u) << "Super LFM, then 6, 6.5, ..., 9.5";
    EXPECT_EQ(states[0].fid, 0x86);
    EXPECT_EQ(states[0].superLfm, 1);
    // Super LFM runs on half the bus clock: 6 * 100000 kHz, where plain ratio 6 gives 6 * 200000.
    EXPECT_EQ(states[0].frequencyKhz, 600000);
    EXPECT_EQ(states[0].inAcpiTable, 1);
    EXPECT_EQ(states[0].vid, e.CoreMinVid(0));
    const int fids[] = {6, 0x46, 7, 0x47, 8, 0x48, 9, 0x49};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(states[i + 1].fid, fids[i]);
    // One less than the state table: the Super LFM entry has no place among the FIDs.
    EXPECT_EQ(e.FidTable().size(), 8u);
    // The firmware's state at FID 5 and 1300 MHz is ratio 6.5 on this bus.
    EXPECT_EQ(AcpiFid(e.FirstAcpiRecord()->State[1]), 0x46);
    EXPECT_EQ(states[2].inAcpiTable, 1);
    EXPECT_EQ(states[2].vid, 0x14);
    EXPECT_EQ(e.CoreMinVid(0), 0x10);
    EXPECT_EQ(e.MaxFrequencyKhz(), 1900000u);
    EXPECT_EQ(e.LowestStateKhz(), 600000u);
    EXPECT_EQ(e.Temperatures().stressTempLimit, 100) << "TJmax 105 of the mobile 0x10676 row";

    // Locked edits.
    e.SetStateMultiplier(0, 7.0f);
    // The entry stays a Super LFM one: ratio 7 becomes 0x80 | 7, and its frequency is 7 * 100000
    // kHz.
    EXPECT_EQ(e.PState(0).fid, 0x87);
    EXPECT_EQ(e.PState(0).frequencyKhz, 700000);
    EXPECT_EQ(e.PState(0).multiplier, 7.0f);
    EXPECT_EQ(e.DefaultPStates()[0].fid, 0x86) << "the factory values stay";
    e.SetStateMultiplier(3, 12.0f);
    EXPECT_EQ(e.PState(3).fid, 7) << "only the Super LFM entry takes another ratio";
    e.SetStateVid(5, 4, 1);
    // With 1 as the last argument the index goes into the unlocked table, where index 5 is VID 5,
    // below the processor's minimum of 0x10. The voltage has to follow the VID in the same edit.
    EXPECT_EQ(e.PState(4).vid, 5);
    EXPECT_FLOAT_EQ(e.PState(4).voltage, e.VidToVolts(5));
    e.SetStateVid(0, 4, 0);
    EXPECT_EQ(e.PState(4).vid, e.CoreMinVid(0));
    // The unlocked table ends at index 63 and the state table at index 8, so each call is out of
    // range in one argument.
    e.SetStateVid(64, 4, 1);
    e.SetStateVid(0, 99, 1);
    EXPECT_EQ(e.PState(4).vid, e.CoreMinVid(0)) << "indexes outside the tables change nothing";
    e.DisableState(2);
    EXPECT_EQ(e.PState(2).available, 0);
    e.EnableState(2);
    EXPECT_EQ(e.PState(2).available, 1);

    // The workers count the time in the state the cores run (ratio 9.5); the reset clears it. Every core
    // lock is held meanwhile, so no worker counts between the reset and the check.
    ASSERT_TRUE(PollUntil([&] { return e.PState(8).timeInStateMs.load() > 0; }))
        << "the workers counted no time in the running state";
    {
        CCpuEngine::AllLocks hold(e);
        e.ResetTimeInState();
        EXPECT_EQ(TotalTimeInState(e), 0u);
    }

    // Entry 0 is Super LFM, then come 6, 6.5, 7 and 7.5, which puts FID 0x47 at index 4. The -1
    // shows whether the lookup wrote the index at all.
    int index = -1;
    const PStateRecord* byFid = e.FindStateByFid(0x47, &index);
    ASSERT_NE(byFid, nullptr);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(byFid->fid, 0x47);
    const PStateRecord* byMultiplier = e.FindStateByMultiplier(9.5f, 0);
    ASSERT_NE(byMultiplier, nullptr);
    EXPECT_EQ(byMultiplier->fid, e.PState(8).fid);

    // The profile that allows no entry, as the policy manager hands it over.
    CpuManagementSettings noneEnabled;
    std::fill(std::begin(noneEnabled.stateEnabled), std::end(noneEnabled.stateEnabled), 0);
    // Copied from the engine so that the profile does not change the sampling period or the
    // tunables.
    noneEnabled.samplePeriodMs = e.SamplePeriodMs();
    noneEnabled.tunables = e.Tunables();
    e.ApplySettings(noneEnabled);
    index = -1;
    // Ratio 7.5 at entry 4 runs exactly 1500000 kHz. Getting entry 0, now at 700000 kHz, therefore
    // proves the fallback and not a near match.
    const PStateRecord* nearest = e.FindNearestEnabledState(1500000, &index);
    EXPECT_EQ(index, 0) << "none enabled: entry 0";
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->fid, e.PState(0).fid);
}

TEST(CpuEngineTable, FailedRatioReadsAreIgnoredAndFrequenciesRaised)
{
    // The second processor record has FID 9 and VID 0x01, values found nowhere in the first. If it
    // were taken in, ratio 9 would count as an ACPI state.
    std::vector<AcpiStateSpec> states = Core2DuoAcpiStates();
    states[0].mhz = 1995;
    EngineOnFake f(FakeCpuSpec(), {states, {{9, 0x01, 1500, 1}}});
    // The first read (the limits) and the first measured reads fail and deliver 0.
    f.machine.msrReadsToFail[MSR_IA32_PERF_STATUS] = 15;
    CCpuEngine& e = f.Start();
    EXPECT_EQ(e.CoreMaxFid(0), 12) << "a failed read says nothing about the highest ratio";
    EXPECT_EQ(e.PStateCount(), 7u);
    EXPECT_EQ(e.FirstAcpiRecord()->State[0].Frequency, 2000u) << "1995 MHz at ratio 12 is raised to 2000";
    EXPECT_EQ(e.IsAcpiState(9, 0), 0) << "only the first processor record counts";
    EXPECT_EQ(e.CoreMinVid(0), 0x10);
}

TEST(CpuEngineTable, IdaIsHeldOffWhileTheHighestRatioIsMeasured)
{
    FakeCpuSpec cpu;
    cpu.miscEnable = (1ull << 16) | (1ull << 33);
    cpu.leaf6Eax = 1;
    EngineOnFake f(cpu, {Core2DuoAcpiStates()});
    // With registers per core, a write on core 0 cannot pass for one on core 1.
    f.machine.perCoreMsrs = true;
    CCpuEngine& e = f.Start();
    ASSERT_TRUE(e.IdaPresent());

    // This thread's requests: the IDA writes bracket the measurement's reads on every core.
    std::vector<std::pair<unsigned, uint32_t>> writes;   // core, high word
    // Positions count from 1, so 0 means "not seen".
    size_t firstRead = 0, lastRead = 0, index = 0, firstClear = 0;
    for (const FakeMachine::Request& r : f.machine.Requests()) {
        // The workers send requests to the same log; without the filter their reads would move
        // lastRead past the end of the measurement.
        if (r.thread != GetCurrentThreadId())
            continue;
        ++index;
        // The words are the register, its low half and its high half. Bit 0 of the high half is
        // bit 32 of the register: 1 holds IDA off, 0 lets it engage.
        if (r.code == IOCTL_CPU_WRITE_MSR && r.words[0] == MSR_IA32_PERF_CTL) {
            writes.push_back({r.core, r.words[2]});
            if ((r.words[2] & 1) == 0 && firstClear == 0)
                firstClear = index;
        }
        if (r.code == IOCTL_CPU_READ_MSR && r.words[0] == MSR_IA32_PERF_STATUS && r.core == 1) {
            if (firstRead == 0)
                firstRead = index;
            lastRead = index;
        }
    }
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], std::make_pair(0u, 1u));
    EXPECT_EQ(writes[1], std::make_pair(1u, 1u));
    EXPECT_EQ(writes[2], std::make_pair(0u, 0u));
    EXPECT_EQ(writes[3], std::make_pair(1u, 0u));
    // Without a read on core 1, lastRead would stay 0 and the comparison below would hold for no
    // reason.
    EXPECT_GT(firstRead, 0u);
    EXPECT_LT(lastRead, firstClear) << "IDA is engaged again only after the last read";
    EXPECT_EQ(f.machine.Msr(1, MSR_IA32_PERF_CTL) >> 32, 0u);
}

TEST(CpuEngineTable, CoreCountFallsBackToTheSystemsProcessors)
{
    FakeCpuSpec cpu;
    // Neither processor leaf gives a count now, so the 3 processors passed to the fixture decide.
    cpu.highestLeaf = 3;
    cpu.leaf1Logical = 0;
    EngineOnFake f(cpu, {Core2DuoAcpiStates()}, 3);
    CCpuEngine& e = f.Start();
    EXPECT_EQ(e.CoreCount(), 3u);
    ExpectThreadsFor(e, 3);
}

TEST(CpuEngineTable, AcpiReadIsRetried)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    int calls = 0;
    // Has to be in place before Start(), which does the reading. A null table and an empty one
    // both count as a failed try, and reading stops at the first table with a record, hence three
    // reads.
    f.machine.acpi = [&calls]() -> AcpiPssTable* {
        if (++calls < 3)
            return calls == 1 ? nullptr : new AcpiPssTable();   // nothing, then a table without a record
        return MakeAcpiTable({Core2DuoAcpiStates()});
    };
    CCpuEngine& e = f.Start();
    EXPECT_EQ(f.machine.acpiReads, 3);
    EXPECT_EQ(e.PStateCount(), 7u);
}
