// The profile pages' decisions, apart from their windows: when an edit of a profile takes effect at once,
// which speed-policy radio stands for a profile's choice and which choice a radio makes, the texts of the
// P-state and throttle lists, and which notifications of those check-box lists are the user's changes.
#ifndef TARNWICK_APP_PROFILES_PROFILEEDITORRULES_H
#define TARNWICK_APP_PROFILES_PROFILEEDITORRULES_H

#include <cstdint>
#include <string>

#include "engine/policy/SpeedPolicies.h"
#include "resources/resource.h"

// The power source a half of a profile is for.
enum class PowerSide { Battery, Ac };

// An edit of a profile's battery (AC) half takes effect at once only while the engine runs on battery (AC)
// power and the policy manager chose this profile for battery (AC); otherwise it waits for the next
// application of the profile. onBattery is the engine's flag (1 battery, anything else AC).
bool IsSideActive(PowerSide side, int onBattery, int batteryProfile, int acProfile, int pageProfile);

// ---- Speed-policy radios ---------------------------------------------------------------------------------
// Four radios per side, for "Cool & Green", "Balanced", "High Performance" and "Custom Policy".
constexpr int kSpeedPolicyRadioCount = kSpeedPolicyCount;
constexpr int kCustomPolicyRadioSlot = kCustomSpeedPolicy;
constexpr int kFirstBatteryPolicyRadio = IDC_BATTERY_COOL_POLICY;
constexpr int kFirstAcPolicyRadio = IDC_AC_COOL_POLICY;
// One radio per speed policy on each side, in policy order, with consecutive ids.
static_assert(IDC_BATTERY_CUSTOM_POLICY - kFirstBatteryPolicyRadio + 1 == kSpeedPolicyRadioCount,
              "the battery side's radios are the speed policies");
static_assert(IDC_AC_CUSTOM_POLICY - kFirstAcPolicyRadio + 1 == kSpeedPolicyRadioCount,
              "the AC side's radios are the speed policies");
static_assert(IDC_BATTERY_CUSTOM_POLICY - kFirstBatteryPolicyRadio == kCustomPolicyRadioSlot &&
                  IDC_AC_CUSTOM_POLICY - kFirstAcPolicyRadio == kCustomPolicyRadioSlot,
              "the last radio of each side is the Custom policy's");
static_assert(kFirstBatteryPolicyRadio + kSpeedPolicyRadioCount <= kFirstAcPolicyRadio,
              "the two sides' radio ids do not overlap");

// The radio slot that shows a profile's speed-policy index: the index itself for the three built-in
// policies, the Custom slot for any other value (also one that damaged stored data brought in).
int SpeedPolicyRadioSlot(int policyIndex);
// The control id of the radio that shows the index on that side.
int SpeedPolicyRadioId(PowerSide side, int policyIndex);

// What a click on a radio chooses.
struct SpeedPolicyChoice {
    bool isRadio = false;  // false: the id is none of the eight radios
    PowerSide side = PowerSide::Battery;
    int policyIndex = 0;   // 0 to 3
};
SpeedPolicyChoice SpeedPolicyChoiceOfRadio(int controlId);

// ---- List texts ------------------------------------------------------------------------------------------
// The columns of a P-state row after its index: "%2.1fx" of the multiplier, "%d MHz" of the frequency as
// the program shows frequencies (snapped to the nominal values), "%1.3fV" of the voltage.
struct PStateRowTexts {
    std::wstring index;
    std::wstring multiplier;
    std::wstring frequency;
    std::wstring voltage;
};
PStateRowTexts PStateRowTextsOf(int index, float multiplier, uint32_t frequencyKhz, float voltage);

// Throttle levels 0 to 8 are duty cycles in steps of 12.5 %: "0.0%" to "100.0%".
constexpr int kThrottleListLevels = 9;
std::wstring ThrottleLevelText(int level);

// ---- Check-box list notifications ------------------------------------------------------------------------
// The state image of an item state (bits 15:12): 0 none, 1 unticked, 2 ticked.
constexpr int kUntickedImage = 1;
constexpr int kTickedImage = 2;
int StateImageOf(uint32_t itemState);
// An item change of a check-box list is the user's when the page is not filling the list and the item has
// a state at all (old or new state non-zero). The ticks that filling sets are no edits: they must never
// reach the profile, nor re-apply it.
bool IsUserItemChange(bool filling, uint32_t oldState, uint32_t newState);

// What a user's change of a P-state row does to the profile's bit of that row.
enum class StateBitEdit { Keep, Set, Clear };
StateBitEdit PStateBitEdit(uint32_t newState);

#endif
