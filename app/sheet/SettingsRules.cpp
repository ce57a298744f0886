#include "app/sheet/SettingsRules.h"

#include <algorithm>
#include <climits>

namespace {

// Decimal digits with optional surrounding spaces; false for anything else (empty, signs, letters).
bool ParseUnsigned(const std::wstring& text, int* value)
{
    size_t begin = text.find_first_not_of(L' ');
    if (begin == std::wstring::npos)
        return false;
    const size_t end = text.find_last_not_of(L' ') + 1;
    long long number = 0;
    for (size_t i = begin; i < end; ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        number = std::min<long long>(number * 10 + (c - L'0'), INT_MAX);
    }
    *value = static_cast<int>(number);
    return true;
}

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
    if (!ParseUnsigned(text, &value))
        return previous;
    return Clamp(field, value, tjMaxInForce);
}

int ValueAfterSpinStep(SettingsField field, const std::wstring& text, int previous, int delta, int tjMaxInForce)
{
    int value = 0;
    if (!ParseUnsigned(text, &value))
        value = previous;
    return Clamp(field, static_cast<long long>(value) + delta, tjMaxInForce);
}

int StressLimitUnderTjMax(int stressLimit, int tjMaxInForce)
{
    return std::min(stressLimit, tjMaxInForce);
}
