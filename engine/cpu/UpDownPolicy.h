// How the governor steps between P-states ("P-State Up/Downgrade Policy:"). The values are stored in the
// configuration and shown by name (string table 129, 130, 131).
#ifndef TARNWICK_ENGINE_CPU_UPDOWNPOLICY_H
#define TARNWICK_ENGINE_CPU_UPDOWNPOLICY_H

enum UpDownPolicy : int {
    UpDownPolicy_Ideal = 0,         // "Ideal"
    UpDownPolicy_SinglePState = 1,  // "Single P-State"
    UpDownPolicy_MinMaxOnly = 2,    // "Min/Max Only": stored and shown like the others; governs as Ideal
};
constexpr int kUpDownPolicyCount = 3;

inline bool IsUpDownPolicy(int value) { return value >= 0 && value < kUpDownPolicyCount; }

#endif
