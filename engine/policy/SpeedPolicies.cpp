#include "engine/policy/SpeedPolicies.h"

namespace {

struct BuiltInSpeedPolicy {
    const wchar_t* name;
    GovernorTunables tunables;
};

// Both power sources get the same numbers: increase and decrease time, increase and decrease threshold;
// scale-by-speed 0 and up/down policy "Ideal" everywhere.
constexpr std::array<BuiltInSpeedPolicy, kSpeedPolicyCount> kBuiltInSpeedPolicies = {{
    {L"Cool & Green", {300, 200, 60, 40, 0, UpDownPolicy_Ideal}},
    {L"Balanced", {200, 200, 50, 40, 0, UpDownPolicy_Ideal}},
    {L"High Performance", {200, 300, 40, 20, 0, UpDownPolicy_Ideal}},
    {L"Custom", {300, 200, 60, 40, 0, UpDownPolicy_Ideal}},
}};

struct BuiltInProfile {
    uint8_t transitions;
    uint8_t throttling;
    int speedPolicy;
    bool statesAllowed;
    // Nothing decides by a profile's throttle levels (the engine keeps its own); profiles that manage start
    // with every level allowed, as the engine does, so the profile editor shows the levels in force.
    uint8_t throttleLevels;
};

// Both power sources identical. "Custom" starts with the "Balanced" speed policy, not the "Custom" one.
constexpr std::array<BuiltInProfile, kProfileCount> kBuiltInProfiles = {{
    {0, 0, 1, false, 0},  // "No Management"
    {1, 0, 0, true, 1},   // "Extreme Power Saver"
    {1, 0, 1, true, 1},   // "Balanced"
    {1, 0, 2, true, 1},   // "High Performance"
    {1, 0, 1, true, 1},   // "Custom"
}};

struct PolicyText {
    int id;
    const wchar_t* text;
};

// The profiles' names; the up/down policies' names are in their own table.
constexpr std::array<PolicyText, 5> kPolicyTexts = {{
    {132, L"No Management"},
    {133, L"Extreme Power Saver"},
    {134, L"Balanced"},
    {135, L"High Performance"},
    {136, L"Custom"},
}};

}  // namespace

std::wstring BuiltInPolicyText(int stringId)
{
    for (const UpDownPolicyRow& row : kUpDownPolicies) {
        if (row.nameId == stringId)
            return row.name;
    }
    for (const PolicyText& t : kPolicyTexts) {
        if (t.id == stringId)
            return t.text;
    }
    return std::wstring();
}

void BuildSpeedPolicies(SpeedPolicyList* policies)
{
    for (const BuiltInSpeedPolicy& p : kBuiltInSpeedPolicies) {
        auto policy = std::make_unique<SpeedPolicy>();
        policy->name = p.name;
        policy->battery = SpeedPolicyParams{p.tunables};
        policy->ac = SpeedPolicyParams{p.tunables};
        policies->push_back(std::move(policy));
    }
}

void BuildProfiles(PowerProfileList* profiles, size_t pStateCount, const PolicyStringLookup& names)
{
    for (size_t i = 0; i < kBuiltInProfiles.size(); ++i) {
        const BuiltInProfile& p = kBuiltInProfiles[i];
        auto profile = std::make_unique<PowerProfile>();
        profile->name = names ? names(kProfileNameIds[i]) : BuiltInPolicyText(kProfileNameIds[i]);
        profile->batteryTransitions = profile->acTransitions = p.transitions;
        profile->batteryThrottling = profile->acThrottling = p.throttling;
        profile->batterySpeedPolicy = profile->acSpeedPolicy = p.speedPolicy;
        profile->batteryStates.assign(pStateCount, p.statesAllowed);
        profile->acStates.assign(pStateCount, p.statesAllowed);
        profile->batteryThrottleLevels.fill(p.throttleLevels);
        profile->acThrottleLevels.fill(p.throttleLevels);
        profiles->push_back(std::move(profile));
    }
}
