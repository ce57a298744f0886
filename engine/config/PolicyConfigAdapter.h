// The policy manager as the configuration store sees it: the profile choice, the per-application switch
// and list, the voltages-unlocked flag, the profiles and the "Custom" speed policy.
#ifndef TARNWICK_ENGINE_CONFIG_POLICYCONFIGADAPTER_H
#define TARNWICK_ENGINE_CONFIG_POLICYCONFIGADAPTER_H

#include "engine/config/ConfigParticipants.h"

class CPolicyManager;

class CPolicyConfigAdapter : public IConfigPolicies {
public:
    explicit CPolicyConfigAdapter(CPolicyManager* manager) : m_manager(manager) {}

    size_t ProfileCount() const override;
    size_t SpeedPolicyCount() const override;
    void StoreInto(ConfigurationBlob* blob) const override;
    // Takes a checked configuration; the applications are added through the manager's own operation, in
    // order, after everything else is in place.
    void LoadFrom(const ConfigurationBlob& blob) override;

private:
    CPolicyManager* m_manager;
};

#endif
