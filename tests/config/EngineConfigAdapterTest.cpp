// The engine's part of the configuration on an engine started on a fake Penryn-class processor (Super LFM
// and half ratios): what is saved, what a load rewrites, and a table edited in one run coming back whole in
// the next.
#include <gtest/gtest.h>

#include "engine/config/ConfigStore.h"
#include "engine/config/EngineConfigAdapter.h"
#include "engine/config/PolicySettings.h"
#include "tests/config/ConfigFakes.h"
#include "tests/config/TestKey.h"
#include "tests/engine/EngineOnFake.h"

namespace {

// Drives the engine's configuration adapter against an engine that runs on a fake processor, first
// directly through a blob and then through whole store sessions. Table flattens the engine's
// P-state records into values that compare with ==, so the table of one engine can be held against
// that of another. The tests with two runs share a TestKey between them and destroy the first
// engine and store before building the second, so the edits can only return through what was
// stored. Each run starts the engine, attaches the adapters and opens the session before it edits
// or compares anything.
struct RecordValues {
    int fid, vid, available, frequencyKhz, superLfm;
    float multiplier, voltage;
    // The floats are compared exactly, with no tolerance, so even a rounding difference in a
    // recomputed multiplier or voltage makes two tables unequal.
    bool operator==(const RecordValues& o) const
    {
        return fid == o.fid && vid == o.vid && available == o.available && frequencyKhz == o.frequencyKhz &&
               superLfm == o.superLfm && multiplier == o.multiplier && voltage == o.voltage;
    }
};

std::vector<RecordValues> Table(const CCpuEngine& e)
{
    std::vector<RecordValues> t;
    // The values follow the declaration order of RecordValues; reordering its int fields without
    // changing this line would still compile and mix them up.
    for (const PStateRecord& r : e.PStates())
        t.push_back({r.fid, r.vid, r.available, r.frequencyKhz, r.superLfm, r.multiplier, r.voltage});
    return t;
}

}  // namespace

TEST(EngineConfigAdapter, SavesTheTableAndLoadRewritesEveryDerivedField)
{
    EngineOnFake f(PenrynCpu(), {PenrynAcpiStates()});
    CCpuEngine& e = f.Start();
    ASSERT_TRUE(e.SuperLfm());
    // Entry 2 is indexed further down, so the test stops here if the table has fewer than three
    // states.
    ASSERT_GE(e.PStateCount(), 3u);
    CEngineConfigAdapter adapter(&e);
    EXPECT_EQ(adapter.CpuSignature(), 0x10676u);
    EXPECT_EQ(adapter.PStateCount(), e.PStateCount());
    EXPECT_EQ(adapter.VidTableSize(), e.VidTable().size());
    // A VID has six bits, which gives 2^6 = 64 possible codes.
    EXPECT_EQ(adapter.UnlockedVidTableSize(), 64u);

    ConfigurationBlob blob;
    adapter.StoreInto(&blob);
    ASSERT_EQ(blob.pStates.size(), e.PStateCount());
    for (size_t i = 0; i < blob.pStates.size(); ++i) {
        EXPECT_EQ(blob.pStates[i].fid, e.PState(i).fid);
        EXPECT_EQ(blob.pStates[i].vid, e.PState(i).vid);
        EXPECT_EQ(blob.pStates[i].available, 1);
    }
    EXPECT_EQ(blob.stopAtTempLimit, e.Temperatures().stopAtTempLimit ? 1 : 0);
    EXPECT_EQ(blob.stressTempLimit, e.Temperatures().stressTempLimit);

    // An entry holds only fid, vid and available, so the multiplier, frequency, voltage and Super
    // LFM flag checked below must be worked out again by the load. 0x87 is 0x80 | 7, which is
    // where the expected multiplier of 7 comes from.
    blob.pStates[0] = {0x87, 0x12, 0};  // Super LFM at ratio 7: half the bus clock
    blob.pStates[2].vid = 0x20;
    blob.stopAtTempLimit = 0;
    blob.stressTempLimit = 77;
    adapter.LoadFrom(blob);
    const PStateRecord slfm = e.PState(0);
    EXPECT_EQ(slfm.fid, 0x87);
    EXPECT_EQ(slfm.available, 0);
    EXPECT_EQ(slfm.superLfm, 1);
    EXPECT_EQ(slfm.multiplier, 7.0f);
    EXPECT_EQ(slfm.frequencyKhz, static_cast<int>(e.HalfBusClockKhz() * 7));
    EXPECT_EQ(slfm.voltage, e.VidToVolts(0x12));
    const PStateRecord third = e.PState(2);
    EXPECT_EQ(third.vid, 0x20);
    EXPECT_EQ(third.voltage, e.VidToVolts(0x20));
    // The fid of this entry was left as saved, so its ratio is read from the record. The product
    // is made in double and truncated last, which keeps half ratios exact until then: 266667 kHz *
    // 9.5 = 2533336.5 becomes 2533336.
    EXPECT_EQ(third.frequencyKhz, static_cast<int>(static_cast<double>(e.BusClockKhz()) * third.multiplier));
    EXPECT_FALSE(e.Temperatures().stopAtTempLimit);
    EXPECT_EQ(e.Temperatures().stressTempLimit, 77);

    adapter.SetCustomTjMax(1, 90);
    EXPECT_TRUE(e.Temperatures().customTjMaxOn);
    EXPECT_EQ(e.Temperatures().customTjMax, 90);
}

TEST(EngineConfigAdapter, TableEditedInOneRunComesBackWholeInTheNext)
{
    TestKey key;
    std::vector<RecordValues> edited;
    {
        EngineOnFake f(PenrynCpu(), {PenrynAcpiStates()});
        CCpuEngine& e = f.Start();
        CEngineConfigAdapter engine(&e);
        PolicySettings policies(e.PStateCount());
        ScriptedPrompts prompts;
        // Declared after the objects whose addresses it receives, so it is destroyed before them.
        CConfigStore store(key.Path());
        store.Attach({&engine, &policies, nullptr, &prompts, {}});
        store.OpenSession();
        ASSERT_EQ(store.LastStart(), StartKind::FirstRun);
        e.SetStateVid(3, 1, 1);          // VID 3 of the unlocked table
        e.DisableState(2);
        e.SetStateMultiplier(0, 7.0f);   // the Super LFM entry
        e.SetStressTempLimit(80);
        // Copied after the last edit and while the engine still exists. The stress limit is not
        // part of the table and is checked separately at the end.
        edited = Table(e);
        store.CloseSession(0);
    }
    EngineOnFake f(PenrynCpu(), {PenrynAcpiStates()});
    CCpuEngine& e = f.Start();
    // A fresh engine must differ from the edited table, or the equality after OpenSession would
    // prove nothing.
    EXPECT_NE(Table(e), edited);
    CEngineConfigAdapter engine(&e);
    PolicySettings policies(e.PStateCount());
    ScriptedPrompts prompts;
    CConfigStore store(key.Path());
    store.Attach({&engine, &policies, nullptr, &prompts, {}});
    store.OpenSession();
    EXPECT_EQ(store.LastStart(), StartKind::CleanStart);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Table(e), edited);
    EXPECT_EQ(e.Temperatures().stressTempLimit, 80);
}

// Firmware whose VID bytes carry bits 7:6 (one state above the highest ratio keeps its byte through the
// normalisation): the table holds 6-bit VIDs, so the configuration saved at exit loads at the next start.
TEST(EngineConfigAdapter, FirmwareVidBytesWithHighBitsComeBackThroughTheStoredBlob)
{
    // Each row sets bits 7:6 differently: the bytes 0x5C, 0xE6 and 0x92 leave the VIDs 0x1C, 0x26
    // and 0x12 once those bits are cleared.
    const std::vector<AcpiStateSpec> firmware = {
        {0x4A, 0x40 | 0x1C, 2100, 28000}, {0x49, 0xC0 | 0x26, 1900, 25000}, {0x86, 0x80 | 0x12, 600, 9000}};
    TestKey key;
    std::vector<RecordValues> saved;
    {
        EngineOnFake f(PenrynCpu(), {firmware});
        CCpuEngine& e = f.Start();
        // Checked before anything is saved, so a failure here points to the building of the table
        // and not to the stored blob.
        for (const PStateRecord& r : e.PStates())
            EXPECT_EQ(r.vid & ~kVidMask, 0) << "FID " << r.fid << " VID " << r.vid;
        CEngineConfigAdapter engine(&e);
        PolicySettings policies(e.PStateCount());
        ScriptedPrompts prompts;
        CConfigStore store(key.Path());
        store.Attach({&engine, &policies, nullptr, &prompts, {}});
        store.OpenSession();
        e.DisableState(1);  // an edit that only the stored blob can bring back
        saved = Table(e);
        store.CloseSession(0);
    }
    EngineOnFake f(PenrynCpu(), {firmware});
    CCpuEngine& e = f.Start();
    CEngineConfigAdapter engine(&e);
    PolicySettings policies(e.PStateCount());
    ScriptedPrompts prompts;
    CConfigStore store(key.Path());
    store.Attach({&engine, &policies, nullptr, &prompts, {}});
    store.OpenSession();
    EXPECT_EQ(store.LastStart(), StartKind::CleanStart);
    EXPECT_TRUE(prompts.shown.empty()) << "the saved configuration is accepted";
    EXPECT_EQ(Table(e), saved);
    EXPECT_EQ(e.PState(1).available, 0);
}
