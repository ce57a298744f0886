// The manual voltage test's numbers: the four test lengths of its combo box, the progress and the end of
// a test's time, and the temperature limit that stops it. Pure.
#ifndef TARNWICK_APP_VOLTAGE_MANUALTESTRULES_H
#define TARNWICK_APP_VOLTAGE_MANUALTESTRULES_H

#include <cstddef>
#include <cstdint>

struct ManualTestLength {
    int stringId;  // the combo box's text
    int seconds;   // the test's length
    int minutes;   // what the stress test is given
};

// In the combo box's order; item 0 is selected at first.
constexpr ManualTestLength kManualTestLengths[] = {
    {107, 180, 3},       // "Short Test (~3 minutes)"
    {108, 600, 10},      // "Standard Test (~10 minutes)"
    {109, 1800, 30},     // "Long Test (~30 minutes)"
    {110, 10800, 180},   // "Ultra Safe Test (~3 hours)"
};
constexpr size_t kManualTestLengthCount = sizeof kManualTestLengths / sizeof kManualTestLengths[0];

// The length of a combo item; item 0 for a selection outside the list (none selected).
const ManualTestLength& ManualTestLengthAt(int item);

// Progress in percent (0..100) of a test of durationSeconds after elapsedMs. On the virtual laptop time
// runs `scale` times as fast (1 on a real machine, and 0 counts as 1). 0 when the duration is 0.
int ManualTestProgress(uint64_t elapsedMs, int durationSeconds, uint32_t scale);

// True once the whole (scaled) duration has passed.
bool ManualTestTimeUp(uint64_t elapsedMs, int durationSeconds, uint32_t scale);

// A core temperature as a point of the temperature graph: percent of TJmax, truncated (0 when TJmax is 0).
int TemperatureGraphPercent(int celsius, int tjMax);

// Both voltage tests stop when the hottest core reaches the stress-test temperature limit.
inline bool AtTemperatureLimit(int hottestCelsius, int limitCelsius) { return hottestCelsius >= limitCelsius; }

#endif
