// One available P-state's search in a voltage optimization run: where it starts, what passed, how low it
// may go and whether it is over. Every VID index is an index into the engine's VID table (lowest VID
// first), or into its unlocked table when unlockedVids is set.
#ifndef TARNWICK_ENGINE_SESSION_VOLTAGETESTENTRY_H
#define TARNWICK_ENGINE_SESSION_VOLTAGETESTENTRY_H

struct VoltageTestEntry {
    int stateIndex = 0;       // in the engine's live and default P-state tables
    bool unlockedVids = false;  // the session writes false; only a resume record brings true
    int startVidIndex = -1;   // the factory VID's index (-1 when the table lacks it); raised after a fail there
    int stableVidIndex = -1;  // lowest index that passed; -1 while none has
    int floorVidIndex = -1;   // lowest index the search may try; -1 for none (then 0)
    float firstMaxTemperature = 0.0f;  // hottest core during the passed test at the start index, degrees C
    float bestMaxTemperature = 0.0f;   // hottest core during the last passed test
    bool done = false;
};

#endif
