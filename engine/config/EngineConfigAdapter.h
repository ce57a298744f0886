// The engine as the configuration store sees it: its processor signature, table sizes, P-state entries and
// stress-test settings, saved from and loaded into a CCpuEngine.
#ifndef TARNWICK_ENGINE_CONFIG_ENGINECONFIGADAPTER_H
#define TARNWICK_ENGINE_CONFIG_ENGINECONFIGADAPTER_H

#include "engine/config/ConfigParticipants.h"

class CCpuEngine;

class CEngineConfigAdapter : public IConfigEngine {
public:
    explicit CEngineConfigAdapter(CCpuEngine* engine) : m_engine(engine) {}

    uint32_t CpuSignature() const override;
    size_t PStateCount() const override;
    size_t VidTableSize() const override;
    size_t UnlockedVidTableSize() const override;
    void StoreInto(ConfigurationBlob* blob) const override;
    // Rewrites every record of the table (FID byte, VID, available, and the multiplier, voltage, Super LFM
    // flag and frequency they give) and the stress-test settings while holding the engine lock and every
    // core lock, so that no governor step sees half a change.
    void LoadFrom(const ConfigurationBlob& blob) override;
    void SetCustomTjMax(uint8_t on, int32_t degrees) override;
    ConfigMachineFacts MachineFacts() const override;

private:
    CCpuEngine* m_engine;
};

#endif
