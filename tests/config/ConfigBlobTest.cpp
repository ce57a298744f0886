// The two stored values: exact byte offsets of a known configuration, round trips, and a table of damaged
// values that must each be refused with the right message and without touching what the caller holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "engine/config/ConfigBlob.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the value together byte by byte, so the result does not depend on the host's byte order.
// The top byte is widened to unsigned first, because shifting it as an int could reach the sign
// bit. The caller makes sure that at + 3 is inside the value.
uint32_t Le32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Overwrites four bytes in place, lowest first, and never grows the value: 0x106 is stored as 06
// 01 00 00.
void Put32(Bytes* b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Gives a changed value a correct length field and digest again, so that only the structure checks can
// refuse it.
void Reseal(Bytes* b)
{
    // The header is the version at 0, the length at 4 and the digest at 8 to 23. The digest covers
    // what follows, from 24 on, so the value must have at least 24 bytes. The version is left
    // alone, which lets a case seal a value of another version.
    Put32(b, 4, static_cast<uint32_t>(b->size()));
    Md5Digest(static_cast<ptrdiff_t>(b->size() - 24), b->data() + 24, b->data() + 8);
}

constexpr size_t kK = 3;  // P-states of the known configuration
// Profiles of the known configuration, numbered 0 to 4, which makes 5 the first profile index to
// be refused.
constexpr size_t kJ = 5;

// The source of the expected numbers in the offset test and of the undamaged value in the refusal
// test. Changing a field here means changing the tables there as well.
ConfigurationBlob KnownConfiguration()
{
    ConfigurationBlob c;
    c.batteryProfile = 1;
    c.acProfile = 3;
    c.perAppEnabled = 1;
    c.voltagesUnlocked = 0;
    c.temperatureUnit = 1;
    c.stopAtTempLimit = 1;
    c.stressTempLimit = 95;
    c.startMinimized = 0;
    c.cpuManagementEnabled = 1;
    // Each row is FID, VID and the available flag. The FIDs cover a Super LFM row (0x86), a plain
    // ratio (0x06) and a half ratio (0x49).
    c.pStates = {{0x86, 0x10, 1}, {0x06, 0x12, 0}, {0x49, 0x2A, 1}};
    PowerProfileList built;
    BuildProfiles(&built, kK);
    for (size_t j = 0; j < kJ; ++j) {
        ConfigProfileRecord r;
        r.batterySpeedPolicy = built[j]->batterySpeedPolicy;
        // Gives 0, 1, 2, 3, 0 over the five profiles, so each valid speed policy is stored at
        // least once.
        r.acSpeedPolicy = static_cast<int32_t>(j % 4);
        r.batteryTransitions = built[j]->batteryTransitions;
        r.acTransitions = built[j]->acTransitions;
        r.batteryThrottling = 0;
        // Profile 3 alone has AC throttling on, which sets its four switches apart as 1 1 0 1 in
        // the offset test.
        r.acThrottling = j == 3 ? 1 : 0;
        // One flag for each P-state, so the length must stay kK; the writer refuses a profile
        // whose flags do not match the P-states.
        r.batteryStates = {1, 0, 1};
        r.acStates = {0, 1, 1};
        r.batteryThrottleLevels = built[j]->batteryThrottleLevels;
        r.acThrottleLevels = built[j]->acThrottleLevels;
        c.profiles.push_back(r);
    }
    c.customPolicy.battery = {250, 350, 70, 30, 1, UpDownPolicy_SinglePState};
    c.customPolicy.ac = {100, 150, 80, 10, 0, UpDownPolicy_MinMaxOnly};
    c.applications = {{L"C:\\a\\b.exe", 0, 4}};  // 10 characters
    return c;
}

// Measures with a null buffer, then writes into one of exactly that length. If the writer refuses,
// both calls give 0 and the result is empty, so callers that need content check the size.
Bytes Write(const ConfigurationBlob& c)
{
    const size_t length = WriteConfigurationBlob(c, nullptr, 0);
    Bytes b(length);
    EXPECT_EQ(WriteConfigurationBlob(c, b.data(), b.size()), length);
    return b;
}

// What the reader is told about the machine: the P-state count, the profile count and the number
// of speed policies. The same bytes read against another P-state count are refused as another
// CPU's.
const ConfigBlobLimits kLimits = {kK, kJ, kSpeedPolicyCount};

// Offsets of the known configuration.
constexpr size_t kPStatesAt = 68;
// Three 32-bit fields for each P-state: 68 + 12 x 3 = 104.
constexpr size_t kProfilesAt = kPStatesAt + 12 * kK;
// 30 fields of 32 bits with K = 3: two policies, four switches, three battery and three AC states,
// and 18 throttle levels, 120 bytes together. Only the states grow with K, by 8 bytes for each
// P-state.
constexpr size_t kProfileSize = 96 + 8 * kK;
// 104 + 5 x 120 = 704.
constexpr size_t kCustomAt = kProfilesAt + kJ * kProfileSize;
// The custom policy is six fields for battery and six for AC, 48 bytes, which puts the count at
// 752.
constexpr size_t kAppCountAt = kCustomAt + 48;
// The first application starts at 756: a 4-byte path length, the path with its terminator, then
// two profile indices.
constexpr size_t kAppAt = kAppCountAt + 4;

}  // namespace

// Checks the stored form against literal numbers rather than through the reader, so a change of
// layout made in writer and reader alike still fails here. The size is asserted first because the
// later lines index into the value unchecked.
TEST(ConfigurationBlob, KnownConfigurationLandsAtItsExactOffsets)
{
    const Bytes b = Write(KnownConfiguration());
    // 68 + 12K + J(96 + 8K) + 48 + 4 + (12 + 22) with K = 3, J = 5.
    ASSERT_EQ(b.size(), 790u);
    EXPECT_EQ(Le32(b, 0), 1u);
    EXPECT_EQ(Le32(b, 4), 790u);
    // The digest covers bytes 24 to 789, so the version and the length in front of it are not part
    // of it.
    const Md5Bytes digest = Md5Of(b.data() + 24, b.size() - 24);
    EXPECT_EQ(0, std::memcmp(b.data() + 8, digest.data(), 16));

    // K and J first, then the nine settings in stored order. Eleven fields from offset 24 end at
    // 68, where the P-states start.
    const uint32_t fixed[] = {3, 5, 1, 3, 1, 0, 1, 1, 95, 0, 1};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(Le32(b, 24 + 4 * i), fixed[i]) << "offset " << 24 + 4 * i;

    const uint32_t pStates[] = {0x86, 0x10, 1, 0x06, 0x12, 0, 0x49, 0x2A, 1};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(Le32(b, kPStatesAt + 4 * i), pStates[i]);

    // Profile 3 ("High Performance"): policies 2 / 3, switches 1 1 0 1, states, throttle levels all 1.
    const size_t p3 = kProfilesAt + 3 * kProfileSize;
    // Starts at 104 + 3 x 120 = 464. The last six numbers are the battery states 1 0 1 followed by
    // the AC states 0 1 1.
    const uint32_t profile3[] = {2, 3, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(Le32(b, p3 + 4 * i), profile3[i]) << "profile field " << i;
    // The 18 throttle levels fill the rest of the profile, up to its 120th byte.
    for (size_t i = 12; i < 12 + 18; ++i)
        EXPECT_EQ(Le32(b, p3 + 4 * i), 1u);
    EXPECT_EQ(Le32(b, kProfilesAt + 2 * 4), 0u);  // profile 0 has transitions off

    // The battery side comes first, then AC. The sixth field of each side is the up/down policy,
    // stored here as 1 for the single P-state and 2 for min/max only.
    const uint32_t custom[] = {250, 350, 70, 30, 1, 1, 100, 150, 80, 10, 0, 2};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(Le32(b, kCustomAt + 4 * i), custom[i]);

    EXPECT_EQ(Le32(b, kAppCountAt), 1u);
    EXPECT_EQ(Le32(b, kAppAt), 22u);  // 2 x 10 characters + 2
    // Characters are stored as 16-bit units with the low byte first, so 'C' is followed by a zero
    // byte.
    EXPECT_EQ(b[kAppAt + 4], 'C');
    EXPECT_EQ(b[kAppAt + 5], 0);
    EXPECT_EQ(b[kAppAt + 4 + 20], 0);  // the terminating zero
    EXPECT_EQ(b[kAppAt + 4 + 21], 0);
    // The indices follow the 4 length bytes and the 22 path bytes, hence 26 and 30. The last one
    // ends at 756 + 34 = 790, the end of the value.
    EXPECT_EQ(Le32(b, kAppAt + 26), 0u);
    EXPECT_EQ(Le32(b, kAppAt + 30), 4u);
}

TEST(ConfigurationBlob, RoundTripsIncludingPathsBeyondAscii)
{
    ConfigurationBlob c = KnownConfiguration();
    // Characters above 0xFF need both bytes of their unit, so a writer that kept just the low byte
    // would fail here.
    c.applications.push_back({L"D:\\Programm\u00e9\\\u4e2d\u6587.exe", 2, 2});
    // An empty path is valid and differs from a stored length of zero, since the terminator still
    // takes two bytes.
    c.applications.push_back({L"", 1, 1});
    // Where wchar_t has 32 bits, a single one can hold a character beyond 0xFFFF, which takes two
    // 16-bit units in the stored value. A 16-bit wchar_t cannot hold it, so the case is left out
    // there.
    if (sizeof(wchar_t) == 4)
        c.applications.push_back({std::wstring(1, static_cast<wchar_t>(0x1F600)) + L".exe", 3, 0});
    const Bytes b = Write(c);

    ConfigurationBlob read;
    ASSERT_EQ(ReadConfigurationBlob(b.data(), b.size(), kLimits, &read), BlobStatus::Ok);
    EXPECT_EQ(read.batteryProfile, 1);
    EXPECT_EQ(read.acProfile, 3);
    EXPECT_EQ(read.stressTempLimit, 95);
    ASSERT_EQ(read.pStates.size(), kK);
    EXPECT_EQ(read.pStates[2].fid, 0x49);
    EXPECT_EQ(read.pStates[1].available, 0);
    EXPECT_EQ(read.profiles[4].acStates, (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(read.customPolicy.ac.upDownPolicy, UpDownPolicy_MinMaxOnly);
    // Asserted rather than expected, because the loop below indexes both lists by the size of one.
    ASSERT_EQ(read.applications.size(), c.applications.size());
    for (size_t i = 0; i < c.applications.size(); ++i) {
        EXPECT_EQ(read.applications[i].path, c.applications[i].path);
        EXPECT_EQ(read.applications[i].batteryProfile, c.applications[i].batteryProfile);
        EXPECT_EQ(read.applications[i].acProfile, c.applications[i].acProfile);
    }
    // Written again, the configuration gives the same bytes.
    EXPECT_EQ(Write(read), b);

    // No listed application: N = 0 and the value ends right after it.
    c.applications.clear();
    const Bytes empty = Write(c);
    EXPECT_EQ(empty.size(), kAppAt);
    EXPECT_EQ(Le32(empty, kAppCountAt), 0u);
    // Reads into the configuration that still holds the earlier applications, so this also shows
    // that the reader replaces the list instead of adding to it.
    ASSERT_EQ(ReadConfigurationBlob(empty.data(), empty.size(), kLimits, &read), BlobStatus::Ok);
    EXPECT_TRUE(read.applications.empty());
}

// Both changed flags read as 1, so later code may compare them with 1, and writing the
// configuration again stores 1 in place of 7.
TEST(ConfigurationBlob, FlagsReadAnyNonZeroAsOn)
{
    Bytes b = Write(KnownConfiguration());
    Put32(&b, 40, 7);               // per-application policies
    Put32(&b, kPStatesAt + 8, 0xFFFFFFFF);  // first P-state's available flag
    Reseal(&b);
    ConfigurationBlob read;
    ASSERT_EQ(ReadConfigurationBlob(b.data(), b.size(), kLimits, &read), BlobStatus::Ok);
    EXPECT_EQ(read.perAppEnabled, 1);
    EXPECT_EQ(read.pStates[0].available, 1);
}

TEST(ConfigurationBlob, DamagedValuesAreRefusedWithTheirMessage)
{
    // One way to damage the value. With reseal set, length and digest are made right again, so the
    // refusal has to come from a check behind them; without it, the header checks are what is
    // tested.
    struct Case {
        const char* what;
        std::function<void(Bytes*)> damage;
        bool reseal;
        BlobStatus expected;
    };
    const size_t app = kAppAt;
    // The status shows the order of the checks: 40 bytes or fewer are ignored, another version is
    // reported even when the digest is wrong, and only then does damage count as corruption. A
    // different K means another CPU, while a different J is corruption. The application lengths
    // probe the bounds: L = 28 would end the path at 760 + 28 = 788 and leave 2 of the 790 bytes
    // for two 4-byte indices. N = 2 looks for a second application where the value has already
    // ended.
    const Case cases[] = {
        {"40 bytes", [](Bytes* b) { b->resize(40); }, false, BlobStatus::Ignored},
        {"41 bytes with a sound header", [](Bytes* b) { b->resize(41); }, true, BlobStatus::Corrupted},
        {"67 bytes with a sound header", [](Bytes* b) { b->resize(67); }, true, BlobStatus::Corrupted},
        {"version 2", [](Bytes* b) { Put32(b, 0, 2); }, false, BlobStatus::OtherVersion},
        {"version 2, sealed", [](Bytes* b) { Put32(b, 0, 2); }, true, BlobStatus::OtherVersion},
        {"length + 1", [](Bytes* b) { Put32(b, 4, Le32(*b, 4) + 1); }, false, BlobStatus::Corrupted},
        {"length - 1", [](Bytes* b) { Put32(b, 4, Le32(*b, 4) - 1); }, false, BlobStatus::Corrupted},
        {"value one byte longer", [](Bytes* b) { b->push_back(0); }, false, BlobStatus::Corrupted},
        {"flipped body byte", [](Bytes* b) { (*b)[300] ^= 0x01; }, false, BlobStatus::Corrupted},
        {"flipped last byte", [](Bytes* b) { b->back() ^= 0x80; }, false, BlobStatus::Corrupted},
        {"flipped digest byte", [](Bytes* b) { (*b)[15] ^= 0x10; }, false, BlobStatus::Corrupted},
        {"K one more", [](Bytes* b) { Put32(b, 24, kK + 1); }, true, BlobStatus::OtherCpu},
        {"K one fewer", [](Bytes* b) { Put32(b, 24, kK - 1); }, true, BlobStatus::OtherCpu},
        {"J one fewer", [](Bytes* b) { Put32(b, 28, kJ - 1); }, true, BlobStatus::Corrupted},
        {"battery profile 5", [](Bytes* b) { Put32(b, 32, 5); }, true, BlobStatus::Corrupted},
        {"AC profile -1", [](Bytes* b) { Put32(b, 36, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"temperature unit 2", [](Bytes* b) { Put32(b, 48, 2); }, true, BlobStatus::Corrupted},
        {"FID with bit 5", [](Bytes* b) { Put32(b, kPStatesAt, 0x26); }, true, BlobStatus::Corrupted},
        {"FID ratio 0", [](Bytes* b) { Put32(b, kPStatesAt, 0x80); }, true, BlobStatus::Corrupted},
        {"FID 0x106", [](Bytes* b) { Put32(b, kPStatesAt + 12, 0x106); }, true, BlobStatus::Corrupted},
        {"VID 64", [](Bytes* b) { Put32(b, kPStatesAt + 4, 64); }, true, BlobStatus::Corrupted},
        {"VID -1", [](Bytes* b) { Put32(b, kPStatesAt + 16, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"speed policy 4", [](Bytes* b) { Put32(b, kProfilesAt + kProfileSize, 4); }, true, BlobStatus::Corrupted},
        {"speed policy -1", [](Bytes* b) { Put32(b, kProfilesAt + 4, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"up/down policy 3", [](Bytes* b) { Put32(b, kCustomAt + 20, 3); }, true, BlobStatus::Corrupted},
        {"up/down policy -1", [](Bytes* b) { Put32(b, kCustomAt + 44, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"N one more", [](Bytes* b) { Put32(b, kAppCountAt, 2); }, true, BlobStatus::Corrupted},
        {"N huge", [](Bytes* b) { Put32(b, kAppCountAt, 0x7FFFFFFF); }, true, BlobStatus::Corrupted},
        {"N one fewer (bytes left over)", [](Bytes* b) { Put32(b, kAppCountAt, 0); }, true, BlobStatus::Corrupted},
        {"cut inside the profiles", [](Bytes* b) { b->resize(kProfilesAt + 40); }, true, BlobStatus::Corrupted},
        {"cut before N", [](Bytes* b) { b->resize(kAppCountAt + 2); }, true, BlobStatus::Corrupted},
        {"L past the end", [=](Bytes* b) { Put32(b, app, 2000); }, true, BlobStatus::Corrupted},
        {"L huge", [=](Bytes* b) { Put32(b, app, 0xFFFFFFFE); }, true, BlobStatus::Corrupted},
        {"L leaves no room for the indices", [=](Bytes* b) { Put32(b, app, 24 + 4); }, true, BlobStatus::Corrupted},
        {"L odd", [=](Bytes* b) { Put32(b, app, 21); }, true, BlobStatus::Corrupted},
        {"L zero", [=](Bytes* b) { Put32(b, app, 0); }, true, BlobStatus::Corrupted},
        {"path unterminated", [=](Bytes* b) { (*b)[app + 4 + 20] = 'x'; }, true, BlobStatus::Corrupted},
        {"path with a zero inside", [=](Bytes* b) { (*b)[app + 4 + 2] = 0; }, true, BlobStatus::Corrupted},
        {"L shorter than the path", [=](Bytes* b) { Put32(b, app, 20); }, true, BlobStatus::Corrupted},
        {"application battery profile 5", [=](Bytes* b) { Put32(b, app + 26, 5); }, true, BlobStatus::Corrupted},
        {"application AC profile -2", [=](Bytes* b) { Put32(b, app + 30, 0xFFFFFFFE); }, true, BlobStatus::Corrupted},
        {"trailing byte", [](Bytes* b) { b->push_back(0); }, true, BlobStatus::Corrupted},
    };
    const Bytes sound = Write(KnownConfiguration());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so the changes do not add up.
        Bytes b = sound;
        c.damage(&b);
        // Follows the damage, since it takes the new size. The resealed cases keep at least 41
        // bytes, enough for the 24 that Reseal needs.
        if (c.reseal)
            Reseal(&b);
        ConfigurationBlob out;
        out.batteryProfile = 77;  // the caller's values stay as they were
        EXPECT_EQ(ReadConfigurationBlob(b.data(), b.size(), kLimits, &out), c.expected);
        EXPECT_EQ(out.batteryProfile, 77);
        // With the profile index above, this shows that a refused value leaves nothing half read
        // in the caller's configuration.
        EXPECT_TRUE(out.pStates.empty());
    }

    // Here the value is sound and the limits differ: one more profile is corruption, one more
    // P-state another CPU. No stored value at all, null with size 0, is ignored.
    ConfigurationBlob out;
    EXPECT_EQ(ReadConfigurationBlob(sound.data(), sound.size(), {kK, kJ + 1, kSpeedPolicyCount}, &out),
              BlobStatus::Corrupted);
    EXPECT_EQ(ReadConfigurationBlob(sound.data(), sound.size(), {kK + 1, kJ, kSpeedPolicyCount}, &out),
              BlobStatus::OtherCpu);
    EXPECT_EQ(ReadConfigurationBlob(nullptr, 0, kLimits, &out), BlobStatus::Ignored);
}

// A null message means there is nothing to show, so a caller must test the pointer before using
// it. The refusals each have their own text, and the numbers are text ids that must stay in step
// with the text table.
TEST(ConfigurationBlob, MessagesNameTheTextsOfEachRefusal)
{
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::Ok), nullptr);
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::Ignored), nullptr);
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::OtherVersion)->textId, 185);
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::Corrupted)->textId, 188);
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::OtherCpu)->textId, 187);
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::OtherCpu)->captionId, 186);
    EXPECT_EQ(ConfigurationLoadMessage(BlobStatus::OtherCpu)->icon, MessageIcon::Error);
}

TEST(ConfigurationBlob, WriterRefusesWrongBuffersAndInconsistentConfigurations)
{
    ConfigurationBlob c = KnownConfiguration();
    const size_t length = WriteConfigurationBlob(c, nullptr, 0);
    // One byte larger than needed, so that the call with length + 1 is given a buffer that really
    // has that size. The writer accepts the exact length alone and answers 0 for one byte more or
    // less.
    Bytes b(length + 1);
    EXPECT_EQ(WriteConfigurationBlob(c, b.data(), length + 1), 0u);
    EXPECT_EQ(WriteConfigurationBlob(c, b.data(), length - 1), 0u);

    ConfigurationBlob shortFlags = c;
    // The flag lists must have one entry for each P-state; with one missing, the fields after it
    // would move. The refusal already shows when measuring, with a null buffer.
    shortFlags.profiles[2].acStates.pop_back();
    EXPECT_EQ(WriteConfigurationBlob(shortFlags, nullptr, 0), 0u);

    ConfigurationBlob zeroInPath = c;
    // The explicit length 4 and the appended L'\0' build a six-character path with a zero inside.
    // A plain literal would end at the zero and hide the case.
    zeroInPath.applications[0].path = std::wstring(L"C:\\a", 4) + L'\0' + L"b";
    EXPECT_EQ(WriteConfigurationBlob(zeroInPath, nullptr, 0), 0u);
}

// A stored configuration that reads well must still fit this machine's table: the governor would use a
// row whose FID byte is another ratio's as that ratio, and a stress-test limit above TJmax never stops a test.
TEST(ConfigurationBlob, ConfigurationIsCheckedAgainstThisMachine)
{
    // Row 0 is the Super LFM row, marked by bit 0x80. That row may hold a FID from superLfmFids,
    // while the other rows must match rowFids exactly.
    ConfigMachineFacts facts;
    facts.rowFids = {0x86, 6, 0x46, 7};
    facts.superLfmFids = {0x86, 0xC6, 0x87};
    facts.tjMax = 100;
    struct Case {
        std::vector<int32_t> fids;
        int32_t stressLimit;
        bool fits;
        const char* what;
    };
    // Each case changes one thing against the first. 0x87 in row 0 fits because the list has it,
    // and 0x88 does not. The stress limit is valid from 0 to tjMax with both ends included, so 100
    // fits and 101 does not.
    const Case cases[] = {
        {{0x86, 6, 0x46, 7}, 95, true, "the table as built"},
        {{0x87, 6, 0x46, 7}, 95, true, "the Super LFM row at another ratio of the list"},
        {{0x88, 6, 0x46, 7}, 95, false, "the Super LFM row at a ratio the list lacks"},
        {{0x06, 6, 0x46, 7}, 95, false, "the Super LFM row without its bit"},
        {{0x86, 6, 0x46, 0x1F}, 95, false, "a row with another ratio's FID byte"},
        {{0x86, 0x86, 0x46, 7}, 95, false, "a normal row given the Super LFM bit"},
        {{0x86, 6, 0x46, 7}, 100, true, "the limit at TJmax, as the Settings page allows"},
        {{0x86, 6, 0x46, 7}, 0, true, "the lowest limit"},
        {{0x86, 6, 0x46, 7}, 101, false, "a limit above TJmax"},
        {{0x86, 6, 0x46, 7}, 150, false, "a limit far above TJmax"},
        {{0x86, 6, 0x46, 7}, -1, false, "a negative limit"},
        {{0x86, 6, 0x46}, 95, false, "one row short"},
    };
    for (const Case& c : cases) {
        ConfigurationBlob blob;
        // Just the FIDs vary from case to case; the VID and the available flag are the same in
        // each row.
        for (int32_t fid : c.fids)
            blob.pStates.push_back({fid, 0x20, 1});
        blob.stressTempLimit = c.stressLimit;
        EXPECT_EQ(ConfigurationFitsMachine(blob, facts), c.fits) << c.what;
    }
}

TEST(ConfigurationBlob, StoredPStatesGiveMultiplierFrequencyAndSuperLfm)
{
    struct Case {
        int fid;
        float multiplier;
        uint8_t superLfm;
        uint32_t khz;
    };
    // The low bits of the FID are the ratio, 0x40 adds a half and 0x80 marks Super LFM. 0xC6 is
    // therefore 6.5 with Super LFM and uses the second clock passed below: 6.5 x 100,000 =
    // 650,000. 0x0C uses the first: 12 x 166,667 = 2,000,004.
    const Case cases[] = {
        {0x86, 6.0f, 1, 600000},      // Super LFM: half the bus clock
        {0x49, 9.5f, 0, 1583336},     // 166,667 x 9.5 = 1,583,336.5, truncated
        {0x0C, 12.0f, 0, 2000004},
        {0xC6, 6.5f, 1, 650000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fid);
        const StoredPStateValues v = DeriveStoredPState({c.fid, 0x20, 1}, 166667, 100000);
        EXPECT_EQ(v.multiplier, c.multiplier);
        EXPECT_EQ(v.superLfm, c.superLfm);
        EXPECT_EQ(v.frequencyKhz, c.khz);
    }
}

namespace {

// A repeatable token: seed 3 gives 3, 10, 17 and so on, wrapping at 256. Another seed changes each
// byte.
SessionToken Token(uint8_t seed)
{
    SessionToken t;
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<uint8_t>(seed + i * 7);
    return t;
}

// Carries the same token prefix as ResumeLimits, without which the reader would refuse it. Entry 0
// is done; entry 1 is the one under test and has no stable VID yet, stored as -1.
VoltageTestBlob KnownResume()
{
    VoltageTestBlob v;
    v.tokenPrefix = TokenPrefix(Token(3));
    v.entryUnderTest = 1;
    v.vidIndexUnderTest = 9;
    v.testNumber = 14;
    v.minutesPerVoltage = 10;
    v.entries = {{0, 0, 12, 10, TemperatureToStored(71.5f), 69000, 1},
                 {2, 0, 15, -1, 0, 0, 0}};
    return v;
}

// The buffer is measured first, so the second call must report exactly its size.
Bytes WriteResume(const VoltageTestBlob& v)
{
    Bytes b(WriteVoltageTestBlob(v, nullptr, 0));
    EXPECT_EQ(WriteVoltageTestBlob(v, b.data(), b.size()), b.size());
    return b;
}

// Valid indices run below these sizes: P-states 0 to 2, VIDs 0 to 19 on the normal table and 0 to
// 63 on the unlocked one. The entry count must match exactly.
VoltageTestLimits ResumeLimits()
{
    VoltageTestLimits l;
    l.openTokenPrefix = TokenPrefix(Token(3));
    l.entryCount = 2;
    l.pStateCount = 3;
    l.vidTableSize = 20;
    l.unlockedVidTableSize = 64;
    return l;
}

}  // namespace

TEST(VoltageTestBlob, KnownRecordLandsAtItsExactOffsetsAndRoundTrips)
{
    const Bytes b = WriteResume(KnownResume());
    // 24 header bytes, 16 of token prefix and five 32-bit fields make 60; each entry adds seven
    // fields, 28 bytes, for 116 in all.
    ASSERT_EQ(b.size(), 60u + 28u * 2u);
    EXPECT_EQ(Le32(b, 0), 1u);
    EXPECT_EQ(Le32(b, 4), 116u);
    const SessionToken token = Token(3);
    EXPECT_EQ(0, std::memcmp(b.data() + 24, token.data(), 16));
    // The entry count, the entry and VID index under test, the test number and the minutes, from
    // offset 40, right behind the token prefix.
    const uint32_t fixed[] = {2, 1, 9, 14, 10};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Le32(b, 40 + 4 * i), fixed[i]);
    const uint32_t first[] = {0, 0, 12, 10, 71500, 69000, 1};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Le32(b, 60 + 4 * i), first[i]);
    // The second entry starts at 60 + 28 = 88, and its stable VID index is the fourth field. The
    // -1 is stored as all bits set.
    EXPECT_EQ(Le32(b, 88 + 12), 0xFFFFFFFFu);  // second entry: no stable VID

    VoltageTestBlob read;
    ASSERT_EQ(ReadVoltageTestBlob(b.data(), b.size(), ResumeLimits(), &read), BlobStatus::Ok);
    EXPECT_EQ(read.entryUnderTest, 1);
    EXPECT_EQ(read.vidIndexUnderTest, 9);
    EXPECT_EQ(read.testNumber, 14);
    EXPECT_EQ(read.minutesPerVoltage, 10);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(StoredToTemperature(read.entries[0].firstMaxTemperatureMilli), 71.5f);
    EXPECT_EQ(read.entries[1].stableVidIndex, -1);
    // Writing what was read must give the same bytes, which also covers the fields not compared
    // one by one above.
    EXPECT_EQ(WriteResume(read), b);
}

TEST(VoltageTestBlob, DamagedOrForeignRecordsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(Bytes*)> damage;
        bool reseal;
        BlobStatus expected;
    };
    // Another version is plain corruption here, unlike in the configuration. The token case flips
    // a bit inside bytes 24 to 39 and seals the value again, so the token comparison alone can
    // refuse it. A third entry is refused even when its 28 bytes are present, because the limits
    // allow exactly two.
    const Case cases[] = {
        {"40 bytes", [](Bytes* b) { b->resize(40); }, false, BlobStatus::Ignored},
        {"41 bytes with a sound header", [](Bytes* b) { b->resize(41); }, true, BlobStatus::Corrupted},
        {"version 2", [](Bytes* b) { Put32(b, 0, 2); }, true, BlobStatus::Corrupted},
        {"length + 1", [](Bytes* b) { Put32(b, 4, 117); }, false, BlobStatus::Corrupted},
        {"flipped body byte", [](Bytes* b) { (*b)[70] ^= 4; }, false, BlobStatus::Corrupted},
        {"token of an earlier run", [](Bytes* b) { (*b)[30] ^= 1; }, true, BlobStatus::Corrupted},
        {"n one more", [](Bytes* b) { Put32(b, 40, 3); }, true, BlobStatus::Corrupted},
        {"n one more with its entry", [](Bytes* b) { Put32(b, 40, 3); b->resize(b->size() + 28); }, true,
         BlobStatus::Corrupted},
        {"n huge", [](Bytes* b) { Put32(b, 40, 0x10000000); }, true, BlobStatus::Corrupted},
        {"an entry cut off", [](Bytes* b) { b->resize(b->size() - 4); }, true, BlobStatus::Corrupted},
        {"entry under test 2", [](Bytes* b) { Put32(b, 44, 2); }, true, BlobStatus::Corrupted},
        {"entry under test -1", [](Bytes* b) { Put32(b, 44, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"VID index under test 20", [](Bytes* b) { Put32(b, 48, 20); }, true, BlobStatus::Corrupted},
        {"VID index under test -1", [](Bytes* b) { Put32(b, 48, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"test number -1", [](Bytes* b) { Put32(b, 52, 0xFFFFFFFF); }, true, BlobStatus::Corrupted},
        {"minutes 0", [](Bytes* b) { Put32(b, 56, 0); }, true, BlobStatus::Corrupted},
        {"P-state index 3", [](Bytes* b) { Put32(b, 60, 3); }, true, BlobStatus::Corrupted},
        {"start VID index 20", [](Bytes* b) { Put32(b, 60 + 8, 20); }, true, BlobStatus::Corrupted},
        {"start VID index -2", [](Bytes* b) { Put32(b, 60 + 8, 0xFFFFFFFE); }, true, BlobStatus::Corrupted},
        {"stable VID index 20", [](Bytes* b) { Put32(b, 60 + 12, 20); }, true, BlobStatus::Corrupted},
    };
    const Bytes sound = WriteResume(KnownResume());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = sound;
        c.damage(&b);
        if (c.reseal)
            Reseal(&b);
        VoltageTestBlob out;
        // A marker value: a refused record must leave the caller's test number at 77.
        out.testNumber = 77;
        const BlobStatus status = ReadVoltageTestBlob(b.data(), b.size(), ResumeLimits(), &out);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(out.testNumber, 77);
        if (c.expected == BlobStatus::Corrupted)
            EXPECT_EQ(VoltageTestLoadMessage(status)->textId, 203);
    }

    // An entry on the unlocked table may use VID indices up to 63, and so may the index under test.
    VoltageTestBlob unlocked = KnownResume();
    // Entry 1 is also the entry under test, so the index 63 set below belongs to an entry on the
    // unlocked table. With that flag off, an index of 20 is already refused.
    unlocked.entries[1].unlockedVids = 1;
    unlocked.entries[1].startVidIndex = 40;
    unlocked.vidIndexUnderTest = 63;
    const Bytes u = WriteResume(unlocked);
    VoltageTestBlob out;
    EXPECT_EQ(ReadVoltageTestBlob(u.data(), u.size(), ResumeLimits(), &out), BlobStatus::Ok);
    EXPECT_EQ(out.entries[1].unlockedVids, 1);
    EXPECT_EQ(VoltageTestLoadMessage(BlobStatus::Ok), nullptr);
    EXPECT_EQ(VoltageTestLoadMessage(BlobStatus::Ignored), nullptr);
}

TEST(VoltageTestBlob, TemperaturesAreThousandthsTruncatedTowardZero)
{
    // Thousandths of a degree as an integer: 71.5 becomes 71500.
    EXPECT_EQ(TemperatureToStored(71.5f), 71500);
    // 1.9 thousandths become 1, where rounding would give 2. The negative case gives -1, where
    // rounding down would give -2.
    EXPECT_EQ(TemperatureToStored(0.0019f), 1);
    EXPECT_EQ(TemperatureToStored(-0.0019f), -1);
    EXPECT_EQ(TemperatureToStored(-100000.0f), -100000000);
    // Converting NaN or a value outside the range of int32_t is undefined in C++, so these need
    // their own results: 0 for NaN, and the nearest limit for values too large or too small.
    EXPECT_EQ(TemperatureToStored(std::nanf("")), 0);
    EXPECT_EQ(TemperatureToStored(1e12f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TemperatureToStored(-1e12f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(StoredToTemperature(71500), 71.5f);
    EXPECT_EQ(StoredToTemperature(-100000000), -100000.0f);
}
