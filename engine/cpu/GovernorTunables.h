// The governor's numbers for one power source: the one record that a speed policy holds for battery and for
// AC, that the policy manager hands to the engine inside the management settings, that the engine keeps and
// the governor reads, and that the configuration stores for the "Custom" speed policy.
#ifndef TARNWICK_ENGINE_CPU_GOVERNORTUNABLES_H
#define TARNWICK_ENGINE_CPU_GOVERNORTUNABLES_H

#include <cstdint>

#include "engine/cpu/UpDownPolicy.h"

struct GovernorTunables {
    int increaseTimeMs = 200;   // minimum time since the core's last change before going up
    int decreaseTimeMs = 200;   // ... before going down
    int increaseThreshold = 60;  // U, load percent: at or above it the governor goes up
    int decreaseThreshold = 40;  // D, load percent: below it the governor goes down
    uint8_t scaleBySpeed = 0;    // "Scale thresholds by CPU speed:": stored and shown; the governor does not use it
    int upDownPolicy = UpDownPolicy_Ideal;
};

#endif
