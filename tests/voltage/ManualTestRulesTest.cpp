// The manual test's lengths, progress, end of time and temperature limit, and the temperature texts.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/voltage/ManualTestRules.h"
#include "app/voltage/TemperatureTexts.h"

TEST(ManualTestRules, TheComboItemsAndWhatTheStressTestIsGiven)
{
    // Asserted, because the fixed indexes below need exactly four items: 3 is the last and 4 the
    // first past the end.
    ASSERT_EQ(4u, kManualTestLengthCount);
    EXPECT_EQ(180, ManualTestLengthAt(0).seconds);
    EXPECT_EQ(3, ManualTestLengthAt(0).minutes);
    EXPECT_EQ(1800, ManualTestLengthAt(2).seconds);
    EXPECT_EQ(110, ManualTestLengthAt(3).stringId);
    EXPECT_EQ(180, ManualTestLengthAt(3).minutes) << "Ultra Safe: three hours";
    // Both fields of an item hold one length, so changing one alone fails here: 1800 seconds must
    // go with 30 minutes.
    for (const ManualTestLength& l : kManualTestLengths)
        EXPECT_EQ(l.seconds / 60, l.minutes);
    // An index outside 0 to 3, on either side, must give item 0.
    EXPECT_EQ(180, ManualTestLengthAt(-1).seconds) << "no selection: the first item";
    EXPECT_EQ(180, ManualTestLengthAt(4).seconds);
}

TEST(ManualTestRules, ProgressAndTheEndOfTheTime)
{
    struct Case {
        uint64_t elapsedMs;
        int seconds;
        uint32_t scale;
        int progress;
        bool up;
    };
    // Progress is the scaled elapsed time as a percentage of the duration, truncated and capped:
    // 1799 ms of 180000 is 0.99 and gives 0, 1800 gives 1, and 500000 stays at 100. With scale
    // 1000, 90 ms count as 90 seconds of 180, so 50.
    const Case cases[] = {
        {0, 180, 1, 0, false},
        {1799, 180, 1, 0, false},
        {1800, 180, 1, 1, false},
        {90000, 180, 1, 50, false},
        {179999, 180, 1, 99, false},
        {180000, 180, 1, 100, true},
        {500000, 180, 1, 100, true},
        {90, 180, 1000, 50, false},
        {180, 180, 1000, 100, true},
        {90000, 180, 0, 50, false},           // scale 0 counts as 1
        {5000, 0, 1, 0, false},               // no duration: no progress, never up
        {UINT64_MAX / 2, 10800, 4000000000u, 100, true},  // no wrap-around
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.progress, ManualTestProgress(c.elapsedMs, c.seconds, c.scale)) << c.elapsedMs << " of " << c.seconds;
        EXPECT_EQ(c.up, ManualTestTimeUp(c.elapsedMs, c.seconds, c.scale)) << c.elapsedMs << " of " << c.seconds;
    }
}

TEST(ManualTestRules, GraphPointsAndTheTemperatureLimit)
{
    EXPECT_EQ(99, TemperatureGraphPercent(99, 100));
    EXPECT_EQ(47, TemperatureGraphPercent(50, 105)) << "truncated";
    EXPECT_EQ(100, TemperatureGraphPercent(85, 85));
    // A limit of 0 gives 0 percent, where a plain division would have no result.
    EXPECT_EQ(0, TemperatureGraphPercent(50, 0));
    EXPECT_TRUE(AtTemperatureLimit(95, 95)) << "exactly the limit stops the test";
    EXPECT_TRUE(AtTemperatureLimit(96, 95));
    EXPECT_FALSE(AtTemperatureLimit(94, 95));
}

TEST(TemperatureTexts, InTheConfiguredUnit)
{
    EXPECT_EQ(L"95\u00B0C", WholeTemperatureText(95, kUnitCelsius));
    // 95 * 9 / 5 + 32 is exactly 203; 37 gives 98.6, which tells truncation from rounding to 99.
    EXPECT_EQ(L"203\u00B0F", WholeTemperatureText(95, kUnitFahrenheit));
    EXPECT_EQ(L"98\u00B0F", WholeTemperatureText(37, kUnitFahrenheit)) << "whole degrees, truncated";
    EXPECT_EQ(L"61.5\u00B0C", TenthTemperatureText(61.5f, kUnitCelsius));
    EXPECT_EQ(L"142.7\u00B0F", TenthTemperatureText(61.5f, kUnitFahrenheit));
    EXPECT_EQ(L"0.0\u00B0C", TenthTemperatureText(0.0f, kUnitCelsius));

    EXPECT_EQ(L"Temperature Range:  MIN = N/A   MAX = N/A",
              TemperatureRangeText(kNoLowestTemperature, kNoHighestTemperature, kUnitCelsius));
    EXPECT_EQ(L"Temperature Range:  MIN = 41.0\u00B0C   MAX = 77.0\u00B0C", TemperatureRangeText(41, 77, kUnitCelsius));
    // A value one away from the sentinel still reads as N/A, so comparing for equality with the
    // sentinel would fail here. Each side is decided on its own: the other one keeps its number.
    EXPECT_EQ(L"Temperature Range:  MIN = N/A   MAX = 77.0\u00B0C",
              TemperatureRangeText(kNoLowestTemperature + 1, 77, kUnitCelsius));
    EXPECT_EQ(L"Temperature Range:  MIN = 41.0\u00B0C   MAX = N/A",
              TemperatureRangeText(41, kNoHighestTemperature - 1, kUnitCelsius));
}
