/*
 * Moves the policy settings of a live CPolicyManager into and out of a ConfigurationBlob. Both
 * directions copy the plain fields first, then the profiles and the custom speed policy through
 * the PolicySettings conversions, and the application list last.
 */
#include "engine/config/PolicyConfigAdapter.h"

#include "engine/policy/PolicyManager.h"
#include "engine/config/PolicySettings.h"
#include "platform/sync/ScopedLock.h"

size_t CPolicyConfigAdapter::ProfileCount() const { return m_manager->m_profiles.size(); }

size_t CPolicyConfigAdapter::SpeedPolicyCount() const { return m_manager->m_speedPolicies.size(); }

void CPolicyConfigAdapter::StoreInto(ConfigurationBlob* blob) const
{
    CPolicyManager& m = *m_manager;
    blob->batteryProfile = m.m_batteryProfile;
    blob->acProfile = m.m_acProfile;
    blob->perAppEnabled = m.m_perAppEnabled;
    blob->voltagesUnlocked = m.m_voltagesUnlocked;
    blob->profiles.clear();
    for (const auto& p : m.m_profiles)
        blob->profiles.push_back(ProfileRecordOf(*p));
    // The index must exist before it is used; with a shorter list the blob's customPolicy keeps
    // what it held.
    if (m.m_speedPolicies.size() > static_cast<size_t>(kCustomSpeedPolicy))
        blob->customPolicy = SpeedPolicyRecordOf(*m.m_speedPolicies[kCustomSpeedPolicy]);
    blob->applications.clear();
    // Held until the method returns, so the application entries are read as one consistent list.
    ScopedLock hold(*m.Lock());
    for (const AppPolicyEntry* a : m.m_applications)
        blob->applications.push_back({a->path, a->batteryProfile, a->acProfile});
}

void CPolicyConfigAdapter::LoadFrom(const ConfigurationBlob& blob)
{
    CPolicyManager& m = *m_manager;
    m.m_batteryProfile = blob.batteryProfile;
    m.m_acProfile = blob.acProfile;
    m.m_perAppEnabled = blob.perAppEnabled;
    m.m_voltagesUnlocked = blob.voltagesUnlocked;
    // Stops at the shorter list: with three profiles and two records, the third profile keeps its
    // values.
    for (size_t j = 0; j < m.m_profiles.size() && j < blob.profiles.size(); ++j)
        ApplyProfileRecord(blob.profiles[j], m.m_profiles[j].get());
    if (m.m_speedPolicies.size() > static_cast<size_t>(kCustomSpeedPolicy))
        ApplySpeedPolicyRecord(blob.customPolicy, m.m_speedPolicies[kCustomSpeedPolicy].get());
    for (const ConfigAppRecord& a : blob.applications)
        m.AddApplication(a.path, a.batteryProfile, a.acProfile);
}
