// The voltage optimization wizard's decisions, apart from its windows: the test lengths of the intro page
// with their estimated durations, which pages a run shows, and what the run and finish pages show and
// apply for each entry of the session. Pure.
#ifndef TARNWICK_APP_VOLTAGE_VOLTAGEWIZARDRULES_H
#define TARNWICK_APP_VOLTAGE_VOLTAGEWIZARDRULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cpu/PStateTable.h"
#include "engine/session/VoltageTestEntry.h"

// ---- Intro page -----------------------------------------------------------------------------------------

struct WizardTestLength {
    int radioId;
    int minutes;         // per voltage, given to the session
    int estimateSeconds; // per test in the estimate: the test and its 30-second cool-down
    int captionStringId; // "... estimated duration: %s)"
};

constexpr WizardTestLength kWizardTestLengths[] = {
    {7014, 3, 210, 164},    // "Brief"
    {7015, 10, 630, 165},   // "Standard" (checked at first; the session's own default)
    {7016, 20, 1230, 166},  // "Ultra-Safe"
};
constexpr size_t kWizardTestLengthCount = sizeof kWizardTestLengths / sizeof kWizardTestLengths[0];

// The estimated length of a run of that many tests; never negative.
int64_t EstimatedRunSeconds(int totalTests, const WizardTestLength& length);

// Hours, "h:", the minutes within the hour, "min"; each number with a leading 0 when below 10; seconds
// are not shown (3 h 5 min: "03h:05min"; 130 h: "130h:00min").
std::wstring FormatEstimatedDuration(int64_t seconds);

// ---- Pages ----------------------------------------------------------------------------------------------

// A resumed run leaves the intro page out and starts at once with the stored minutes.
struct WizardPagePlan {
    bool intro;
    int runIndex;
    int finishIndex;
};
WizardPagePlan PlanWizardPages(bool resume);

// ---- Run and finish pages -------------------------------------------------------------------------------

// One VID table as the engine has it: volts by index, lowest VID first.
using VoltsTable = std::vector<float>;
// The volts of one of the engine's VID tables, row by row; a missing row keeps its place as 0 V.
VoltsTable VoltsOf(const std::vector<VidChoice*>& table);

// The stable voltage of an entry: where its VID index points (the unlocked table when the entry's
// indices refer to it) and its volts. An index outside its table (only damaged stored data gives one)
// counts as no stable voltage.
struct StableVoltage {
    bool found = false;
    int tableSelector = 0;  // 0 the engine's VID table, 1 its unlocked table
    int vidIndex = -1;
    float volts = 0.0f;
};
StableVoltage StableVoltageOf(const VoltageTestEntry& e, const VoltsTable& vids, const VoltsTable& unlockedVids);

// What a result row shows of the state behind an entry: the live multiplier and frequency, the factory
// voltage.
struct StateFigures {
    float multiplier = 0.0f;
    uint32_t khz = 0;
    float factoryVolts = 0.0f;
};

// The cells both pages share: "%2.1fx", "%d MHz" (snapped), "%1.3fV" factory, "%1.3fV" stable or "N/A".
std::wstring MultiplierCell(float multiplier);
std::wstring FrequencyCell(uint32_t khz);
std::wstring VoltsCell(float volts);
std::wstring StableVoltsCell(const StableVoltage& stable);

// The run page's row: FID, Frequency, Orig Voltage, Best Voltage, Done.
std::vector<std::wstring> RunPageRow(const VoltageTestEntry& e, const StateFigures& state, const VoltsTable& vids,
                                     const VoltsTable& unlockedVids);
// The finish page's row: FID, Frequency, Orig Voltage, Best Voltage, Orig Temp, Best Temp.
std::vector<std::wstring> FinishPageRow(const VoltageTestEntry& e, const StateFigures& state,
                                        const VoltsTable& vids, const VoltsTable& unlockedVids, int unit);

// True when some entry has a stable voltage: Finish is offered and applies them.
bool AnyStableVoltage(const std::vector<VoltageTestEntry>& entries, const VoltsTable& vids,
                      const VoltsTable& unlockedVids);

// How many entries keep their voltage because they have no stable one: states the processor does not run
// and states where no voltage passed. The finish page names them beside the voltages it applies.
int EntriesWithoutStableVoltage(const std::vector<VoltageTestEntry>& entries, const VoltsTable& vids,
                                const VoltsTable& unlockedVids);

// The finish page's temperature chart: two bars per entry (at the factory voltage, at the stable one).
struct FinishChartBar {
    std::wstring label;
    uint32_t colour;  // COLORREF
    float celsius;
};
std::vector<FinishChartBar> FinishChartBars(const std::vector<VoltageTestEntry>& entries,
                                            const std::vector<StateFigures>& states);
constexpr int kFinishChartBarWidth = 24;
// 56 pixels for every entry and one more.
int FinishChartWidth(size_t entries);

#endif
