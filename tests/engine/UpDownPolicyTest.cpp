// The up/down policy table: the policy, the name and the governor's way of stepping that a stored or chosen
// value stands for. The governor's decisions under each policy are in GovernorTest.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/cpu/UpDownPolicy.h"

TEST(UpDownPolicy, EveryValueStandsForItsOwnRowAndAnyOtherForIdeal)
{
    struct Case {
        int value;
        UpDownPolicy policy;
        int nameId;
        const wchar_t* name;
        bool oneStateAtATime;
    };
    const Case cases[] = {
        {0, UpDownPolicy_Ideal, 129, L"Ideal", false},
        {1, UpDownPolicy_SinglePState, 130, L"Single P-State", true},
        {2, UpDownPolicy_MinMaxOnly, 131, L"Min/Max Only", false},
        // Values no policy has (a damaged profile, a list with no selection) stand for "Ideal".
        {3, UpDownPolicy_Ideal, 129, L"Ideal", false},
        {-1, UpDownPolicy_Ideal, 129, L"Ideal", false},
        {INT_MIN, UpDownPolicy_Ideal, 129, L"Ideal", false},
        {INT_MAX, UpDownPolicy_Ideal, 129, L"Ideal", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const UpDownPolicyRow& row = UpDownPolicyRowOf(c.value);
        EXPECT_EQ(row.policy, c.policy);
        EXPECT_EQ(row.nameId, c.nameId);
        EXPECT_EQ(std::wstring(row.name), c.name);
        EXPECT_EQ(row.oneStateAtATime, c.oneStateAtATime);
        EXPECT_EQ(IsUpDownPolicy(c.value), c.value >= 0 && c.value <= 2);
    }
    EXPECT_EQ(kUpDownPolicyCount, 3) << "the stored configuration's reader accepts exactly these values";
}
