/*
 * Checks how firmware states and processor limits become the P-state table, and how entries are
 * then found in it. The path is: an Acpi object holds the firmware states, NormaliseAcpiStates
 * corrects them in place, LowestVid and Inputs supply the limits, and BuildPStateRecords fills the
 * records and FID choices. Lookups work on pointers into those records. In a FID byte 0x80 marks
 * Super LFM and 0x40 adds half a ratio, while a VID is the low 6 bits of its byte, and many cases
 * turn on these bits.
 */
#include "engine/cpu/PStateTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBus = 166667;
const VidScale kScale = {25, 1425};

// A first ACPI record of {FID byte, VID, MHz} states that frees itself.
class Acpi {
public:
    struct S {
        int fid;
        int vid;
        uint32_t mhz;
    };
    // m_info.State points into m_states, so an Acpi object must not be copied while the copy is
    // meant to stand alone. An empty list gives count 0 and a null state pointer.
    explicit Acpi(const std::vector<S>& states)
    {
        m_states.resize(states.size());
        for (size_t i = 0; i < states.size(); ++i) {
            // The FID sits in bits 15:8 and the VID byte below it. The VID isn't masked, so that
            // cases can pass bytes with bits 7:6 set.
            m_states[i].Control = (static_cast<uint32_t>(states[i].fid) << 8) | static_cast<uint32_t>(states[i].vid);
            m_states[i].Frequency = states[i].mhz;
        }
        m_info.Count = static_cast<int>(states.size());
        m_info.State = m_states.empty() ? nullptr : m_states.data();
    }
    // Not const, because the normalisation rewrites the states and some cases set a wrong count;
    // operator[] reads back what became of them.
    ProcessorPssInfo* Get() { return &m_info; }
    const AcpiPssState& operator[](size_t i) const { return m_states[i]; }

private:
    std::vector<AcpiPssState> m_states;
    ProcessorPssInfo m_info;
};

// The VID limits are fixed at 0x10 and 0x30, so a test that finds one of them in a record knows
// that the limit was used and not an ACPI state. The ACPI pointer is borrowed and must outlive the
// build.
PStateTableInputs Inputs(int lowestFid, int highestFid, const ProcessorPssInfo* acpi)
{
    PStateTableInputs in;
    in.busClockKhz = kBus;
    in.halfBusClockKhz = kBus >> 1;
    in.lowestFid = lowestFid;
    in.highestFid = highestFid;
    in.minVid = 0x10;
    in.maxVid = 0x30;
    in.fractionalRatios = 0;
    // Follows from bit 7 of the lowest FID: 0x86 asks for a Super LFM entry, 6 does not.
    in.superLfm = (lowestFid & 0x80) ? 1 : 0;
    in.scale = kScale;
    in.acpi = acpi;
    return in;
}

// The vector must not grow or be reassigned while the pointers are in use. Changes made to a
// record later are seen through them.
std::vector<PStateRecord*> Pointers(std::vector<PStateRecord>& records)
{
    std::vector<PStateRecord*> p;
    for (PStateRecord& r : records)
        p.push_back(&r);
    return p;
}

}  // namespace

TEST(PStateTable, RatiosSixToTwelveTakeTheirVidsFromTheAcpiStates)
{
    Acpi acpi({{12, 0x2A, 2001}, {10, 0x24, 1667}, {8, 0x1E, 1334}, {6, 0x18, 1000}});
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    ASSERT_TRUE(BuildPStateRecords(Inputs(6, 12, acpi.Get()), &records, &fids));
    ASSERT_EQ(records.size(), 7u);
    ASSERT_EQ(fids.size(), 7u);
    // Ratios without a state of their own take the VID of the next faster one: ratio 7 gets 0x1E
    // from ratio 8, and ratio 11 gets 0x2A from ratio 12.
    const int expectedVid[] = {0x18, 0x1E, 0x1E, 0x24, 0x24, 0x2A, 0x2A};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const PStateRecord& r = records[i];
        EXPECT_EQ(r.fid, 6 + i);
        EXPECT_EQ(r.multiplier, 6.0f + i);
        EXPECT_EQ(r.frequencyKhz, static_cast<int>(kBus * (6 + i)));
        EXPECT_EQ(r.vid, expectedVid[i]);
        EXPECT_FLOAT_EQ(r.voltage, kScale.Volts(expectedVid[i]));
        // The states list only even ratios, and i is ratio - 6, so even positions are the listed
        // ones.
        EXPECT_EQ(r.inAcpiTable, (i % 2 == 0) ? 1 : 0);
        EXPECT_EQ(r.available, 1);
        EXPECT_EQ(r.superLfm, 0);
        EXPECT_EQ(fids[i].fid, r.fid);
    }
    EXPECT_EQ(records[0].frequencyKhz, 1000002);
    EXPECT_EQ(records[6].frequencyKhz, 2000004);
}

TEST(PStateTable, SuperLfmEntryComesFirst)
{
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    Acpi acpi({{0x86, 0x12, 500}});
    // 0x0B is ratio 11: the Super LFM entry plus ratios 6 to 11 make 7 records.
    ASSERT_TRUE(BuildPStateRecords(Inputs(0x86, 0x0B, acpi.Get()), &records, &fids));
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(fids.size(), 6u) << "the Super LFM entry has no FID choice";
    EXPECT_EQ(records[0].superLfm, 1);
    EXPECT_EQ(records[0].fid, 0x86);
    EXPECT_EQ(records[0].multiplier, 6.0f);
    EXPECT_EQ(records[0].frequencyKhz, 83333 * 6);
    // The state lists 0x12, but the entry takes minVid from the inputs.
    EXPECT_EQ(records[0].vid, 0x10) << "the lowest VID";
    EXPECT_EQ(records[0].inAcpiTable, 1);
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(records[i].fid, 5 + i);
        EXPECT_EQ(records[i].superLfm, 0);
        EXPECT_EQ(records[i].inAcpiTable, 0) << "0x06 is not the Super LFM state 0x86";
    }
}

TEST(PStateTable, HalfRatios)
{
    PStateTableInputs in = Inputs(6, 0x49, nullptr);
    in.fractionalRatios = 1;
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    ASSERT_TRUE(BuildPStateRecords(in, &records, &fids));
    // The order follows the ratio, not the FID byte: 0x46 is 6.5 and comes before 7, though it is
    // the larger number.
    const int expected[] = {6, 0x46, 7, 0x47, 8, 0x48, 9, 0x49};
    ASSERT_EQ(records.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(records[i].fid, expected[i]);
        EXPECT_EQ(records[i].multiplier, 6.0f + 0.5f * i);
        EXPECT_EQ(records[i].vid, 0x30) << "no ACPI states: the highest VID";
    }
    // 166667 x 9.5 = 1583336.5, and the half kHz is cut off.
    EXPECT_EQ(records[7].frequencyKhz, static_cast<int>(kBus * 9.5));
}

TEST(PStateTable, ChooseVidTakesTheLowestVoltageThatRunsAtLeastAsFast)
{
    Acpi acpi({{0x0A, 0x28, 1667}, {0x06, 0x18, 1000}});
    const int fids[] = {6, 7, 8, 9, 10, 11};
    // Ratio 6 is served by its own state. Ratios 7 to 10 need the ratio-10 state, and nothing
    // listed reaches 11, so the fallback 0x30 passed in is used.
    const int vids[] = {0x18, 0x28, 0x28, 0x28, 0x28, 0x30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ChooseVidForMultiplier(acpi.Get(), fids[i], 0x30, kScale), vids[i]) << fids[i];
    // A VID byte with bits 7:6 set is its 6-bit VID; the Super LFM bit must match.
    Acpi equal({{0x0C, 0x20, 2000}, {0x0A, 0x20 | 0x40, 1667}});
    EXPECT_EQ(ChooseVidForMultiplier(equal.Get(), 8, 0x30, kScale), 0x20) << "the byte 0x60 is VID 0x20";
    // Neither state has the Super LFM bit, so none matches 0x86 and the fallback is returned.
    EXPECT_EQ(ChooseVidForMultiplier(acpi.Get(), 0x86, 0x30, kScale), 0x30);
}

TEST(PStateTable, DegenerateRangeIsRefused)
{
    // Filled beforehand, to show that a refusal clears what the caller's vectors held.
    std::vector<PStateRecord> records(3);
    std::vector<FidChoice> fids(2);
    EXPECT_FALSE(BuildPStateRecords(Inputs(6, 5, nullptr), &records, &fids));
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(fids.empty());
    EXPECT_FALSE(BuildPStateRecords(Inputs(0x86, 0, nullptr), &records, &fids)) << "a highest ratio read as 0";
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(BuildPStateRecords(Inputs(6, 6, nullptr), &records, &fids)) << "one ratio is a table";
    EXPECT_EQ(records.size(), 1u);
}

TEST(PStateTable, NormalisationOfTheAcpiStates)
{
    // One state per rule: a VID above the limit, a FID below the lowest ratio, a Super LFM state,
    // a ratio above the highest, and a frequency higher than the ratio gives. For FID 5, 1167 MHz
    // / 166.667 MHz is about 7, hence the move to ratio 7. Ratio 8 runs at about 1333 MHz, so the
    // listed 1400 is kept.
    Acpi acpi({{12, 0x30, 1995}, {0x05, 0x12, 1167}, {0x86, 0x3F, 500}, {14, 0x3F, 2333}, {8, 0x1E, 1400}});
    const FidSearchClock clock = {kBus, kBus >> 1, false, true};
    NormaliseAcpiStates(acpi.Get(), 0x86, 12, 0x2A, clock);
    EXPECT_EQ(AcpiFid(acpi[0]), 12);
    EXPECT_EQ(acpi[0].Frequency, 2000u) << "ceil(12 x 166667 kHz) = 2001 MHz, snapped to 2000";
    EXPECT_EQ(AcpiVid(acpi[0]), 0x2A) << "above the highest VID for a ratio the processor reaches";
    EXPECT_EQ(AcpiFid(acpi[1]), 7) << "FID 5 moves to the ratio nearest 1167 MHz";
    EXPECT_EQ(AcpiVid(acpi[1]), 0x12);
    EXPECT_EQ(acpi[1].Frequency, 1167u) << "ratio 5 runs below what the state lists";
    EXPECT_EQ(AcpiVid(acpi[2]), 0x3F) << "0x86 is above the highest FID byte as a number";
    EXPECT_EQ(acpi[2].Frequency, 500u) << "Super LFM states keep their frequency";
    EXPECT_EQ(AcpiVid(acpi[3]), 0x3F) << "a ratio above the highest keeps its VID";
    EXPECT_EQ(acpi[4].Frequency, 1400u) << "a frequency above the ratio's stays";
}

TEST(PStateTable, MeasuredHighestRatioIgnoresFailedReads)
{
    auto read = [](bool ok, int maxFid) { return PerfStatusRead{ok, static_cast<uint64_t>(maxFid & 0x1F) << 40}; };
    // The failed read carries ratio 0, which would win as the lowest if it were counted. The
    // fallback 99 plays no part once one read succeeds.
    EXPECT_EQ(MeasuredHighestFid({read(true, 12), read(false, 0), read(true, 11), read(true, 12)}, 99), 11);
    EXPECT_EQ(MeasuredHighestFid({read(false, 0), read(false, 0)}, 12), 12) << "no read: the fallback";
    EXPECT_EQ(MeasuredHighestFid({}, 7), 7);
    // Ratio 9 in bits 44:40 and the half-ratio bit 46 make 0x49. The 0xFF in bits 15:8 is the
    // current FID field and must not leak into the result.
    const uint64_t half = (9ull << 40) | (1ull << 46) | (0xFFull << 8);
    EXPECT_EQ(HighestFidOf(half), 0x49);
    EXPECT_EQ(MeasuredHighestFid({{true, half}, read(true, 10)}, 0), 10) << "compared as FID bytes (0x49 > 0x0A)";
    EXPECT_EQ(MeasuredHighestFid({{true, half}, read(false, 0)}, 0), 0x49);
}

// Each value sits in its own field: the current FID from bit 8, the current VID in the low bits
// and the highest FID from bit 40 of the first register; the highest VID from bit 32 and the
// candidate for the lowest from bit 48 of the second.
TEST(PStateTable, LimitsFromPerfStatusAndCe)
{
    const uint64_t perf = (12ull << 40) | (0x0Cull << 8) | 0x26;
    const uint64_t ce = (0x11ull << 48) | (0x2Bull << 32);
    const PerfStatusFields f = DecodePerfStatusFields(perf, ce);
    EXPECT_EQ(f.currentFid, 0x0C);
    EXPECT_EQ(f.currentVid, 0x26);
    EXPECT_EQ(f.firstHighestFid, 12);
    EXPECT_EQ(f.lowVidCandidate, 0x11);
    EXPECT_EQ(f.maxVid, 0x2B);
}

TEST(PStateTable, RatioFlagsAndLowestFid)
{
    CpuModelEntry mobile = {1, 0x10676, 1, 7, 0, 105, 6, 25, 1425};
    CpuModelEntry desktop = mobile;
    // The two rows differ in this field alone, so the different answers at 200000 kHz come from
    // it.
    desktop.mobile = 0;
    EXPECT_EQ(DetectRatioFlags(&mobile, 200000, 1, nullptr).superLfm, 1);
    EXPECT_EQ(DetectRatioFlags(&mobile, 166667, 1, nullptr).superLfm, 0);
    EXPECT_EQ(DetectRatioFlags(&desktop, 200000, 1, nullptr).superLfm, 0);
    EXPECT_EQ(DetectRatioFlags(nullptr, 266667, 1, nullptr).superLfm, 0);
    // The states are evidence enough without a model row: 0x86 has the Super LFM bit and 0x49 the
    // half-ratio bit, so both flags are set even on a 166667 kHz bus.
    Acpi slfm({{0x86, 0x10, 500}, {0x49, 0x20, 1900}});
    const RatioFlags f = DetectRatioFlags(nullptr, 166667, 1, slfm.Get());
    EXPECT_EQ(f.superLfm, 1);
    EXPECT_EQ(f.fractionalRatios, 1);
    EXPECT_EQ(DetectRatioFlags(nullptr, 166667, 2, nullptr).fractionalRatios, 1) << "type 2";

    EXPECT_EQ(LowestFidFor(&mobile, 0), 6);
    // The Super LFM flag adds bit 7 to the row's lowest ratio: 6 becomes 0x86. Without a row the
    // ratio is 6.
    EXPECT_EQ(LowestFidFor(&mobile, 1), 0x86);
    CpuModelEntry low = mobile;
    low.minFid = 4;
    EXPECT_EQ(LowestFidFor(&low, 0), 4);
    EXPECT_EQ(LowestFidFor(nullptr, 0), 6);
}

TEST(PStateTable, AcpiVoltageLookups)
{
    // The lowest and the highest VID each occur twice, so the result doesn't hang on a single
    // state.
    Acpi acpi({{12, 0x2A, 2000}, {8, 0x14, 1333}, {0x86, 0x14, 500}, {10, 0x2A, 1667}});
    const AcpiVidPick low = FindMinAcpiVid(acpi.Get(), kScale);
    EXPECT_TRUE(low.found);
    EXPECT_EQ(low.vid, 0x14);
    EXPECT_FLOAT_EQ(low.volts, kScale.Volts(0x14));
    EXPECT_EQ(FindMaxAcpiVid(acpi.Get(), kScale).vid, 0x2A);
    Acpi none({});
    EXPECT_FALSE(FindMinAcpiVid(none.Get(), kScale).found);
    // 0 is also a possible VID, so callers must look at found before using vid.
    EXPECT_EQ(FindMinAcpiVid(none.Get(), kScale).vid, 0);
    EXPECT_EQ(FindMaxAcpiVid(nullptr, kScale).vid, 0);

    Acpi one({{0x86, 0x20, 500}});
    // The last argument says whether a Super LFM state is wanted, and it must agree with bit 7 of
    // the FID: 0x86 with 0 finds nothing.
    EXPECT_EQ(IsAcpiState(one.Get(), 0x86, 1), 1);
    EXPECT_EQ(IsAcpiState(one.Get(), 0x06, 0), 0);
    EXPECT_EQ(IsAcpiState(one.Get(), 0x86, 0), 0);
    Acpi wrongCount({{8, 0x20, 1333}});
    // Only one state is really held, so a walk that believed the count would run past the vector.
    wrongCount.Get()->Count = 300;
    EXPECT_EQ(IsAcpiState(wrongCount.Get(), 8, 0), 0) << "a count outside 1..255 means no states";
    EXPECT_FALSE(FindMinAcpiVid(wrongCount.Get(), kScale).found);
}

// The VID of an ACPI state is the low 6 bits of its byte: a byte with bits 7:6 set is compared by its VID
// with the highest VID, so a VID in range keeps its place in the table.
TEST(PStateTable, NormalisationComparesTheSixBitVid)
{
    struct Case {
        int vidByte;
        int expectedVid;
        const char* what;
    };
    // The first byte, 0x5A, is 90 as a plain number and would exceed the limit 0x28 (40); its VID
    // is 0x1A (26) and stays. 0x80 | 0x2C has the VID 44, above the limit, and becomes 0x28.
    const Case cases[] = {
        {0x40 | 0x1A, 0x1A, "0x5A is VID 0x1A, below the highest"},
        {0xC0 | 0x28, 0x28, "VID 0x28 is the highest itself"},
        {0x80 | 0x2C, 0x28, "VID 0x2C exceeds the highest"},
        {0x1A, 0x1A, "a plain byte in range"},
    };
    for (const Case& c : cases) {
        Acpi acpi({{12, 0x28, 2000}, {8, c.vidByte, 1333}});
        NormaliseAcpiStates(acpi.Get(), 6, 12, 0x28, {kBus, kBus >> 1, false, false});
        // Masked here because the expected value is the VID alone, whatever bits 7:6 of the byte
        // hold.
        EXPECT_EQ(AcpiVid(acpi[1]) & kVidMask, c.expectedVid) << c.what;
        PStateTableInputs in = Inputs(6, 12, acpi.Get());
        // Must equal the limit given to the normalisation; Inputs would leave it at 0x30.
        in.maxVid = 0x28;
        std::vector<PStateRecord> records;
        std::vector<FidChoice> fids;
        ASSERT_TRUE(BuildPStateRecords(in, &records, &fids));
        ASSERT_EQ(records.size(), 7u);
        EXPECT_EQ(records[2].vid, c.expectedVid) << c.what << ": the ratio-8 entry";
    }
}

// The result is the smallest of the current VID, the candidate and the lowest VID among the
// states, so the first two still count when there are no states.
TEST(PStateTable, LowestVid)
{
    Acpi acpi({{12, 0x2A, 2000}, {6, 0x0E, 1000}});
    Acpi none({});
    EXPECT_EQ(LowestVid(0x20, 0x10, none.Get(), kScale), 0x10);
    EXPECT_EQ(LowestVid(0x0C, 0x10, none.Get(), kScale), 0x0C);
    EXPECT_EQ(LowestVid(0x10, 0x10, none.Get(), kScale), 0x10);
    EXPECT_EQ(LowestVid(0x20, 0x10, acpi.Get(), kScale), 0x0E) << "an ACPI state below it lowers it";
    EXPECT_EQ(LowestVid(0x20, 0x0A, acpi.Get(), kScale), 0x0A);
    EXPECT_EQ(LowestVid(0x20, 0x10, nullptr, kScale), 0x10) << "no states: nothing pulls it to VID 0";
    Acpi wide({{12, 0x2A, 2000}, {6, 0xC0 | 0x0E, 1000}});
    EXPECT_EQ(LowestVid(0x20, 0x10, wide.Get(), kScale), 0x0E) << "bits 7:6 of a VID byte are no part of the VID";
}

// Firmware that sets bits 7:6 of its VID bytes (here on a state above the highest ratio, which the
// normalisation leaves as listed): every VID of the table is a 6-bit VID, as the configuration stores it.
TEST(PStateTable, TableVidsAreSixBitsWhateverTheFirmwareBytes)
{
    Acpi acpi({{14, 0x40 | 0x1C, 2333}, {12, 0x80 | 0x22, 2000}, {0x86, 0xC0 | 0x12, 500}});
    NormaliseAcpiStates(acpi.Get(), 0x86, 12, 0x2A, {kBus, kBus >> 1, false, true});
    PStateTableInputs in = Inputs(0x86, 12, acpi.Get());
    in.superLfm = 1;
    // The minimum of 0x20, 0x18 and the states' 0x1C, 0x22 and 0x12. Taken as whole bytes, the
    // states would be 0x5C, 0xA2 and 0xD2, and none would lower the result.
    in.minVid = LowestVid(0x20, 0x18, acpi.Get(), kScale);
    EXPECT_EQ(in.minVid, 0x12);
    EXPECT_EQ(FindMinAcpiVid(acpi.Get(), kScale).vid, 0x12);
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    ASSERT_TRUE(BuildPStateRecords(in, &records, &fids));
    for (const PStateRecord& r : records) {
        EXPECT_EQ(r.vid & ~kVidMask, 0) << "FID " << r.fid << " VID " << r.vid;
        EXPECT_FLOAT_EQ(r.voltage, kScale.Volts(r.vid));
    }
    // Both the 14x state (0x1C) and the 12x state (0x22) are fast enough for ratio 6, and the
    // lower VID wins. The state with 0x12 is Super LFM and doesn't count for a normal ratio.
    EXPECT_EQ(records[1].vid, 0x1C) << "ratio 6 runs at the 14x state's VID";
}

TEST(PStateTable, VidChoices)
{
    std::vector<VidChoice> locked, unlocked;
    BuildVidChoices(0x10, 0x2A, kScale, &locked, &unlocked);
    // Both ends are included: 0x2A - 0x10 + 1 = 27 choices. The unlocked list ignores the limits
    // and holds all 64 values.
    ASSERT_EQ(locked.size(), 0x2Au - 0x10u + 1);
    EXPECT_EQ(locked.front().vid, 0x10);
    EXPECT_EQ(locked.back().vid, 0x2A);
    EXPECT_FLOAT_EQ(locked.back().volts, kScale.Volts(0x2A));
    ASSERT_EQ(unlocked.size(), 64u);
    EXPECT_EQ(unlocked[63].vid, 63);
    // Reversed limits give an empty locked list. The same vectors are passed again, so 64 also
    // shows that old contents are replaced and not added to.
    BuildVidChoices(0x20, 0x10, kScale, &locked, &unlocked);
    EXPECT_TRUE(locked.empty());
    EXPECT_EQ(unlocked.size(), 64u);
}

TEST(PStateTable, Lookups)
{
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    PStateTableInputs in = Inputs(0x86, 12, nullptr);
    ASSERT_TRUE(BuildPStateRecords(in, &records, &fids));
    std::vector<PStateRecord*> table = Pointers(records);
    uint8_t enabled[kStateEnabledSlots];
    std::fill(std::begin(enabled), std::end(enabled), 1);

    // Ratio 6 occurs twice, as Super LFM at half the bus and as the normal entry; the last
    // argument picks which.
    EXPECT_EQ(FindStateByMultiplier(table, 6.0f, 1), 0);
    EXPECT_EQ(FindStateByMultiplier(table, 6.0f, 0), 1);
    EXPECT_EQ(FindStateByMultiplier(table, 6.5f, 0), -1);
    EXPECT_EQ(FindStateByFid(table, 0x86), 0);
    EXPECT_EQ(FindStateByFid(table, 9), 4);
    EXPECT_EQ(FindStateByFid(table, 13), -1);

    EXPECT_EQ(FindNearestEnabledState(table, enabled, 1400000), 3) << "8 x 166667 = 1333336 is nearest";
    EXPECT_EQ(FindNearestEnabledState(table, enabled, 0), 0);
    // A huge target must not overflow the distance calculation, and it ends at the top entry.
    EXPECT_EQ(FindNearestEnabledState(table, enabled, INT64_MAX / 2), 7);
    // Half-way between the Super LFM entry (499998) and ratio 6 (1000002) the first wins.
    EXPECT_EQ(FindNearestEnabledState(table, enabled, 750000), 0);
    // Both switches matter. For a target of ratio 8, ratios 7 and 9 are each 166667 kHz away, and
    // the earlier entry would win the tie; with ratio 7 unavailable, ratio 9 at index 4 is left as
    // nearest.
    enabled[3] = 0;
    records[2].available = 0;
    EXPECT_EQ(FindNearestEnabledState(table, enabled, 1333336), 4) << "disabled by profile or by the user";
    std::fill(std::begin(enabled), std::end(enabled), 0);
    EXPECT_EQ(FindNearestEnabledState(table, enabled, 1333336), 0) << "none enabled: entry 0";
    // An empty table also gives 0, which is then no valid index, so callers must check the table
    // first.
    EXPECT_EQ(FindNearestEnabledState({}, enabled, 1), 0);
}

// The time is read with load(), as an atomic is, and an atomic can't be copied by itself. Records
// are held in vectors and copied into them, so their copy has to carry the value over explicitly.
TEST(PStateTable, RecordCopiesKeepTheTimeInState)
{
    PStateRecord r;
    r.fid = 9;
    r.timeInStateMs = 1234;
    PStateRecord copy(r);
    EXPECT_EQ(copy.fid, 9);
    EXPECT_EQ(copy.timeInStateMs.load(), 1234u);
}

// 0x26 is 38: (25 x 38 + 1425) / 2 = 1187 mV after truncation, while 1.300 V fits 1650 in place of
// 1425. Only the pair (1, 0) gives the higher voltage here, even though the row passed with it
// says 1425.
TEST(PStateTable, VidScaleByType)
{
    const CpuModelEntry row = {1, 0x10676, 1, 7, 0, 105, 6, 25, 1425};
    EXPECT_FLOAT_EQ(VidScaleFor(2, 1, &row).Volts(0x26), 1.187f);
    EXPECT_FLOAT_EQ(VidScaleFor(1, 0, &row).Volts(0x26), 1.300f);
    EXPECT_FLOAT_EQ(VidScaleFor(1, 1, nullptr).Volts(0x26), 1.187f);
    EXPECT_FLOAT_EQ(VidScaleFor(2, 0, nullptr).Volts(0x26), 1.187f);
}

// The entry a core runs, from the FID byte it reports: the entry with that byte, else the nearest in
// frequency (so the accelerated ratio above the top is the top entry).
TEST(PStateTable, StateIndexOfAReportedFid)
{
    PStateTableInputs in = Inputs(0x86, 0x4C, nullptr);
    // Both clocks are replaced together, as the Super LFM entry is computed from the half clock:
    // 100000 x 6 = 600000 kHz.
    in.busClockKhz = 200000;
    in.halfBusClockKhz = 100000;
    in.superLfm = 1;
    in.fractionalRatios = 1;
    std::vector<PStateRecord> records;
    std::vector<FidChoice> fids;
    ASSERT_TRUE(BuildPStateRecords(in, &records, &fids));
    std::vector<PStateRecord*> table;
    for (PStateRecord& r : records)
        table.push_back(&r);
    // Super LFM plus the 14 half steps from 6 to 12.5 make 15 entries, so the top index is 14.
    const int top = static_cast<int>(table.size()) - 1;
    EXPECT_EQ(StateIndexForFid(table, 0x86, 200000), 0) << "Super LFM";
    EXPECT_EQ(StateIndexForFid(table, 0x06, 200000), 1);
    EXPECT_EQ(StateIndexForFid(table, 0x46, 200000), 2) << "6.5";
    EXPECT_EQ(StateIndexForFid(table, 0x4C, 200000), top);
    EXPECT_EQ(StateIndexForFid(table, 0x4D, 200000), top) << "13.5, accelerated: the top entry";
    EXPECT_EQ(StateIndexForFid(table, 0x26, 200000), 1) << "bit 5 is no part of the FID";
    // 600 MHz is 200 MHz away, and ratio 6 at 1200 MHz is 400 MHz away.
    EXPECT_EQ(StateIndexForFid(table, 0x04, 200000), 0) << "800 MHz: nearest the Super LFM entry (600 MHz)";
    // Unlike FindNearestEnabledState, this lookup reports an empty table as -1.
    EXPECT_EQ(StateIndexForFid({}, 0x06, 200000), -1);
}
