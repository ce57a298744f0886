// The built-in speed policies and profiles: their numbers, their bit vectors and the names they take.
#include <gtest/gtest.h>

#include "engine/policy/SpeedPolicies.h"

TEST(SpeedPolicies, BuiltInPoliciesInIndexOrderWithTheSameNumbersOnBothSources)
{
    SpeedPolicyList policies;
    BuildSpeedPolicies(&policies);
    // Asserted before the loop, which uses each policy's position as the index into the expected
    // rows.
    ASSERT_EQ(policies.size(), static_cast<size_t>(kSpeedPolicyCount));

    struct Expected {
        const wchar_t* name;
        int up, down, upThreshold, downThreshold;
    };
    // The rows stand in policy index order. In each the increase threshold lies above the decrease
    // threshold, as 60 over 40 in the first.
    const Expected expected[] = {
        {L"Cool & Green", 300, 200, 60, 40},
        {L"Balanced", 200, 200, 50, 40},
        {L"High Performance", 200, 300, 40, 20},
        {L"Custom", 300, 200, 60, 40},
    };
    for (size_t i = 0; i < policies.size(); ++i) {
        SCOPED_TRACE(i);
        const SpeedPolicy& p = *policies[i];
        EXPECT_EQ(p.valid, 1);
        EXPECT_EQ(p.name, expected[i].name);
        // One row serves both sources, so a number that differs between battery and AC fails here.
        for (const SpeedPolicyParams* s : {&p.battery, &p.ac}) {
            EXPECT_EQ(s->reserved, 50);
            EXPECT_EQ(s->increaseTimeMs, expected[i].up);
            EXPECT_EQ(s->decreaseTimeMs, expected[i].down);
            EXPECT_EQ(s->increaseThreshold, expected[i].upThreshold);
            EXPECT_EQ(s->decreaseThreshold, expected[i].downThreshold);
            EXPECT_EQ(s->scaleBySpeed, 0);
            EXPECT_EQ(s->upDownPolicy, UpDownPolicy_Ideal);
        }
    }
}

TEST(SpeedPolicies, ProfilesGetOneBitPerPStateAndTheirBuiltInSwitches)
{
    PowerProfileList profiles;
    BuildProfiles(&profiles, 8);
    ASSERT_EQ(profiles.size(), static_cast<size_t>(kProfileCount));

    const wchar_t* names[] = {L"No Management", L"Extreme Power Saver", L"Balanced", L"High Performance",
                              L"Custom"};
    // These are indexes into the speed policies: 0 is "Cool & Green", 1 "Balanced" and 2 "High
    // Performance".
    const int speedPolicy[] = {1, 0, 1, 2, 1};  // "Custom" starts with "Balanced", not the "Custom" policy
    for (size_t i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE(i);
        const PowerProfile& p = *profiles[i];
        // The profile without management has its transitions, state bits and throttle levels all
        // off; the others have them on. Throttling itself is off in every profile, even where its
        // levels are set.
        const bool managed = i != kNoManagementProfile;
        EXPECT_EQ(p.name, names[i]);
        EXPECT_EQ(p.batteryTransitions, managed ? 1 : 0);
        EXPECT_EQ(p.acTransitions, managed ? 1 : 0);
        EXPECT_EQ(p.batteryThrottling, 0);
        EXPECT_EQ(p.acThrottling, 0);
        EXPECT_EQ(p.batterySpeedPolicy, speedPolicy[i]);
        EXPECT_EQ(p.acSpeedPolicy, speedPolicy[i]);
        // Compares the length too: eight P-states must give exactly eight bits.
        EXPECT_EQ(p.batteryStates, std::vector<bool>(8, managed));
        EXPECT_EQ(p.acStates, std::vector<bool>(8, managed));
        for (int level = 0; level < kThrottleLevelCount; ++level) {
            EXPECT_EQ(p.batteryThrottleLevels[level], managed ? 1 : 0);
            EXPECT_EQ(p.acThrottleLevels[level], managed ? 1 : 0);
        }
    }
}

TEST(SpeedPolicies, ProfileNamesComeFromTheGivenStringLookup)
{
    PowerProfileList profiles;
    // The lookup returns the id it was asked for as text, so the names reveal which string ids the
    // profiles use. With zero P-states the state vectors are empty.
    BuildProfiles(&profiles, 0, [](int id) { return L"#" + std::to_wstring(id); });
    ASSERT_EQ(profiles.size(), static_cast<size_t>(kProfileCount));
    EXPECT_EQ(profiles[0]->name, L"#132");
    EXPECT_EQ(profiles[4]->name, L"#136");
    EXPECT_TRUE(profiles[1]->batteryStates.empty());
    EXPECT_EQ(BuiltInPolicyText(130), L"Single P-State");
    // An id without a built-in text gives an empty string.
    EXPECT_EQ(BuiltInPolicyText(999), L"");
}

TEST(SpeedPolicies, IndexChecksAdmitOnlyTheTables)
{
    // The values lie around the three upper limits: 2 passes every check, 3 is no up-down policy,
    // 4 is a profile index only, and -1, 5 and 255 pass none.
    for (int v : {-1, 0, 2, 3, 4, 5, 255}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(IsProfileIndex(v), v >= 0 && v <= 4);
        EXPECT_EQ(IsSpeedPolicyIndex(v), v >= 0 && v <= 3);
        EXPECT_EQ(IsUpDownPolicy(v), v >= 0 && v <= 2);
    }
}
