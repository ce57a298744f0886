// The Settings page's numbers: what a typed text or a spin-arrow step turns into before it is stored.
// Every edit accepts digits only, but pasted or emptied text reaches the page too: text that is not a
// number keeps the value in force, and a number too long for an int counts as the largest one.
#ifndef TARNWICK_APP_SHEET_SETTINGSRULES_H
#define TARNWICK_APP_SHEET_SETTINGSRULES_H

#include <string>

constexpr int kMaxStartupDelaySeconds = 300;
constexpr int kLowestCustomTjMax = 65;
constexpr int kHighestCustomTjMax = 105;

enum class SettingsField {
    StressTempLimit,  // at most the TJmax in force, no lower bound beyond 0
    CustomTjMax,      // 65 to 105
    StartupDelay,     // 0 to 300 seconds
};

struct SettingsFieldRange {
    int lowest;
    int highest;
};

// The range a field's value is kept in (and its spin arrows' range); the stress-test limit's follows
// the TJmax in force.
SettingsFieldRange RangeOf(SettingsField field, int tjMaxInForce);

// The value of a field's text after the field lost the focus: the number clamped to the field's range,
// or `previous` when the text holds no number.
int ValueOfTypedText(SettingsField field, const std::wstring& text, int previous, int tjMaxInForce);

// The value after one spin-arrow step (delta as the arrows give it) from the field's text, clamped like
// typing.
int ValueAfterSpinStep(SettingsField field, const std::wstring& text, int previous, int delta, int tjMaxInForce);

// The stress-test limit once the TJmax in force changed: a limit above the new TJmax comes down to it.
int StressLimitUnderTjMax(int stressLimit, int tjMaxInForce);

#endif
