// The policy manager's state that the stored configuration carries, as a plain object: the battery and AC
// profile choice, the per-application switch and list, the voltages-unlocked flag, the profiles and the
// speed policies. The conversions between profiles and their stored records are shared with the manager.
#ifndef TARNWICK_ENGINE_CONFIG_POLICYSETTINGS_H
#define TARNWICK_ENGINE_CONFIG_POLICYSETTINGS_H

#include <string>
#include <vector>

#include "engine/config/ConfigBlob.h"
#include "engine/config/ConfigParticipants.h"
#include "engine/policy/SpeedPolicies.h"

// A profile's stored record; the flag vectors get one flag per P-state of the profile.
ConfigProfileRecord ProfileRecordOf(const PowerProfile& profile);
// Takes a stored record into a profile (its name stays); the bit vectors take the record's length.
void ApplyProfileRecord(const ConfigProfileRecord& record, PowerProfile* profile);

// A speed policy's tunables for both power sources as stored, and back (the reserved field and the name
// stay).
ConfigSpeedPolicyRecord SpeedPolicyRecordOf(const SpeedPolicy& policy);
void ApplySpeedPolicyRecord(const ConfigSpeedPolicyRecord& record, SpeedPolicy* policy);

struct AppProfileChoice {
    std::wstring path;
    int batteryProfile = kBalancedProfile;
    int acProfile = kBalancedProfile;
};

class PolicySettings : public IConfigPolicies {
public:
    // The built-in speed policies and profiles for a table of pStateCount entries; "Balanced" on both
    // power sources, per-application policies off.
    explicit PolicySettings(size_t pStateCount);

    size_t ProfileCount() const override { return profiles.size(); }
    size_t SpeedPolicyCount() const override { return speedPolicies.size(); }
    void StoreInto(ConfigurationBlob* blob) const override;
    void LoadFrom(const ConfigurationBlob& blob) override;

    int batteryProfile = kBalancedProfile;
    int acProfile = kBalancedProfile;
    uint8_t perAppEnabled = 0;
    uint8_t voltagesUnlocked = 0;
    SpeedPolicyList speedPolicies;
    PowerProfileList profiles;
    std::vector<AppProfileChoice> applications;  // in priority order
};

#endif
