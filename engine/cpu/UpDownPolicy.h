// How the governor steps between P-states ("P-State Up/Downgrade Policy:"): one row per policy, in value
// order. The governor, the policy editor and the policy view, the policy manager and the configuration's
// reader all go by this table. The values are stored in the configuration and shown by name.
#ifndef TARNWICK_ENGINE_CPU_UPDOWNPOLICY_H
#define TARNWICK_ENGINE_CPU_UPDOWNPOLICY_H

#include <array>
#include <cstddef>

enum UpDownPolicy : int {
    UpDownPolicy_Ideal = 0,
    UpDownPolicy_SinglePState = 1,
    UpDownPolicy_MinMaxOnly = 2,
};

struct UpDownPolicyRow {
    UpDownPolicy policy;
    int nameId;             // string table
    const wchar_t* name;    // the English text of nameId
    bool oneStateAtATime;   // the governor moves to the neighbouring entry, not to the one that fits the load
};

constexpr std::array<UpDownPolicyRow, 3> kUpDownPolicies = {{
    {UpDownPolicy_Ideal, 129, L"Ideal", false},
    {UpDownPolicy_SinglePState, 130, L"Single P-State", true},
    {UpDownPolicy_MinMaxOnly, 131, L"Min/Max Only", false},  // stored and shown like the others; governs as Ideal
}};
constexpr int kUpDownPolicyCount = static_cast<int>(kUpDownPolicies.size());

constexpr bool IsUpDownPolicy(int value) { return value >= 0 && value < kUpDownPolicyCount; }

// The row of a value; a value that names no policy stands for "Ideal" wherever it is met.
constexpr const UpDownPolicyRow& UpDownPolicyRowOf(int value)
{
    return kUpDownPolicies[static_cast<size_t>(IsUpDownPolicy(value) ? value : UpDownPolicy_Ideal)];
}

constexpr bool RowsInValueOrder()
{
    for (size_t i = 0; i < kUpDownPolicies.size(); ++i)
        if (static_cast<size_t>(kUpDownPolicies[i].policy) != i)
            return false;
    return true;
}
static_assert(RowsInValueOrder(), "a policy's row is found by its value");

#endif
