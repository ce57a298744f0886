// The wizard's estimate, its pages, and what the run and finish pages show and apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/voltage/TemperatureTexts.h"
#include "app/voltage/VoltageWizardRules.h"

// Planned tests times the estimate for one test gives the seconds, which are then cut down to
// whole hours and minutes. The middle length is 10 minutes plus 30 seconds, so 12 * 630 = 7560
// seconds, shown as 02h:06min.
TEST(VoltageWizardRules, EstimatedDurations)
{
    // Twelve planned tests, the three lengths.
    EXPECT_EQ(L"00h:42min", FormatEstimatedDuration(EstimatedRunSeconds(12, kWizardTestLengths[0])));
    EXPECT_EQ(L"02h:06min", FormatEstimatedDuration(EstimatedRunSeconds(12, kWizardTestLengths[1])));
    EXPECT_EQ(L"04h:06min", FormatEstimatedDuration(EstimatedRunSeconds(12, kWizardTestLengths[2])));
    EXPECT_EQ(L"03h:05min", FormatEstimatedDuration(3 * 3600 + 5 * 60 + 59)) << "seconds are not shown";
    // Hours neither wrap into days at 24 nor stop at two digits; two is only the padded minimum.
    EXPECT_EQ(L"130h:00min", FormatEstimatedDuration(130 * 3600));
    EXPECT_EQ(L"10h:10min", FormatEstimatedDuration(10 * 3600 + 10 * 60));
    EXPECT_EQ(L"00h:00min", FormatEstimatedDuration(0));
    EXPECT_EQ(0, EstimatedRunSeconds(0, kWizardTestLengths[1]));
    // A negative count gives zero as well, so no negative duration reaches the formatter.
    EXPECT_EQ(0, EstimatedRunSeconds(-3, kWizardTestLengths[1]));
    for (const WizardTestLength& l : kWizardTestLengths)
        EXPECT_EQ(l.minutes * 60 + 30, l.estimateSeconds) << "the test and its cool-down";
    EXPECT_EQ(10, kWizardTestLengths[1].minutes) << "the checked radio is the session's default";
}

TEST(VoltageWizardRules, AResumedRunLeavesTheIntroPageOut)
{
    // The indices count from zero over the pages really present, so without the intro page the run
    // and finish pages each move down by one.
    const WizardPagePlan fresh = PlanWizardPages(false);
    EXPECT_TRUE(fresh.intro);
    EXPECT_EQ(1, fresh.runIndex);
    EXPECT_EQ(2, fresh.finishIndex);
    const WizardPagePlan resumed = PlanWizardPages(true);
    EXPECT_FALSE(resumed.intro);
    EXPECT_EQ(0, resumed.runIndex);
    EXPECT_EQ(1, resumed.finishIndex);
}

namespace {

const VoltsTable kVids = {0.700f, 0.725f, 0.750f, 0.775f};
// Longer than kVids on purpose: indices 4 and 5 exist only here, so a lookup in the wrong table
// changes the result.
const VoltsTable kUnlocked = {0.500f, 0.520f, 0.540f, 0.560f, 0.580f, 0.600f};

// The two temperatures differ so that a row or chart that swapped them would fail.
VoltageTestEntry Entry(int stable, bool unlocked = false, bool done = true)
{
    VoltageTestEntry e;
    e.stableVidIndex = stable;
    e.unlockedVids = unlocked;
    e.done = done;
    e.firstMaxTemperature = 71.5f;
    e.bestMaxTemperature = 64.0f;
    return e;
}

}  // namespace

// The cell text is made from the same StableVoltage that carries the table selector and index, so
// the display and the choice to apply rest on one lookup. Entry(4) would read 0.580V if it were
// looked up in the unlocked table; in its own four-row table it is not found.
TEST(VoltageWizardRules, WhatIsShownIsWhatIsApplied)
{
    struct Case {
        VoltageTestEntry entry;
        bool found;
        int selector;
        const wchar_t* cell;
    };
    const Case cases[] = {
        {Entry(1), true, 0, L"0.725V"},
        {Entry(0), true, 0, L"0.700V"},
        // Indices of an entry restored with unlocked VIDs point into the unlocked table: that is the voltage
        // that was tested, shown and applied.
        {Entry(5, true), true, 1, L"0.600V"},
        {Entry(-1), false, 0, L"N/A"},
        {Entry(4), false, 0, L"N/A"},  // beyond its table: damaged stored data
        {Entry(-7, true), false, 0, L"N/A"},
    };
    for (const Case& c : cases) {
        const StableVoltage s = StableVoltageOf(c.entry, kVids, kUnlocked);
        EXPECT_EQ(c.found, s.found) << c.entry.stableVidIndex;
        EXPECT_EQ(c.cell, StableVoltsCell(s)) << c.entry.stableVidIndex;
        // Without a stable voltage the selector and index carry no meaning here, so they are
        // compared only for found cases.
        if (c.found) {
            EXPECT_EQ(c.selector, s.tableSelector);
            EXPECT_EQ(c.entry.stableVidIndex, s.vidIndex);
        }
    }
}

TEST(VoltageWizardRules, TheEnginesVidTableIndexByIndex)
{
    // A row the engine's table lacks keeps its place as 0 V, so an entry's index still names the row the
    // search tested.
    VidChoice low{0x20, 0.700f};
    VidChoice high{0x22, 0.750f};
    // If the null row were dropped, 0.750 V would move to index 1 and an entry holding index 2
    // would find nothing.
    const std::vector<VidChoice*> table = {&low, nullptr, &high};
    const VoltsTable volts = VoltsOf(table);
    EXPECT_EQ((VoltsTable{0.700f, 0.0f, 0.750f}), volts);
    EXPECT_EQ(L"0.750V", StableVoltsCell(StableVoltageOf(Entry(2), volts, {})));
    EXPECT_TRUE(VoltsOf({}).empty());
}

TEST(VoltageWizardRules, RowsOfTheRunAndFinishPages)
{
    // The frequency is in kHz: 2000000 is shown as 2000 MHz.
    const StateFigures state{9.5f, 2000000, 1.05f};
    const std::vector<std::wstring> run = RunPageRow(Entry(2), state, kVids, kUnlocked);
    EXPECT_EQ((std::vector<std::wstring>{L"9.5x", L"2000 MHz", L"1.050V", L"0.750V", L"Done"}), run);
    // An unfinished entry leaves the status cell empty, while its missing voltage still reads N/A.
    EXPECT_EQ(L"", RunPageRow(Entry(-1, false, false), state, kVids, kUnlocked)[4]);
    EXPECT_EQ(L"N/A", RunPageRow(Entry(-1, false, false), state, kVids, kUnlocked)[3]);

    const std::vector<std::wstring> finish = FinishPageRow(Entry(2), state, kVids, kUnlocked, kUnitCelsius);
    EXPECT_EQ((std::vector<std::wstring>{L"9.5x", L"2000 MHz", L"1.050V", L"0.750V", L"71.5\u00B0C", L"64.0\u00B0C"}),
              finish);
    // 71.5 * 9 / 5 + 32 = 160.7; the stored temperature stays in Celsius and is converted for
    // display.
    EXPECT_EQ(L"160.7\u00B0F", FinishPageRow(Entry(2), state, kVids, kUnlocked, kUnitFahrenheit)[4]);
}

TEST(VoltageWizardRules, FinishIsOfferedOnlyWhenAVoltageWasFound)
{
    EXPECT_FALSE(AnyStableVoltage({}, kVids, kUnlocked));
    EXPECT_FALSE(AnyStableVoltage({Entry(-1), Entry(9)}, kVids, kUnlocked));
    EXPECT_TRUE(AnyStableVoltage({Entry(-1), Entry(3)}, kVids, kUnlocked));
}

TEST(VoltageWizardRules, EntriesThatKeepTheirVoltageAreCounted)
{
    EXPECT_EQ(0, EntriesWithoutStableVoltage({}, kVids, kUnlocked));
    // Index 0 is a valid row, so it must count as found.
    EXPECT_EQ(0, EntriesWithoutStableVoltage({Entry(3), Entry(0)}, kVids, kUnlocked));
    EXPECT_EQ(2, EntriesWithoutStableVoltage({Entry(-1), Entry(3), Entry(9)}, kVids, kUnlocked))
        << "an index outside the table is no stable voltage either";
}

TEST(VoltageWizardRules, TheFinishChart)
{
    // One entry adds 56 to the 56 an empty chart already has.
    EXPECT_EQ(112, FinishChartWidth(1));
    EXPECT_EQ(56, FinishChartWidth(0));
    // Entries and states pair up by position, and each entry gives two bars: first maximum
    // temperature, then best. Only the first of the pair has a label, so bars[2] opens the second
    // entry, which gets its bars even without a stable voltage.
    const std::vector<FinishChartBar> bars =
        FinishChartBars({Entry(1), Entry(-1)}, {{6.0f, 1000000, 0.9f}, {12.0f, 2000000, 1.2f}});
    ASSERT_EQ(4u, bars.size());
    EXPECT_EQ(L" 1000 MHz", bars[0].label);
    EXPECT_EQ(0xFF4040u, bars[0].colour);
    EXPECT_FLOAT_EQ(71.5f, bars[0].celsius);
    EXPECT_EQ(L"", bars[1].label);
    EXPECT_EQ(0x40FFFFu, bars[1].colour);
    EXPECT_FLOAT_EQ(64.0f, bars[1].celsius);
    EXPECT_EQ(L" 2000 MHz", bars[2].label);
}
