/*
 * Turns Celsius values into display text in the chosen unit. Any unit other than Fahrenheit is
 * written as Celsius.
 */
#include "app/voltage/TemperatureTexts.h"

#include <cwchar>

namespace {

wchar_t UnitLetter(int unit) { return unit == kUnitFahrenheit ? L'F' : L'C'; }

}  // namespace

std::wstring WholeTemperatureText(int celsius, int unit)
{
    // Integer division drops the fraction: 37 gives 333 / 5 = 66, plus 32 = 98.
    const int value = unit == kUnitFahrenheit ? celsius * 9 / 5 + 32 : celsius;
    wchar_t text[32];
    const int n =
        std::swprintf(text, sizeof text / sizeof text[0], L"%d\u00B0%lc", value, static_cast<wint_t>(UnitLetter(unit)));
    // swprintf returns a negative number when the text does not fit, which must not become a
    // length.
    return n < 0 ? std::wstring() : std::wstring(text, static_cast<size_t>(n));
}

std::wstring TenthTemperatureText(float celsius, int unit)
{
    const float value = unit == kUnitFahrenheit ? celsius * 9.0f / 5.0f + 32.0f : celsius;
    wchar_t text[64];
    // A value too long for the field (only damaged stored data could give one) shows as nothing.
    const int n = std::swprintf(text, sizeof text / sizeof text[0], L"%3.1f\u00B0%lc", static_cast<double>(value),
                                static_cast<wint_t>(UnitLetter(unit)));
    return n < 0 ? std::wstring() : std::wstring(text, static_cast<size_t>(n));
}

std::wstring TemperatureRangeText(float lowest, float highest, int unit)
{
    // The start values are compared in Celsius, before any conversion, so the unit cannot change
    // the outcome.
    const std::wstring low = lowest >= kNoLowestTemperature ? L"N/A" : TenthTemperatureText(lowest, unit);
    const std::wstring high = highest <= kNoHighestTemperature ? L"N/A" : TenthTemperatureText(highest, unit);
    return L"Temperature Range:  MIN = " + low + L"   MAX = " + high;
}
