// The policy state the configuration carries: profiles, the "Custom" speed policy and the application list
// go into a stored configuration and come back unchanged.
#include <gtest/gtest.h>

#include "engine/config/PolicySettings.h"
#include "tests/common/StoredBlob.h"

namespace {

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
    s.profiles[4]->batteryStates = {true, false, true};
    s.profiles[4]->acSpeedPolicy = 3;
    s.profiles[4]->acThrottling = 1;
    s.profiles[2]->batteryThrottleLevels[4] = 0;
    s.speedPolicies[3]->battery = {50, 1000, 2000, 90, 10, 1, UpDownPolicy_MinMaxOnly};
    s.applications = {{L"C:\\a.exe", 1, 2}, {L"C:\\b.exe", 3, 4}};
    const std::vector<uint8_t> bytes = Stored(s, 3);

    ConfigurationBlob blob;
    ASSERT_EQ(ReadConfigurationBlob(bytes.data(), bytes.size(), {3, 5, 4}, &blob), BlobStatus::Ok);
    PolicySettings loaded(3);
    loaded.LoadFrom(blob);
    EXPECT_EQ(loaded.batteryProfile, 4);
    EXPECT_EQ(loaded.profiles[4]->batteryStates, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(loaded.speedPolicies[3]->battery.decreaseTimeMs, 2000);
    EXPECT_EQ(loaded.speedPolicies[3]->battery.reserved, 50);
    EXPECT_EQ(loaded.speedPolicies[3]->name, L"Custom");  // names are not stored
    EXPECT_EQ(loaded.profiles[4]->name, L"Custom");
    EXPECT_EQ(loaded.applications.size(), 2u);
    EXPECT_EQ(Stored(loaded, 3), bytes);

    // Only the fourth speed policy is stored; the built-in three keep their numbers.
    EXPECT_EQ(loaded.speedPolicies[0]->battery.increaseTimeMs, 300);
}
