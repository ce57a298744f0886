// Temperatures as the voltage tests and the wizard's finish page write them, in the configured unit
// (0 Celsius, 1 Fahrenheit; values are kept in degrees Celsius). Pure.
#ifndef TARNWICK_APP_VOLTAGE_TEMPERATURETEXTS_H
#define TARNWICK_APP_VOLTAGE_TEMPERATURETEXTS_H

#include <string>

constexpr int kUnitCelsius = 0;
constexpr int kUnitFahrenheit = 1;

// "%d°%c": whole degrees (Fahrenheit: celsius × 9 / 5 + 32 in whole numbers).
std::wstring WholeTemperatureText(int celsius, int unit);
// "%3.1f°%c".
std::wstring TenthTemperatureText(float celsius, int unit);

// The lowest and highest temperature of a test as they start, before any reading.
constexpr float kNoLowestTemperature = 100000.0f;
constexpr float kNoHighestTemperature = -100000.0f;

// "Temperature Range:  MIN = %s   MAX = %s", each "%3.1f°%c", or "N/A" while the lowest is still
// 100000 or more, respectively the highest still -100000 or less.
std::wstring TemperatureRangeText(float lowest, float highest, int unit);

#endif
