// The management settings a profile means, as the policy manager hands them to the engine.
#ifndef TARNWICK_ENGINE_CORE_CPUMANAGEMENTSETTINGS_H
#define TARNWICK_ENGINE_CORE_CPUMANAGEMENTSETTINGS_H

#include <cstdint>
#include <cstring>

#include "engine/cpu/GovernorTunables.h"

struct CpuManagementSettings {
    uint8_t transitionsOn = 1;          // P-state transitions allowed
    uint8_t throttlingOn = 0;           // clock-modulation levels computed
    uint8_t stateEnabled[128];          // per P-state index: may be chosen by the governor
    uint8_t throttleLevelEnabled[128];  // the first 9 are used
    int samplePeriodMs = 20;            // recorded only: the workers keep the period they were armed with
    GovernorTunables tunables;          // the speed policy's numbers for the power source

    CpuManagementSettings()
    {
        std::memset(stateEnabled, 1, sizeof stateEnabled);
        std::memset(throttleLevelEnabled, 1, sizeof throttleLevelEnabled);
    }
};

#endif
