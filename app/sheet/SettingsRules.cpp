/*
 * Turns edit text into a number, falls back to the previous value when there is none, and limits
 * results through RangeOf, so typing and spin steps share the same bounds.
 */
#include "app/sheet/SettingsRules.h"

#include <algorithm>

#include "app/TypedNumber.h"

namespace {

int Clamp(SettingsField field, long long value, int tjMaxInForce)
{
    const SettingsFieldRange range = RangeOf(field, tjMaxInForce);
    return static_cast<int>(std::clamp<long long>(value, range.lowest, range.highest));
}

}  // namespace

SettingsFieldRange RangeOf(SettingsField field, int tjMaxInForce)
{
    switch (field) {
    case SettingsField::StressTempLimit:
        // A negative TJmax would put the upper bound below 0, which std::clamp does not allow;
        // here it gives the range 0 to 0.
        return {0, std::max(tjMaxInForce, 0)};
    case SettingsField::CustomTjMax:
        return {kLowestCustomTjMax, kHighestCustomTjMax};
    case SettingsField::StartupDelay:
    default:
        return {0, kMaxStartupDelaySeconds};
    }
}

int ValueOfTypedText(SettingsField field, const std::wstring& text, int previous, int tjMaxInForce)
{
    int value = 0;
    if (!ReadTypedNumber(text, &value))
        return previous;
    return Clamp(field, value, tjMaxInForce);
}

int ValueAfterSpinStep(SettingsField field, const std::wstring& text, int previous, int delta, int tjMaxInForce)
{
    int value = 0;
    if (!ReadTypedNumber(text, &value))
        value = previous;
    // Widened before adding, because 2147483647 plus 1 overflows an int; as a startup delay that
    // sum becomes 300.
    return Clamp(field, static_cast<long long>(value) + delta, tjMaxInForce);
}

int StressLimitUnderTjMax(int stressLimit, int tjMaxInForce)
{
    return std::min(stressLimit, tjMaxInForce);
}
