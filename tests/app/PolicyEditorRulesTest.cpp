// The performance scaling policy editor's rules: typed and stepped times and thresholds, the up/downgrade
// list, which side is editable, which side is in force and when a stored change reaches the engine.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>

#include "app/TypedNumber.h"
#include "app/profiles/PolicyEditorRules.h"
#include "engine/policy/SpeedPolicies.h"

TEST(PolicyEditorRules, TypedTextIsANumberOnlyWhenItHoldsDigitsAlone)
{
    struct Case {
        std::wstring text;
        bool number;
        int value;
    } cases[] = {
        {L"75", true, 75},          {L"  3125 ", true, 3125}, {L"0", true, 0},
        {L"99999999999999", true, INT_MAX},                   {L"", false, -7},
        {L"   ", false, -7},        {L"-5", false, -7},       {L"1e3", false, -7},
        {L"12 34", false, -7},
    };
    for (const Case& c : cases) {
        int value = -7;
        EXPECT_EQ(ReadTypedNumber(c.text, &value), c.number) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(PolicyEditorRules, TimesAreWholeFiftiesBetweenFiftyAndThreeThousand)
{
    struct Case {
        long long typed;
        int stored;
    } typed[] = {{75, 50}, {3125, 3000}, {10, 50}, {0, 50}, {149, 100}, {150, 150}, {2999, 2950},
                 {3000, 3000}, {INT_MAX, 3000}, {-20, 50}};
    for (const Case& c : typed)
        EXPECT_EQ(PolicyTimeOf(c.typed), c.stored) << c.typed;

    struct Step {
        int shown, delta, stored;
    } steps[] = {{100, 1, 150}, {100, -1, 50}, {50, -1, 50}, {3000, 1, 3000}, {75, 1, 100},
                 {120, 0, 100}, {100, 5, 150}, {100, -3, 50}, {2990, 1, 3000}};
    for (const Step& s : steps)
        EXPECT_EQ(PolicyTimeAfterStep(s.shown, s.delta), s.stored) << s.shown << " " << s.delta;
}

TEST(PolicyEditorRules, ThresholdsKeepDecreaseAtOrBelowIncreaseWithinOneToNinetyNine)
{
    struct Case {
        long long typed;
        int other, stored;
    };
    // Increase threshold typed, with the side's decrease threshold.
    const Case increase[] = {{30, 40, 40}, {150, 40, 99}, {150, 99, 99}, {0, 1, 1}, {55, 40, 55}, {99, 20, 99}};
    for (const Case& c : increase)
        EXPECT_EQ(IncreaseThresholdOf(c.typed, c.other), c.stored) << c.typed << " over " << c.other;
    // Decrease threshold typed, with the side's increase threshold.
    const Case decrease[] = {{70, 60, 60}, {0, 60, 1}, {0, 0, 1}, {39, 60, 39}, {INT_MAX, 99, 99}};
    for (const Case& c : decrease)
        EXPECT_EQ(DecreaseThresholdOf(c.typed, c.other), c.stored) << c.typed << " under " << c.other;

    struct Step {
        int shown, delta, other, stored;
    };
    const Step increaseSteps[] = {{60, 1, 40, 61}, {60, -1, 40, 59}, {40, -1, 40, 40}, {99, 1, 40, 99}, {60, 0, 40, 60}};
    for (const Step& s : increaseSteps)
        EXPECT_EQ(IncreaseThresholdAfterStep(s.shown, s.delta, s.other), s.stored) << s.shown << " " << s.delta;
    const Step decreaseSteps[] = {{40, 1, 60, 41}, {40, -1, 60, 39}, {60, 1, 60, 60}, {1, -1, 60, 1}, {40, -4, 60, 39}};
    for (const Step& s : decreaseSteps)
        EXPECT_EQ(DecreaseThresholdAfterStep(s.shown, s.delta, s.other), s.stored) << s.shown << " " << s.delta;
}

TEST(PolicyEditorRules, UpDownPolicyListStoresOnlyKnownEntries)
{
    const int stored[][3] = {{0, 2, 0}, {1, 0, 1}, {2, 0, 2}, {-1, 2, 2}, {3, 1, 1}};
    for (const auto& c : stored)
        EXPECT_EQ(UpDownPolicyOfEntry(c[0], c[1]), c[2]) << c[0];
}

TEST(PolicyEditorRules, OnlyCustomIsEditableAndAnIndexOutsideTheListShowsWhatIsApplied)
{
    struct Case {
        int index, shown;
        bool editable;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {kCustomSpeedPolicy, kCustomSpeedPolicy, true},
                 // Never read or written out of range: the policy manager applies "Balanced" in its place.
                 {4, kFallbackSpeedPolicy, false}, {12, kFallbackSpeedPolicy, false}, {-1, kFallbackSpeedPolicy, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShownSpeedPolicy(c.index), c.shown) << c.index;
        EXPECT_EQ(IsSideEditable(c.index), c.editable) << c.index;
    }
}

TEST(PolicyEditorRules, AStoredChangeReachesTheEngineOnlyOnTheSideItRunsUnderAProfileThatUsesCustom)
{
    constexpr int kPage = kCustomProfile;
    constexpr int kOther = 3;
    struct Case {
        PowerSide side;
        PolicyEditorSituation situation;
        int chosenPolicy;  // the speed policy of the profile chosen for that side
        bool inForce, reapplies;
    } cases[] = {
        // The page's profile chosen for AC, on AC: the AC side is in force; the battery side is not.
        {PowerSide::Ac, {false, 2, kPage, kPage}, kCustomSpeedPolicy, true, true},
        {PowerSide::Battery, {false, kPage, kPage, kPage}, kCustomSpeedPolicy, false, false},
        // On battery: the battery side of the chosen page's profile, never the AC side.
        {PowerSide::Battery, {true, kPage, 2, kPage}, kCustomSpeedPolicy, true, true},
        {PowerSide::Ac, {true, kPage, kPage, kPage}, kCustomSpeedPolicy, false, false},
        // Another profile chosen that runs a built-in policy: nothing to apply.
        {PowerSide::Ac, {false, 2, kOther, kPage}, 2, false, false},
        // Another profile chosen that shares the Custom policy: the change is in force through it.
        {PowerSide::Ac, {false, 2, kOther, kPage}, kCustomSpeedPolicy, false, true},
        {PowerSide::Battery, {true, kOther, 2, kPage}, kCustomSpeedPolicy, false, true},
        // An index that names no policy applies "Balanced", which no edit changes.
        {PowerSide::Ac, {false, 2, kOther, kPage}, 9, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(IsSideInForce(c.side, c.situation), c.inForce) << "case " << i;
        EXPECT_EQ(ReappliesAfterStore(c.side, c.situation, c.chosenPolicy), c.reapplies) << "case " << i;
    }
}
