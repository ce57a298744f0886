// Speed policies and power profiles: the records that say what the governor does on battery and on AC
// power, the four built-in speed policies and the five built-in profiles. Their indexes are the numbers the
// pages, the stored configuration and the per-application list use. Pure data and builders; the policy
// manager owns the lists.
#ifndef TARNWICK_ENGINE_POLICY_SPEEDPOLICIES_H
#define TARNWICK_ENGINE_POLICY_SPEEDPOLICIES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cpu/GovernorTunables.h"

// The governor's numbers for one power source, and one more that nothing reads.
struct SpeedPolicyParams : GovernorTunables {
    int reserved = 50;  // 50 in every built-in policy; neither stored nor read
};

struct SpeedPolicy {
    uint8_t valid = 1;
    std::wstring name;
    SpeedPolicyParams battery;
    SpeedPolicyParams ac;
};

constexpr int kThrottleLevelCount = 9;  // throttle levels 1 to 9

struct PowerProfile {
    std::wstring name;
    uint8_t batteryTransitions = 0;
    uint8_t acTransitions = 0;
    uint8_t batteryThrottling = 0;
    uint8_t acThrottling = 0;
    int batterySpeedPolicy = 0;
    int acSpeedPolicy = 0;
    std::vector<bool> batteryStates;  // one bit per P-state index: the entry may be chosen
    std::vector<bool> acStates;
    std::array<uint8_t, kThrottleLevelCount> batteryThrottleLevels{};
    std::array<uint8_t, kThrottleLevelCount> acThrottleLevels{};
};

// Built-in indexes.
constexpr int kSpeedPolicyCount = 4;
constexpr int kCustomSpeedPolicy = 3;  // "Custom", the only editable speed policy
constexpr int kProfileCount = 5;
constexpr int kNoManagementProfile = 0;
constexpr int kBalancedProfile = 2;  // the battery and AC choice at first start
constexpr int kCustomProfile = 4;

// String-table ids of the built-in profiles' names, in index order: "No Management", "Extreme Power
// Saver", "Balanced", "High Performance", "Custom".
constexpr std::array<int, kProfileCount> kProfileNameIds = {132, 133, 134, 135, 136};

// The English text of a string-table id used here; empty for an id that is not one of these.
std::wstring BuiltInPolicyText(int stringId);

// Looks a string-table id up; an empty function means the English texts above.
using PolicyStringLookup = std::function<std::wstring(int stringId)>;

using SpeedPolicyList = std::vector<std::unique_ptr<SpeedPolicy>>;
using PowerProfileList = std::vector<std::unique_ptr<PowerProfile>>;

// Appends the four built-in speed policies in index order.
void BuildSpeedPolicies(SpeedPolicyList* policies);

// Appends the five built-in profiles in index order; each bit vector gets one bit per P-state.
void BuildProfiles(PowerProfileList* profiles, size_t pStateCount, const PolicyStringLookup& names = {});

// Index checks for values that come from stored data or other threads: an index that fails them must never
// reach a table.
inline bool IsProfileIndex(int index) { return index >= 0 && index < kProfileCount; }
inline bool IsSpeedPolicyIndex(int index) { return index >= 0 && index < kSpeedPolicyCount; }

// The speed policy a profile's index stands for when the profile is applied: the index itself when it names
// one of the four, else "Balanced". The pages that show a profile's policy resolve the index the same way,
// so that they show what the governor runs.
constexpr int kFallbackSpeedPolicy = 1;
inline int SpeedPolicyInForce(int index) { return IsSpeedPolicyIndex(index) ? index : kFallbackSpeedPolicy; }

#endif
