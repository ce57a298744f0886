/*
 * Converts profiles and speed policies to stored records and back, and holds a whole set of policy
 * settings without a manager. The free functions do the conversion for one profile or policy;
 * PolicySettings builds the built-in lists and runs its entries through them when storing and
 * loading.
 */
#include "engine/config/PolicySettings.h"

namespace {

// One byte per bit, since a vector<bool> need not store its elements as separate bytes: true,
// false, true becomes 1, 0, 1.
std::vector<uint8_t> FlagsOf(const std::vector<bool>& bits)
{
    std::vector<uint8_t> flags(bits.size());
    for (size_t i = 0; i < bits.size(); ++i)
        flags[i] = bits[i] ? 1 : 0;
    return flags;
}

// Sets the bits in place when the sizes agree (they do: one per P-state), so a reader on another thread
// never meets a vector being reallocated.
void SetBits(const std::vector<uint8_t>& flags, std::vector<bool>* bits)
{
    if (bits->size() != flags.size())
        bits->resize(flags.size());
    // Any nonzero byte counts as set, so a stored 2 loads as true and is saved as 1 next time.
    for (size_t i = 0; i < flags.size(); ++i)
        (*bits)[i] = flags[i] != 0;
}

}  // namespace

ConfigProfileRecord ProfileRecordOf(const PowerProfile& p)
{
    ConfigProfileRecord r;
    r.batterySpeedPolicy = p.batterySpeedPolicy;
    r.acSpeedPolicy = p.acSpeedPolicy;
    r.batteryTransitions = p.batteryTransitions;
    r.acTransitions = p.acTransitions;
    r.batteryThrottling = p.batteryThrottling;
    r.acThrottling = p.acThrottling;
    r.batteryStates = FlagsOf(p.batteryStates);
    r.acStates = FlagsOf(p.acStates);
    r.batteryThrottleLevels = p.batteryThrottleLevels;
    r.acThrottleLevels = p.acThrottleLevels;
    return r;
}

void ApplyProfileRecord(const ConfigProfileRecord& r, PowerProfile* p)
{
    p->batterySpeedPolicy = r.batterySpeedPolicy;
    p->acSpeedPolicy = r.acSpeedPolicy;
    p->batteryTransitions = r.batteryTransitions;
    p->acTransitions = r.acTransitions;
    p->batteryThrottling = r.batteryThrottling;
    p->acThrottling = r.acThrottling;
    // Goes through SetBits rather than plain assignment, to keep the vector's storage when the
    // lengths match.
    SetBits(r.batteryStates, &p->batteryStates);
    SetBits(r.acStates, &p->acStates);
    p->batteryThrottleLevels = r.batteryThrottleLevels;
    p->acThrottleLevels = r.acThrottleLevels;
}

ConfigSpeedPolicyRecord SpeedPolicyRecordOf(const SpeedPolicy& policy)
{
    return {policy.battery, policy.ac};
}

void ApplySpeedPolicyRecord(const ConfigSpeedPolicyRecord& r, SpeedPolicy* policy)
{
    // The tunables only: the reserved field and the name stay.
    static_cast<GovernorTunables&>(policy->battery) = r.battery;
    // The cast selects the assignment of the GovernorTunables base, which leaves the members added
    // by the derived type untouched.
    static_cast<GovernorTunables&>(policy->ac) = r.ac;
}

PolicySettings::PolicySettings(size_t pStateCount)
{
    // Has to produce a list that reaches kCustomSpeedPolicy, because StoreInto and LoadFrom index
    // that entry without checking the size.
    BuildSpeedPolicies(&speedPolicies);
    BuildProfiles(&profiles, pStateCount);
}

void PolicySettings::StoreInto(ConfigurationBlob* b) const
{
    b->batteryProfile = batteryProfile;
    b->acProfile = acProfile;
    b->perAppEnabled = perAppEnabled;
    b->voltagesUnlocked = voltagesUnlocked;
    b->profiles.clear();
    for (const auto& p : profiles)
        b->profiles.push_back(ProfileRecordOf(*p));
    b->customPolicy = SpeedPolicyRecordOf(*speedPolicies[kCustomSpeedPolicy]);
    b->applications.clear();
    for (const AppProfileChoice& a : applications)
        b->applications.push_back({a.path, a.batteryProfile, a.acProfile});
}

void PolicySettings::LoadFrom(const ConfigurationBlob& b)
{
    batteryProfile = b.batteryProfile;
    acProfile = b.acProfile;
    perAppEnabled = b.perAppEnabled;
    voltagesUnlocked = b.voltagesUnlocked;
    // Profiles beyond the end of the record list keep their current values, and surplus records
    // are ignored.
    for (size_t j = 0; j < profiles.size() && j < b.profiles.size(); ++j)
        ApplyProfileRecord(b.profiles[j], profiles[j].get());
    ApplySpeedPolicyRecord(b.customPolicy, speedPolicies[kCustomSpeedPolicy].get());
    // Appends in the blob's order and removes nothing, so the list should be empty beforehand:
    // loading a blob with two applications twice leaves four entries.
    for (const ConfigAppRecord& a : b.applications)
        applications.push_back({a.path, a.batteryProfile, a.acProfile});
}
