/*
 * Computes what the wizard shows from plain values, without touching windows or the engine.
 * StableVoltageOf is the one place that decides whether an entry has a stable voltage; the rows,
 * the count and the any-test all go through it, so they cannot disagree. Rows and chart bars are
 * built from an entry and the figures of the state behind it, which the caller has to pair up.
 */
#include "app/voltage/VoltageWizardRules.h"

#include <cwchar>

#include "app/voltage/TemperatureTexts.h"
#include "engine/cpu/CpuCodes.h"

namespace {

// Formats into a fixed 64-character buffer; a text that does not fit gives an empty string instead
// of a cut one.
template <typename... Args>
std::wstring Formatted(const wchar_t* format, Args... args)
{
    wchar_t text[64];
    const int n = std::swprintf(text, sizeof text / sizeof text[0], format, args...);
    return n < 0 ? std::wstring() : std::wstring(text, static_cast<size_t>(n));
}

std::wstring TwoDigits(int64_t n)
{
    // Only pads: a number above 9 keeps all its digits, so 130 stays 130.
    return (n > 9 ? L"" : L"0") + std::to_wstring(n);
}

// COLORREF keeps blue in the high byte and red in the low one, so this is a blue and the next a
// yellow.
constexpr uint32_t kFactoryBarColour = 0xFF4040;
constexpr uint32_t kStableBarColour = 0x40FFFF;

}  // namespace

int64_t EstimatedRunSeconds(int totalTests, const WizardTestLength& length)
{
    // Widened before the multiplication so that a large count cannot overflow int; 20 tests of 630
    // seconds give 12600.
    return totalTests > 0 ? static_cast<int64_t>(totalTests) * length.estimateSeconds : 0;
}

std::wstring FormatEstimatedDuration(int64_t seconds)
{
    // Whole minutes, rounded down, with negative input taken as 0: 12600 seconds are 210 minutes,
    // shown as "03h:30min".
    const int64_t minutes = seconds > 0 ? seconds / 60 : 0;
    const int64_t hours = minutes / 60;
    return TwoDigits(hours) + L"h:" + TwoDigits(minutes % 60) + L"min";
}

WizardPagePlan PlanWizardPages(bool resume)
{
    // Without the intro page the other two each move up by one index.
    return resume ? WizardPagePlan{false, 0, 1} : WizardPagePlan{true, 1, 2};
}

VoltsTable VoltsOf(const std::vector<VidChoice*>& table)
{
    VoltsTable volts;
    volts.reserve(table.size());
    // A null row must still add an element, or every later VID index would point at the wrong
    // volts.
    for (const VidChoice* v : table)
        volts.push_back(v != nullptr ? v->volts : 0.0f);
    return volts;
}

StableVoltage StableVoltageOf(const VoltageTestEntry& e, const VoltsTable& vids, const VoltsTable& unlockedVids)
{
    StableVoltage s;
    // The index means something only in the table it was stored for, so the table is chosen before
    // the range check.
    const VoltsTable& table = e.unlockedVids ? unlockedVids : vids;
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. On
    // failure the defaults are returned: not found, index -1.
    if (e.stableVidIndex < 0 || static_cast<size_t>(e.stableVidIndex) >= table.size())
        return s;
    s.found = true;
    s.tableSelector = e.unlockedVids ? 1 : 0;
    s.vidIndex = e.stableVidIndex;
    s.volts = table[static_cast<size_t>(e.stableVidIndex)];
    return s;
}

std::wstring MultiplierCell(float multiplier) { return Formatted(L"%2.1fx", static_cast<double>(multiplier)); }

std::wstring FrequencyCell(uint32_t khz) { return Formatted(L"%d MHz", static_cast<int>(SnapFrequencyMHz(khz))); }

std::wstring VoltsCell(float volts) { return Formatted(L"%1.3fV", static_cast<double>(volts)); }

std::wstring StableVoltsCell(const StableVoltage& stable) { return stable.found ? VoltsCell(stable.volts) : L"N/A"; }

std::vector<std::wstring> RunPageRow(const VoltageTestEntry& e, const StateFigures& state, const VoltsTable& vids,
                                     const VoltsTable& unlockedVids)
{
    // The cells stand in the order of the page's columns.
    return {MultiplierCell(state.multiplier), FrequencyCell(state.khz), VoltsCell(state.factoryVolts),
            StableVoltsCell(StableVoltageOf(e, vids, unlockedVids)), e.done ? L"Done" : L""};
}

std::vector<std::wstring> FinishPageRow(const VoltageTestEntry& e, const StateFigures& state,
                                        const VoltsTable& vids, const VoltsTable& unlockedVids, int unit)
{
    return {MultiplierCell(state.multiplier),
            FrequencyCell(state.khz),
            VoltsCell(state.factoryVolts),
            StableVoltsCell(StableVoltageOf(e, vids, unlockedVids)),
            TenthTemperatureText(e.firstMaxTemperature, unit),
            TenthTemperatureText(e.bestMaxTemperature, unit)};
}

bool AnyStableVoltage(const std::vector<VoltageTestEntry>& entries, const VoltsTable& vids,
                      const VoltsTable& unlockedVids)
{
    // Stops at the first entry that has one; an empty list gives false.
    for (const VoltageTestEntry& e : entries)
        if (StableVoltageOf(e, vids, unlockedVids).found)
            return true;
    return false;
}

int EntriesWithoutStableVoltage(const std::vector<VoltageTestEntry>& entries, const VoltsTable& vids,
                                const VoltsTable& unlockedVids)
{
    int n = 0;
    for (const VoltageTestEntry& e : entries)
        n += StableVoltageOf(e, vids, unlockedVids).found ? 0 : 1;
    return n;
}

std::vector<FinishChartBar> FinishChartBars(const std::vector<VoltageTestEntry>& entries,
                                            const std::vector<StateFigures>& states)
{
    std::vector<FinishChartBar> bars;
    for (size_t i = 0; i < entries.size(); ++i) {
        // States are matched to entries by position; an entry beyond the end of the states keeps
        // its bars, with a frequency of 0.
        const uint32_t khz = i < states.size() ? states[i].khz : 0;
        bars.push_back({Formatted(L" %d MHz", static_cast<int>(SnapFrequencyMHz(khz))), kFactoryBarColour,
                        entries[i].firstMaxTemperature});
        // The second bar has no label, so the frequency stands once for each pair.
        bars.push_back({L"", kStableBarColour, entries[i].bestMaxTemperature});
    }
    return bars;
}

// For 3 entries this gives 56 * 4 = 224 pixels.
int FinishChartWidth(size_t entries) { return static_cast<int>(56 * (entries + 1)); }
