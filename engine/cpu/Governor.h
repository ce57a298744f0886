// The speed governor's decision and the clock-modulation level shown with it, as pure functions over
// plain inputs. The engine's workers sample, call these under their core lock and apply the result.
#ifndef TARNWICK_ENGINE_CPU_GOVERNOR_H
#define TARNWICK_ENGINE_CPU_GOVERNOR_H

#include <cstdint>
#include <vector>

#include "engine/cpu/GovernorTunables.h"
#include "engine/cpu/PStateTable.h"

struct GovernorInputs {
    float load;                // percent: the core's own, or the highest of all cores in package control
    uint32_t currentKhz;       // measured frequency of the core
    int currentFid;            // measured FID byte of the core
    int64_t nowTicks;          // performance counter at the core's tick
    int64_t lastChangeTicks;   // performance counter at the core's last change (0: never)
    int64_t ticksPerMs;
    uint32_t maxFrequencyKhz;
    uint32_t lowestStateKhz;
};

enum class GovernorOutcome {
    Up,
    Down,
    Hold,          // load in the dead band, or the candidate is no better
    TooSoon,       // the minimum time since the last change has not passed
    NoCandidate,   // Single P-State: no current entry, or at the end of the table, or not available
    Invalid,       // inputs that would divide by zero or give no number: nothing is changed
};

struct GovernorDecision {
    GovernorOutcome outcome;
    int index;   // the entry to set when outcome is Up or Down, else -1
};

// One governor step. The table is the engine's P-state table, stateEnabled its 128 profile flags. A core
// found in a state it may not use (not available, or not enabled by the profile) is moved at once to the
// nearest state it may use.
GovernorDecision DecideSpeed(const GovernorInputs& in, const GovernorTunables& t,
                             const std::vector<PStateRecord*>& table, const uint8_t* stateEnabled);

// Whether this core's worker governs: with the governor on and transitions allowed, every core in per-core
// control, else only the last core (for the whole package).
bool GovernsThisCore(uint8_t governorOn, uint8_t transitionsOn, uint8_t perCoreControl, unsigned core,
                     unsigned coreCount);

// Clock-modulation levels: 0..7 modulate at level/8, 8 is off, 9 marks the manual state.
constexpr int kThrottleLevelOff = 8;
constexpr int kThrottleLevelManual = 9;
constexpr int kThrottleLevels = 9;
extern const float g_dutyPercent[kThrottleLevels];

struct ThrottleShown {
    int level;       // m_coreThrottleLevel
    int requested;   // m_coreRequestedLevel
    float duty;      // m_coreDutyPercent
};

// The level shown for a core: at the first available entry with a load of at most 15 %, ceil(load * 10 /
// loadScale) + 1 (at most 8); otherwise modulation off at full duty. True when the shown values changed.
bool ChooseThrottleLevel(int stateIndex, int firstAvailableIndex, float load, float loadScale,
                         ThrottleShown* shown);

// Index of the first available entry, 0 when none.
int FirstAvailableState(const std::vector<PStateRecord*>& table);

#endif
