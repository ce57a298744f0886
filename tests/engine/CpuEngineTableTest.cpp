// Start-up on fake processors: the limits, the flags, the normalised ACPI states and the table the engine
// builds, and the locked edits.
#include <gtest/gtest.h>

#include "tests/engine/EngineOnFake.h"

TEST(CpuEngineTable, MobileCore2Duo)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    const DWORD_PTR before = f.machine.AffinityOf(GetCurrentThreadId());
    CCpuEngine& e = f.Start();

    EXPECT_EQ(e.m_coreCount, 2u);
    EXPECT_EQ(e.m_busClockKhz, 166667u);
    EXPECT_EQ(e.m_halfBusClockKhz, 83333u);
    EXPECT_EQ(e.m_superLfm, 0);
    EXPECT_EQ(e.m_fractionalRatios, 0);
    EXPECT_EQ(e.m_coreMinFid[1], 6);
    EXPECT_EQ(e.m_coreMaxFid[1], 12);
    EXPECT_EQ(e.m_coreMinVid[1], 0x10) << "the 0xCE candidate is below the running VID and every ACPI VID";
    EXPECT_EQ(e.m_coreMaxVid[1], 0x2A);
    ASSERT_EQ(e.m_pStates.size(), 7u);
    ASSERT_EQ(e.m_defaultPStates.size(), 7u);
    const int vids[] = {0x18, 0x1E, 0x1E, 0x24, 0x24, 0x2A, 0x2A};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(e.m_pStates[i]->fid, 6 + i);
        EXPECT_EQ(e.m_pStates[i]->vid, vids[i]);
        EXPECT_EQ(e.m_defaultPStates[i]->vid, vids[i]);
        EXPECT_NE(e.m_pStates[i], e.m_defaultPStates[i]) << "the factory copy is a separate record";
    }
    EXPECT_EQ(e.m_maxFrequencyKhz, 2000004u);
    EXPECT_EQ(e.m_lowestStateKhz, 1000002u);
    EXPECT_EQ(e.m_vidTable.size(), 0x2Au - 0x10u + 1);
    EXPECT_EQ(e.m_unlockedVidTable.size(), 64u);
    EXPECT_EQ(e.m_fidTable.size(), 7u);
    EXPECT_EQ(e.m_stressTempLimit, 95) << "TJmax 100 - 5";
    EXPECT_EQ(e.m_stopAtTempLimit, 1);
    EXPECT_EQ(e.m_samplePeriodMs, 100);
    const GovernorTunables tunables = e.Tunables();
    EXPECT_EQ(tunables.increaseThreshold, 50);
    EXPECT_EQ(tunables.decreaseThreshold, 50);
    EXPECT_EQ(tunables.increaseTimeMs, 200);
    EXPECT_EQ(tunables.decreaseTimeMs, 200);
    EXPECT_EQ(tunables.scaleBySpeed, 0);
    EXPECT_EQ(tunables.upDownPolicy, UpDownPolicy_Ideal);
    EXPECT_FLOAT_EQ(e.m_throttleLoadScale, 500.0f);
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_EQ(e.m_coreThrottleLevel[c], 8);
        EXPECT_EQ(e.m_coreSetFid[c], -1);
        EXPECT_NE(e.m_hCoreThread[c], nullptr);
    }
    EXPECT_EQ(e.m_hCoreThread[2], nullptr) << "one worker per core";
    EXPECT_NE(e.m_hPowerThread, nullptr);
    EXPECT_EQ(f.machine.AffinityOf(GetCurrentThreadId()), before) << "start-up gives the thread its mask back";

    // The firmware's frequencies as normalised: ratio 12 runs 2000 MHz, listed as 2001.
    const ProcessorPssInfo* acpi = e.FirstAcpiRecord();
    ASSERT_NE(acpi, nullptr);
    EXPECT_EQ(acpi->State[0].Frequency, 2001u);
    EXPECT_EQ(e.IsAcpiState(10, 0), 1);
    EXPECT_EQ(e.IsAcpiState(11, 0), 0);
    EXPECT_EQ(e.FindMinAcpiVid(), 0x18);
    EXPECT_EQ(e.FindMaxAcpiVid(), 0x2A);
}

TEST(CpuEngineTable, SuperLfmAndHalfRatios)
{
    EngineOnFake f(PenrynCpu(), {PenrynAcpiStates()});
    CCpuEngine& e = f.Start();
    EXPECT_EQ(e.m_cpuType, 2);
    EXPECT_EQ(e.m_busClockKhz, 200000u);
    EXPECT_EQ(e.m_superLfm, 1);
    EXPECT_EQ(e.m_fractionalRatios, 1);
    EXPECT_EQ(e.m_coreMinFid[0], 0x86);
    EXPECT_EQ(e.m_coreMaxFid[0], 0x49);
    ASSERT_EQ(e.m_pStates.size(), 9u) << "Super LFM, then 6, 6.5, ..., 9.5";
    EXPECT_EQ(e.m_pStates[0]->fid, 0x86);
    EXPECT_EQ(e.m_pStates[0]->superLfm, 1);
    EXPECT_EQ(e.m_pStates[0]->frequencyKhz, 600000);
    EXPECT_EQ(e.m_pStates[0]->inAcpiTable, 1);
    EXPECT_EQ(e.m_pStates[0]->vid, e.m_coreMinVid[0]);
    const int fids[] = {6, 0x46, 7, 0x47, 8, 0x48, 9, 0x49};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.m_pStates[i + 1]->fid, fids[i]);
    EXPECT_EQ(e.m_fidTable.size(), 8u);
    // The firmware's state at FID 5 and 1300 MHz is ratio 6.5 on this bus.
    EXPECT_EQ(AcpiFid(e.FirstAcpiRecord()->State[1]), 0x46);
    EXPECT_EQ(e.m_pStates[2]->inAcpiTable, 1);
    EXPECT_EQ(e.m_pStates[2]->vid, 0x14);
    EXPECT_EQ(e.m_coreMinVid[0], 0x10);
    EXPECT_EQ(e.m_maxFrequencyKhz, 1900000u);
    EXPECT_EQ(e.m_lowestStateKhz, 600000u);
    EXPECT_EQ(e.m_stressTempLimit, 100) << "TJmax 105 of the mobile 0x10676 row";

    // Locked edits.
    e.SetStateMultiplier(0, 7.0f);
    EXPECT_EQ(e.m_pStates[0]->fid, 0x87);
    EXPECT_EQ(e.m_pStates[0]->frequencyKhz, 700000);
    EXPECT_EQ(e.m_pStates[0]->multiplier, 7.0f);
    EXPECT_EQ(e.m_defaultPStates[0]->fid, 0x86) << "the factory values stay";
    e.SetStateMultiplier(3, 12.0f);
    EXPECT_EQ(e.m_pStates[3]->fid, 7) << "only the Super LFM entry takes another ratio";
    e.SetStateVid(5, 4, 1);
    EXPECT_EQ(e.m_pStates[4]->vid, 5);
    EXPECT_FLOAT_EQ(e.m_pStates[4]->voltage, e.VidToVolts(5));
    e.SetStateVid(0, 4, 0);
    EXPECT_EQ(e.m_pStates[4]->vid, e.m_coreMinVid[0]);
    e.SetStateVid(64, 4, 1);
    e.SetStateVid(0, 99, 1);
    EXPECT_EQ(e.m_pStates[4]->vid, e.m_coreMinVid[0]) << "indexes outside the tables change nothing";
    e.DisableState(2);
    EXPECT_EQ(e.m_pStates[2]->available, 0);
    e.EnableState(2);
    EXPECT_EQ(e.m_pStates[2]->available, 1);
    e.m_pStates[1]->timeInStateMs = 500;
    e.ResetTimeInState();
    EXPECT_EQ(e.m_pStates[1]->timeInStateMs.load(), 0u);
    int index = -1;
    EXPECT_EQ(e.FindStateByFid(0x47, &index), e.m_pStates[4]);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(e.FindStateByMultiplier(9.5f, 0), e.m_pStates[8]);
    std::fill(std::begin(e.m_stateEnabled), std::end(e.m_stateEnabled), 0);
    EXPECT_EQ(e.FindNearestEnabledState(1500000, &index), e.m_pStates[0]);
    EXPECT_EQ(index, 0) << "none enabled: entry 0";
}

TEST(CpuEngineTable, FailedRatioReadsAreIgnoredAndFrequenciesRaised)
{
    std::vector<AcpiStateSpec> states = Core2DuoAcpiStates();
    states[0].mhz = 1995;
    EngineOnFake f(FakeCpuSpec(), {states, {{9, 0x01, 1500, 1}}});
    // The first read (the limits) and the first measured reads fail and deliver 0.
    f.machine.msrReadsToFail[MSR_IA32_PERF_STATUS] = 15;
    CCpuEngine& e = f.Start();
    EXPECT_EQ(e.m_coreMaxFid[0], 12) << "a failed read says nothing about the highest ratio";
    EXPECT_EQ(e.m_pStates.size(), 7u);
    EXPECT_EQ(e.FirstAcpiRecord()->State[0].Frequency, 2000u) << "1995 MHz at ratio 12 is raised to 2000";
    EXPECT_EQ(e.IsAcpiState(9, 0), 0) << "only the first processor record counts";
    EXPECT_EQ(e.m_coreMinVid[0], 0x10);
}

TEST(CpuEngineTable, IdaIsHeldOffWhileTheHighestRatioIsMeasured)
{
    FakeCpuSpec cpu;
    cpu.miscEnable = (1ull << 16) | (1ull << 33);
    cpu.leaf6Eax = 1;
    EngineOnFake f(cpu, {Core2DuoAcpiStates()});
    f.machine.perCoreMsrs = true;
    CCpuEngine& e = f.Start();
    ASSERT_EQ(e.m_idaFlag, 1);

    // This thread's requests: the IDA writes bracket the measurement's reads on every core.
    std::vector<std::pair<unsigned, uint32_t>> writes;   // core, high word
    size_t firstRead = 0, lastRead = 0, index = 0, firstClear = 0;
    for (const FakeMachine::Request& r : f.machine.Requests()) {
        if (r.thread != GetCurrentThreadId())
            continue;
        ++index;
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
    EXPECT_GT(firstRead, 0u);
    EXPECT_LT(lastRead, firstClear) << "IDA is engaged again only after the last read";
    EXPECT_EQ(f.machine.Msr(1, MSR_IA32_PERF_CTL) >> 32, 0u);
}

TEST(CpuEngineTable, CoreCountFallsBackToTheSystemsProcessors)
{
    FakeCpuSpec cpu;
    cpu.highestLeaf = 3;
    cpu.leaf1Logical = 0;
    EngineOnFake f(cpu, {Core2DuoAcpiStates()}, 3);
    CCpuEngine& e = f.Start();
    EXPECT_EQ(e.m_coreCount, 3u);
    EXPECT_FLOAT_EQ(e.m_coreCountF, 3.0f);
    EXPECT_NE(e.m_hCoreThread[2], nullptr);
    EXPECT_EQ(e.m_hCoreThread[3], nullptr);
}

TEST(CpuEngineTable, AcpiReadIsRetried)
{
    EngineOnFake f(FakeCpuSpec(), {Core2DuoAcpiStates()});
    int calls = 0;
    f.machine.acpi = [&calls]() -> AcpiPssTable* {
        if (++calls < 3)
            return calls == 1 ? nullptr : new AcpiPssTable();   // nothing, then a table without a record
        return MakeAcpiTable({Core2DuoAcpiStates()});
    };
    CCpuEngine& e = f.Start();
    EXPECT_EQ(f.machine.acpiReads, 3);
    EXPECT_EQ(e.m_pStates.size(), 7u);
}
