// The policy state the configuration carries: profiles, the "Custom" speed policy and the application list
// go into a stored configuration and come back unchanged.
#include <gtest/gtest.h>

#include <string>

#include "engine/config/PolicySettings.h"
#include "tests/common/StoredBlob.h"

namespace {

// A configuration as the program stored it before the tunables became one record: two P-states, profile
// choices "Custom" / "High Performance", per-application policies on, the "Custom" profile on the "Custom"
// speed policy, whose battery side is 450 ms / 1250 ms / 85 % / 15 %, scaled, "Single P-State" and whose AC
// side is 100 ms / 3000 ms / 99 % / 1 %, not scaled, "Min/Max Only".
const char kStoredBeforeOneRecord[] =
    "01000000C0020000D0E7C5FB5853330B2034AD244C69FA3E0200000005000000"
    "0400000003000000010000000000000000000000010000005A00000000000000"
    "010000000600000012000000010000000C000000240000000100000001000000"
    "0100000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000010000000100000000000000"
    "0000000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000000000000000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000200000002000000010000000100000000000000"
    "0000000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000003000000"
    "0300000001000000010000000000000000000000010000000000000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "0100000001000000010000000100000001000000010000000100000001000000"
    "010000000100000001000000C2010000E2040000550000000F00000001000000"
    "0100000064000000B80B00006300000001000000000000000200000000000000";

// Two characters make one byte, high digit first, so "C0" gives 192. The bound i + 1 < size
// ignores a lone last digit and makes an empty string give no bytes; std::stoi throws on a pair
// that does not start with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Fills every P-state entry with the same constants, so two results for the same count can differ
// only through the settings. Callers pass the count their settings were constructed with.
std::vector<uint8_t> Stored(const PolicySettings& settings, size_t pStates)
{
    ConfigurationBlob blob;
    blob.pStates.assign(pStates, ConfigPStateEntry{6, 20, 1});
    settings.StoreInto(&blob);
    return StoredBlobBytes(blob);
}

}  // namespace

TEST(PolicySettings, StartsWithTheBuiltInsAndBalancedOnBothSources)
{
    // The argument is the number of P-states; the acStates check below shows that it sizes a
    // profile's list, with six flags here.
    PolicySettings s(6);
    EXPECT_EQ(s.ProfileCount(), 5u);
    EXPECT_EQ(s.SpeedPolicyCount(), 4u);
    EXPECT_EQ(s.batteryProfile, 2);
    EXPECT_EQ(s.acProfile, 2);
    EXPECT_EQ(s.perAppEnabled, 0);
    EXPECT_EQ(s.profiles[3]->acStates.size(), 6u);
    EXPECT_TRUE(s.applications.empty());
}

TEST(PolicySettings, EveryStoredFieldComesBackThroughAConfiguration)
{
    PolicySettings s(3);
    s.batteryProfile = 4;
    s.acProfile = 0;
    s.perAppEnabled = 1;
    s.voltagesUnlocked = 1;
    // One flag for each of the three P-states given to the constructor.
    s.profiles[4]->batteryStates = {true, false, true};
    s.profiles[4]->acSpeedPolicy = 3;
    s.profiles[4]->acThrottling = 1;
    s.profiles[2]->batteryThrottleLevels[4] = 0;
    // The inner braces hold the six tunables: increase and decrease time in milliseconds, increase
    // and decrease threshold in percent, the scaling flag and the up/down policy. The reserved
    // field is not set here, yet it must read 50 after the load.
    s.speedPolicies[3]->battery = {{1000, 2000, 90, 10, 1, UpDownPolicy_MinMaxOnly}};
    s.applications = {{L"C:\\a.exe", 1, 2}, {L"C:\\b.exe", 3, 4}};
    const std::vector<uint8_t> bytes = Stored(s, 3);

    ConfigurationBlob blob;
    // The braces give the expected counts of P-states, profiles and speed policies, matching s(3)
    // with its five profiles and four speed policies. The test stops on any other status, because
    // the rest of it depends on the blob.
    ASSERT_EQ(ReadConfigurationBlob(bytes.data(), bytes.size(), {3, 5, 4}, &blob), BlobStatus::Ok);
    // A fresh object is used, so an edited value that differs from the built-in one can only have
    // come from the blob.
    PolicySettings loaded(3);
    loaded.LoadFrom(blob);
    EXPECT_EQ(loaded.batteryProfile, 4);
    EXPECT_EQ(loaded.profiles[4]->batteryStates, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(loaded.speedPolicies[3]->battery.decreaseTimeMs, 2000);
    EXPECT_EQ(loaded.speedPolicies[3]->battery.reserved, 50);
    EXPECT_EQ(loaded.speedPolicies[3]->name, L"Custom");  // names are not stored
    EXPECT_EQ(loaded.profiles[4]->name, L"Custom");
    EXPECT_EQ(loaded.applications.size(), 2u);
    // Storing the loaded settings again must give the same bytes, which also covers stored fields
    // that are not checked one by one above.
    EXPECT_EQ(Stored(loaded, 3), bytes);

    // Only the fourth speed policy is stored; the built-in three keep their numbers.
    EXPECT_EQ(loaded.speedPolicies[0]->battery.increaseTimeMs, 300);
}

TEST(PolicySettings, AConfigurationStoredBeforeTheTunablesBecameOneRecordLoadsAndIsStoredByteForByte)
{
    const std::vector<uint8_t> stored = FromHex(kStoredBeforeOneRecord);
    ConfigurationBlob blob;
    ASSERT_EQ(ReadConfigurationBlob(stored.data(), stored.size(), {2, 5, 4}, &blob), BlobStatus::Ok);
    PolicySettings loaded(2);
    loaded.LoadFrom(blob);

    const SpeedPolicy& custom = *loaded.speedPolicies[kCustomSpeedPolicy];
    struct Case {
        const char* side;
        // A reference into loaded, not a copy, so loaded must outlive the cases. The expected side
        // is a plain GovernorTunables, which has no reserved value to compare; that is why the
        // loop checks it against a constant.
        const SpeedPolicyParams& params;
        GovernorTunables expected;
    };
    const Case cases[] = {
        {"battery", custom.battery, {450, 1250, 85, 15, 1, UpDownPolicy_SinglePState}},
        {"AC", custom.ac, {100, 3000, 99, 1, 0, UpDownPolicy_MinMaxOnly}},
    };
    for (const Case& c : cases) {
        // Both sides run through the same checks, so the trace names the one that failed.
        SCOPED_TRACE(c.side);
        EXPECT_EQ(c.params.increaseTimeMs, c.expected.increaseTimeMs);
        EXPECT_EQ(c.params.decreaseTimeMs, c.expected.decreaseTimeMs);
        EXPECT_EQ(c.params.increaseThreshold, c.expected.increaseThreshold);
        EXPECT_EQ(c.params.decreaseThreshold, c.expected.decreaseThreshold);
        EXPECT_EQ(c.params.scaleBySpeed, c.expected.scaleBySpeed);
        EXPECT_EQ(c.params.upDownPolicy, c.expected.upDownPolicy);
        EXPECT_EQ(c.params.reserved, 50);
    }
    EXPECT_EQ(loaded.batteryProfile, kCustomProfile);
    EXPECT_EQ(loaded.profiles[kCustomProfile]->acSpeedPolicy, kCustomSpeedPolicy);

    // Stored again from the loaded policies alone, the configuration is the same value.
    ConfigurationBlob again = blob;
    // The copy keeps what the policies do not carry, such as the P-states. The custom policy and
    // the profiles are emptied first, so StoreInto has to supply them; otherwise values left over
    // from the first read could make the comparison pass.
    again.customPolicy = {};
    again.profiles.clear();
    loaded.StoreInto(&again);
    // The call with a null buffer and size 0 only asks for the length, which sizes the vector for
    // the second call that writes. The parentheses matter: with braces the length would become the
    // single element of a one-byte vector.
    std::vector<uint8_t> bytes(WriteConfigurationBlob(again, nullptr, 0));
    // The size is asserted first, so a configuration of another length stops the test before the
    // bytes are compared.
    ASSERT_EQ(WriteConfigurationBlob(again, bytes.data(), bytes.size()), stored.size());
    EXPECT_EQ(bytes, stored);
}
