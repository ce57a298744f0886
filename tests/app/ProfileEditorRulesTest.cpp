/*
 * Checks the profile editor's rules as plain functions, without a window or an engine. They decide
 * whether an edit concerns the power source in force, translate between policies and radio buttons
 * in both directions, format the list texts, and tell a user's tick from a change made while a
 * list is being filled. Each test feeds fixed values in and compares the answers.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/profiles/ProfileEditorRules.h"

namespace {

constexpr int kBattery = 1;
constexpr int kAc = 0;

}  // namespace

TEST(ProfileEditorRules, AnEditTakesEffectAtOnceOnlyOnTheSourceInForceForTheChosenProfile)
{
    struct Case {
        PowerSide side;
        int onBattery, batteryProfile, acProfile, page;
        bool active;
    };
    // A side is active when it matches the current power source and its own chosen profile is the
    // page's. The other side's choice must not count, which is why most rows give the two sides
    // different profiles.
    const Case cases[] = {
        {PowerSide::Battery, kBattery, 2, 3, 2, true},
        {PowerSide::Battery, kBattery, 3, 2, 2, false},  // the page's profile is the AC choice only
        {PowerSide::Battery, kAc, 2, 2, 2, false},       // chosen for battery, but on AC
        {PowerSide::Ac, kAc, 1, 4, 4, true},
        {PowerSide::Ac, kAc, 4, 1, 4, false},
        {PowerSide::Ac, kBattery, 4, 4, 4, false},
        {PowerSide::Ac, 255, 0, 0, 0, true},  // anything but 1 is AC
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSideActive(c.side, c.onBattery, c.batteryProfile, c.acProfile, c.page), c.active)
            << static_cast<int>(c.side) << " on battery " << c.onBattery << " choices " << c.batteryProfile << "/"
            << c.acProfile << " page " << c.page;
}

TEST(ProfileEditorRules, EveryPolicyIndexShowsOneRadioAndAnyOtherShowsCustom)
{
    struct Case {
        int policy, slot;
    };
    // Slot 3 is Custom and takes whatever lies outside 0 to 2, negative values included. The
    // battery radios start at 7000 and the AC ones at 7010, so policy 99 gives 7003 and 7013.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {99, 3}, {-1, 3}, {INT_MIN, 3}, {INT_MAX, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedPolicyRadioSlot(c.policy), c.slot) << c.policy;
        EXPECT_EQ(SpeedPolicyRadioId(PowerSide::Battery, c.policy), 7000 + c.slot) << c.policy;
        EXPECT_EQ(SpeedPolicyRadioId(PowerSide::Ac, c.policy), 7010 + c.slot) << c.policy;
    }
}

TEST(ProfileEditorRules, EachRadioChoosesItsPolicyForItsSideAndOtherIdsChooseNothing)
{
    // Goes from policy to id and back, so the two functions have to agree on the numbering.
    for (int policy = 0; policy < kSpeedPolicyRadioCount; ++policy) {
        for (PowerSide side : {PowerSide::Battery, PowerSide::Ac}) {
            const SpeedPolicyChoice choice = SpeedPolicyChoiceOfRadio(SpeedPolicyRadioId(side, policy));
            EXPECT_TRUE(choice.isRadio);
            EXPECT_EQ(choice.side, side);
            EXPECT_EQ(choice.policyIndex, policy);
        }
    }
    // These ids lie just outside the two runs 7000 to 7003 and 7010 to 7013, so an off-by-one at
    // either end shows.
    for (int id : {6999, 7004, 7009, 7014, 1058, 0})
        EXPECT_FALSE(SpeedPolicyChoiceOfRadio(id).isRadio) << id;
}

TEST(ProfileEditorRules, ListTexts)
{
    // The frequency is given in kHz: 1199999 would be cut to 1199 MHz without the snapping.
    const PStateRowTexts low = PStateRowTextsOf(0, 6.0f, 1199999, 0.95f);
    EXPECT_EQ(low.index, L"0");
    EXPECT_EQ(low.multiplier, L"6.0x");
    EXPECT_EQ(low.frequency, L"1200 MHz") << "snapped as everywhere in the program";
    EXPECT_EQ(low.voltage, L"0.950V");
    // As a float 1.2125 is stored slightly below that value, so three decimals give 1.212 and not
    // 1.213.
    const PStateRowTexts half = PStateRowTextsOf(12, 11.5f, 2300000, 1.2125f);
    EXPECT_EQ(half.index, L"12");
    EXPECT_EQ(half.multiplier, L"11.5x");
    EXPECT_EQ(half.voltage, L"1.212V");

    const wchar_t* const levels[kThrottleListLevels] = {L"0.0%",  L"12.5%", L"25.0%", L"37.5%", L"50.0%",
                                                        L"62.5%", L"75.0%", L"87.5%", L"100.0%"};
    for (int level = 0; level < kThrottleListLevels; ++level)
        EXPECT_EQ(ThrottleLevelText(level), levels[level]) << level;
}

TEST(ProfileEditorRules, OnlyTheUsersChangesOfAStateImageEditTheProfile)
{
    // A list view keeps the state image's number in bits 12 to 15 of the item state, so 0x2000 is
    // image 2 and 0x1000 is image 1. The low bits hold focus and selection and must not disturb
    // the result.
    constexpr uint32_t ticked = 0x2000, unticked = 0x1000;
    EXPECT_EQ(StateImageOf(ticked | 0x0003), kTickedImage);
    EXPECT_EQ(StateImageOf(unticked), kUntickedImage);

    constexpr uint32_t kSelected = 0x0002, kFocused = 0x0001;
    struct Case {
        bool filling;
        uint32_t oldState, newState;
        bool users;
        StateBitEdit edit;
    };
    // The two answers are independent. The edit is read from the new state alone, so filling still
    // yields Set or Clear, and a caller has to ask first whether the change is the user's. Without
    // a state image the profile's bit is kept.
    const Case cases[] = {
        {false, unticked, ticked, true, StateBitEdit::Set},
        {false, ticked, unticked, true, StateBitEdit::Clear},
        {false, ticked | kFocused, ticked | kFocused | kSelected, true, StateBitEdit::Set},  // selection only
        {false, kFocused, kFocused | kSelected, true, StateBitEdit::Keep},  // a row without a state image
        {false, 0, 0, false, StateBitEdit::Keep},
        {true, unticked, ticked, false, StateBitEdit::Set},  // filling: never the user's
        {true, ticked, unticked, false, StateBitEdit::Clear},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUserItemChange(c.filling, c.oldState, c.newState), c.users)
            << c.filling << " " << c.oldState << " -> " << c.newState;
        EXPECT_EQ(PStateBitEdit(c.newState), c.edit) << c.newState;
    }
}
