/*
 * Copies P-state entries and stress-test limits between a CCpuEngine and a ConfigurationBlob.
 * Saving keeps just the FID, VID and available flag of each record; loading writes them back in
 * place and works out the dependent fields again. The custom TjMax has its own setter, and
 * MachineFacts reports the limits of this engine.
 */
#include "engine/config/EngineConfigAdapter.h"

#include "engine/core/CpuEngine.h"
#include "engine/cpu/CoreLoad.h"
#include "engine/cpu/CpuCodes.h"

uint32_t CEngineConfigAdapter::CpuSignature() const { return m_engine->m_cpuSignature; }

size_t CEngineConfigAdapter::PStateCount() const { return m_engine->m_pStates.size(); }

size_t CEngineConfigAdapter::VidTableSize() const { return m_engine->m_vidTable.size(); }

size_t CEngineConfigAdapter::UnlockedVidTableSize() const { return m_engine->m_unlockedVidTable.size(); }

void CEngineConfigAdapter::StoreInto(ConfigurationBlob* blob) const
{
    // Emptied first, so a reused blob ends with one entry per record, in table order.
    blob->pStates.clear();
    for (const PStateRecord* r : m_engine->m_pStates)
        blob->pStates.push_back({r->fid, r->vid, r->available});
    blob->stopAtTempLimit = m_engine->m_stopAtTempLimit;
    blob->stressTempLimit = m_engine->m_stressTempLimit;
}

void CEngineConfigAdapter::LoadFrom(const ConfigurationBlob& blob)
{
    CCpuEngine::AllLocks hold(*m_engine);
    // The reader checked that there is one entry per record; the bound stays all the same.
    for (size_t i = 0; i < m_engine->m_pStates.size() && i < blob.pStates.size(); ++i) {
        const ConfigPStateEntry& e = blob.pStates[i];
        // Multiplier, frequency and the Super LFM flag are not in the blob; they come from the
        // stored entry and this engine's own bus clocks.
        const StoredPStateValues derived = DeriveStoredPState(e, m_engine->m_busClockKhz, m_engine->m_halfBusClockKhz);
        PStateRecord* r = m_engine->m_pStates[i];
        r->fid = e.fid;
        r->vid = e.vid;
        r->available = e.available;
        r->multiplier = derived.multiplier;
        r->voltage = m_engine->VidToVolts(e.vid);
        r->superLfm = derived.superLfm;
        r->frequencyKhz = static_cast<int>(derived.frequencyKhz);
    }
    m_engine->m_stopAtTempLimit = blob.stopAtTempLimit;
    m_engine->m_stressTempLimit = blob.stressTempLimit;
}

void CEngineConfigAdapter::SetCustomTjMax(uint8_t on, int32_t degrees)
{
    // Flag and degrees change under the same locks, so whoever holds one of them never sees the
    // new flag with the old degrees.
    CCpuEngine::AllLocks hold(*m_engine);
    m_engine->m_customTjMaxOn = on;
    m_engine->m_customTjMax = degrees;
}

ConfigMachineFacts CEngineConfigAdapter::MachineFacts() const
{
    CCpuEngine::AllLocks hold(*m_engine);
    ConfigMachineFacts facts;
    // Read from m_defaultPStates, not from the m_pStates table that LoadFrom rewrites.
    for (const PStateRecord* r : m_engine->m_defaultPStates)
        facts.rowFids.push_back(r->fid);
    // The Super LFM row takes any ratio of the FID list (the P-state list offers them all).
    for (const FidChoice* f : m_engine->m_fidTable)
        facts.superLfmFids.push_back(MultiplierToFid(f->multiplier, 1));
    facts.tjMax = EffectiveTjMax(m_engine->m_customTjMaxOn, m_engine->m_customTjMax, m_engine->m_pModelEntry);
    return facts;
}
