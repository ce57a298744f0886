// The performance scaling policy editor's decisions: what a typed text or an arrow step turns into before
// it is stored, which side (battery or AC) of a profile the editor may change, which side the engine runs
// now, and when a stored change has to reach the engine at once.
//
// The editor changes only the "Custom" speed policy. A side whose profile names another policy shows that
// policy read-only, and a side whose index names no policy at all shows what the policy manager applies in
// its place ("Balanced"), so that the fields always show what the governor runs or would run.
#ifndef TARNWICK_APP_PROFILES_POLICYEDITORRULES_H
#define TARNWICK_APP_PROFILES_POLICYEDITORRULES_H

#include <string>

#include "app/profiles/ProfileEditorRules.h"

constexpr int kPolicyTimeStepMs = 50;
constexpr int kLowestPolicyTimeMs = 50;
constexpr int kHighestPolicyTimeMs = 3000;
constexpr int kLowestPolicyThreshold = 1;
constexpr int kHighestPolicyThreshold = 99;

// -1, 0 or 1: the direction of an arrow step as the up-down control reports it.
int StepDirection(int delta);

// A minimum time: rounded down to a multiple of 50 ms, then kept within 50..3000 ms.
int PolicyTimeOf(long long milliseconds);
// A minimum time after one arrow step from the value shown: 50 ms up or down by the direction (unchanged
// for a zero step), then as typed.
int PolicyTimeAfterStep(int shownMs, int delta);

// The increase threshold: at most 99, and at least the same side's decrease threshold.
int IncreaseThresholdOf(long long percent, int decreaseThreshold);
// The decrease threshold: at most the same side's increase threshold, and at least 1.
int DecreaseThresholdOf(long long percent, int increaseThreshold);
// A threshold after one arrow step from the value shown: one percent up or down by the direction, then as
// typed.
int IncreaseThresholdAfterStep(int shown, int delta, int decreaseThreshold);
int DecreaseThresholdAfterStep(int shown, int delta, int increaseThreshold);

// The up/downgrade list holds the rows of kUpDownPolicies in order, so a stored policy shows as the entry
// of UpDownPolicyRowOf(stored).policy.
// The policy stored for a selected entry; no selection (or an entry the list does not have) keeps the
// stored one.
int UpDownPolicyOfEntry(int entry, int stored);

// The speed policy a side of a profile runs, from the index the profile names (resolved as the policy
// manager resolves it, so never outside the policy list).
int ShownSpeedPolicy(int profileSpeedPolicyIndex);
// The side is editable: the profile uses "Custom" for it.
bool IsSideEditable(int profileSpeedPolicyIndex);

// What decides whether a stored change reaches the engine at once.
struct PolicyEditorSituation {
    bool onBattery;            // the engine runs on battery now
    int batteryProfileChoice;  // the policy manager's profile indexes for each power source
    int acProfileChoice;
    int pageProfile;           // the profile this editor shows
};

// The side of this editor's profile is in force (IsSideActive).
bool IsSideInForce(PowerSide side, const PolicyEditorSituation& situation);
// A change stored into the "Custom" policy for a side is applied at once when the engine runs on that side
// and the profile chosen for it runs "Custom" there: this editor's profile, or another profile that shares
// the policy (chosenProfilePolicy: the speed-policy index the chosen profile names for that side).
bool ReappliesAfterStore(PowerSide side, const PolicyEditorSituation& situation, int chosenProfilePolicy);

#endif
