/*
 * Runs CCpuEngine::IdentifyCpu against a fake machine whose CPUID and MSR answers come from a
 * FakeCpuSpec, then checks the verdict and what the engine remembers. The machine has to be
 * configured before IdentifyCpu runs. A vendor or model refusal comes ahead of missing SpeedStep,
 * which comes ahead of SpeedStep that stays off. The fake records the requests it receives, which
 * lets the tests check which registers were touched and on which core. The last test compares the
 * engine with the prediction that other tests use for a real host under Wine.
 */
#include <gtest/gtest.h>

#include "engine/core/CpuEngine.h"
#include "tests/common/HostProcessor.h"
#include "tests/engine/FakeLaptop.h"

namespace {

// One processor profile with the state expected after IdentifyCpu. The processors field is the
// system's own count, which caps the cores that CPUID reports.
struct DetectCase {
    const char* what;
    FakeCpuSpec cpu;
    DWORD processors;
    CpuVerdict verdict;
    int type;
    unsigned cores;
    int perCore;
    int tjMax;   // of the matched row; -1 for none
};

}  // namespace

TEST(CpuEngineDetect, Profiles)
{
    // A refusal does not wipe what was already found: 0x6D8 keeps type 1 and two cores, while
    // another vendor leaves both at 0.
    const DetectCase cases[] = {
        {"0x6FD mobile with 0xEE bit 30", CpuWith([](FakeCpuSpec& s) { s.eeBit30 = true; }), 2,
         CpuVerdict::Supported, 1, 2, 0, 85},
        {"0x6FD mobile", CpuWith([](FakeCpuSpec&) {}), 2, CpuVerdict::Supported, 1, 2, 0, 100},
        {"0x6FD desktop", CpuWith([](FakeCpuSpec& s) { s.mobile = false; s.eeBit30 = true; }), 2,
         CpuVerdict::Supported, 1, 2, 0, 100},
        {"0x6D8 refused although Intel", CpuWith([](FakeCpuSpec& s) { s.signature = 0x6D8; }), 2,
         CpuVerdict::NotSupported, 1, 2, 0, -1},
        {"another vendor", CpuWith([](FakeCpuSpec& s) { s.intel = false; }), 2, CpuVerdict::NotSupported, 0, 0, 0, -1},
        {"0x106A5: per core, type 2, no row",
         CpuWith([](FakeCpuSpec& s) { s.signature = 0x106A5; s.leaf4Cores = 4; }), 4, CpuVerdict::Supported, 2, 4, 1,
         -1},
        {"highest leaf 3: cores from leaf 1",
         CpuWith([](FakeCpuSpec& s) { s.highestLeaf = 3; s.leaf1Logical = 2; s.leaf4Cores = 4; }), 4,
         CpuVerdict::Supported, 1, 2, 0, 100},
        {"family 15 in no row, with SpeedStep", CpuWith([](FakeCpuSpec& s) { s.signature = 0xF4B; }), 2,
         CpuVerdict::Supported, 1, 2, 0, -1},
        {"family 15 in no row, without SpeedStep",
         CpuWith([](FakeCpuSpec& s) { s.signature = 0xF4B; s.eistSupported = false; }), 2, CpuVerdict::NoEist, 1, 2, 0,
         -1},
        {"no SpeedStep", CpuWith([](FakeCpuSpec& s) { s.eistSupported = false; }), 2, CpuVerdict::NoEist, 1, 2, 0, 100},
        {"SpeedStep off, switched on", CpuWith([](FakeCpuSpec& s) { s.miscEnable = 0; }), 2, CpuVerdict::Supported, 1,
         2, 0, 100},
        {"SpeedStep off and locked", CpuWith([](FakeCpuSpec& s) { s.miscEnable = 0; s.miscEnableLocked = true; }), 2,
         CpuVerdict::EistDisabled, 1, 2, 0, 100},
        {"more cores than processors", CpuWith([](FakeCpuSpec& s) { s.leaf4Cores = 8; }), 2, CpuVerdict::Supported, 1,
         2, 0, 100},
        {"more cores than the arrays hold", CpuWith([](FakeCpuSpec& s) { s.leaf4Cores = 64; }), 64,
         CpuVerdict::Supported, 1, 32, 0, 100},
        {"no core count from CPUID", CpuWith([](FakeCpuSpec& s) { s.highestLeaf = 3; s.leaf1Logical = 0; }), 2,
         CpuVerdict::Supported, 1, 0, 0, 100},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case keeps register writes and recorded requests out of the next
        // one. The scope is declared after the machine, so it is destroyed while the machine still
        // exists.
        FakeMachine machine;
        ScopedMachine scope(&machine);
        ConfigureCpu(machine, c.cpu);
        machine.processorCount = c.processors;
        CCpuEngine engine;
        EXPECT_EQ(engine.IdentifyCpu(), c.verdict);
        // The signature is expected even for another vendor, so the refusal must not prevent it
        // from being stored.
        EXPECT_EQ(engine.CpuSignature(), c.cpu.signature);
        EXPECT_EQ(engine.CpuType(), c.type);
        // Two limits apply: 8 cores on 2 processors become 2, and 64 cores on 64 processors become
        // 32. When CPUID gives no count the result stays 0 with a Supported verdict, so users of
        // CoreCount must cope with 0.
        EXPECT_EQ(engine.CoreCount(), c.cores);
        EXPECT_EQ(engine.PerCoreControl(), c.perCore != 0);
        if (c.tjMax < 0) {
            EXPECT_EQ(engine.ModelEntry(), nullptr);
        } else {
            ASSERT_NE(engine.ModelEntry(), nullptr);
            EXPECT_EQ(engine.ModelEntry()->tjMax, c.tjMax);
            EXPECT_EQ(engine.ModelEntry()->mobile, c.cpu.mobile ? 1 : 0);
        }
        // The mobile flag is compared only when the processor was not refused as unsupported.
        if (c.verdict != CpuVerdict::NotSupported) {
            EXPECT_EQ(engine.IsMobile(), c.cpu.mobile);
        }
        bool readEe = false;
        // The request code is tested first, so the first word is looked at only for MSR reads.
        for (const FakeMachine::Request& r : machine.requests)
            readEe |= r.code == IOCTL_CPU_READ_MSR && r.words[0] == MSR_EE;
        // A matched row is required too, so an unknown model such as 0x106A5 must not cause a read
        // of 0xEE. Profiles without SpeedStep that do have a row still expect it, which means the
        // model search is not skipped for them.
        EXPECT_EQ(readEe, c.cpu.intel && c.cpu.mobile && c.tjMax >= 0) << "0xEE only on mobile processors";
    }
}

// The write to IA32_MISC_ENABLE and both reads around it reach the same core, and the thread's affinity
// is back afterwards.
TEST(CpuEngineDetect, SpeedStepSequenceRunsOnOneCore)
{
    FakeMachine machine;
    ScopedMachine scope(&machine);
    FakeCpuSpec cpu;
    // Bit 16 is clear, so the engine has to switch SpeedStep on, while bit 33 opens the IDA check
    // that leaf 6 EAX bit 0 then confirms.
    cpu.miscEnable = 1ull << 33;
    cpu.leaf6Eax = 1;
    ConfigureCpu(machine, cpu);
    // With registers shared between cores, a write that landed on the wrong core would go
    // unnoticed.
    machine.perCoreMsrs = true;
    // Mask 2 selects core 1, whereas the sequence is expected on core 0, so a forgotten restore
    // shows in the affinity check at the end. The call returns the previous mask, and 0 would mean
    // failure.
    ASSERT_NE(machine.SetThreadAffinity(GetCurrentThread(), 2), 0u) << "start on core 1";

    CCpuEngine engine;
    EXPECT_EQ(engine.IdentifyCpu(), CpuVerdict::Supported);
    int miscRequests = 0;
    for (const FakeMachine::Request& r : machine.requests) {
        // The register number is the first word for reads and writes alike, so both are counted.
        // The empty test must come before the index.
        if (r.words.empty() || r.words[0] != MSR_IA32_MISC_ENABLE)
            continue;
        ++miscRequests;
        EXPECT_EQ(r.core, 0u);
    }
    EXPECT_EQ(miscRequests, 4) << "read, write, re-read, and the read for the IDA flag";
    EXPECT_EQ(machine.Msr(0, MSR_IA32_MISC_ENABLE) & (1ull << 16), 1ull << 16);
    EXPECT_EQ(machine.Msr(1, MSR_IA32_MISC_ENABLE) & (1ull << 16), 0u) << "only the pinned core was written";
    EXPECT_EQ(machine.AffinityOf(GetCurrentThreadId()), 2u);
    EXPECT_TRUE(engine.IdaPresent());
}

TEST(CpuEngineDetect, FailedMiscEnableReadsEndInTheDisabledVerdict)
{
    FakeMachine machine;
    ScopedMachine scope(&machine);
    ConfigureCpu(machine, FakeCpuSpec());
    // A value of 0 has bit 16 clear, so SpeedStep looks off, and the re-read after the attempt to
    // switch it on gives 0 again. The verdict is not NoEist, because CPUID still reports the
    // feature.
    machine.failingMsrs.insert(MSR_IA32_MISC_ENABLE);
    CCpuEngine engine;
    EXPECT_EQ(engine.IdentifyCpu(), CpuVerdict::EistDisabled) << "a failed read delivers 0";
}

// The real machine under Wine, as the tests that start the program without a virtual laptop meet it: the
// host's CPUID, every MSR reading 0 and no MSR write taking. Hosts of either maker end in the verdict that
// tests/common/HostProcessor.h expects for them, so those tests give the same answer on any host.
TEST(CpuEngineDetect, UnderWineEveryHostEndsInTheVerdictTheHostTestsExpect)
{
    struct HostCase {
        const char* what;
        FakeCpuSpec cpu;
        CpuVerdict verdict;
    };
    // Locking the register makes the attempt to switch SpeedStep on fail, which is what leads an
    // otherwise supported Intel host to EistDisabled.
    const auto wine = [](FakeCpuSpec& s) {
        s.mobile = false;
        s.miscEnable = 0;
        s.miscEnableLocked = true;
        s.busCode = 0;
        s.currentFid = s.currentVid = s.maxFid = s.ceMaxVid = s.ceLowVid = 0;
        s.thermReadout = 0;
    };
    // SpeedStep is off and locked in all four cases, so the NotSupported and NoEist results also
    // prove that those checks win over EistDisabled.
    const HostCase cases[] = {
        {"another maker", CpuWith([](FakeCpuSpec& s) { s.intel = false; s.signature = 0xA20F12; }),
         CpuVerdict::NotSupported},
        {"an Intel host with Enhanced SpeedStep", CpuWith([](FakeCpuSpec& s) { s.signature = 0x906EA; }),
         CpuVerdict::EistDisabled},
        {"an Intel host whose hypervisor hides it",
         CpuWith([](FakeCpuSpec& s) { s.signature = 0x50657; s.eistSupported = false; }), CpuVerdict::NoEist},
        {"an Intel host in a refusing row", CpuWith([](FakeCpuSpec& s) { s.signature = 0x6D8; }),
         CpuVerdict::NotSupported},
    };
    // Taken by value because wine() changes the spec and the array is const.
    for (HostCase c : cases) {
        SCOPED_TRACE(c.what);
        wine(c.cpu);
        FakeMachine machine;
        ScopedMachine scope(&machine);
        ConfigureCpu(machine, c.cpu);
        // Prediction and engine work from the same CPUID contents, so a mismatch means that their
        // rules differ. The helper gets leaves 0 and 1 only, while the engine reads MSRs as well.
        const CpuidRegs leaf0 = {machine.cpuid[0][0], machine.cpuid[0][1], machine.cpuid[0][2], machine.cpuid[0][3]};
        const CpuidRegs leaf1 = {machine.cpuid[1][0], machine.cpuid[1][1], machine.cpuid[1][2], machine.cpuid[1][3]};
        EXPECT_EQ(RealMachineVerdictUnderWine(leaf0, leaf1), c.verdict) << "what the host tests expect";
        CCpuEngine engine;
        EXPECT_EQ(engine.IdentifyCpu(), c.verdict) << "what the engine concludes";
    }
}
