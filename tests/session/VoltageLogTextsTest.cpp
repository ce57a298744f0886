// The voltage-test log's texts as the worker fills them in, and the layout of a line.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/session/VoltageLogTexts.h"

// Each expected string is compared whole, so a change to a text's wording, spacing or number of
// decimals fails here. The formatters differ by the values they put in: ratio, MHz and volts;
// ratio and MHz; state and MHz; or none.
TEST(VoltageLogTexts, FilledInAsTheStringTableFormatsThem)
{
    // The ratio gets one decimal and the voltage three, so 12.0f gives 12.0x and 1.225f gives
    // 1.225V.
    EXPECT_EQ(L"Starting testing of FID: 12.0x (2000 MHz) - default voltage: 1.225V",
              FormatLogFidVolts(kLogStartingFid, 12.0f, 2000, 1.225f));
    EXPECT_EQ(L"Stress test begin for FID: 6.0x (1000 MHz) at voltage: 0.925V",
              FormatLogFidVolts(kLogStressBegin, 6.0f, 1000, 0.925f));
    EXPECT_EQ(L"Setting CPU to FID: 9.5x (1900 MHz) and VID: 1.100V",
              FormatLogFidVolts(kLogSettingCpu, 9.5f, 1900, 1.1f));
    EXPECT_EQ(L"Stress test PASSED for FID: 8.0x (1333 MHz) and Voltage: 1.000V - marking the voltage as stable",
              FormatLogFidVolts(kLogPassed, 8.0f, 1333, 1.0f));
    // Four decimals must be rounded, not cut off: 0.9875f shows as 0.988V.
    EXPECT_EQ(L"Stress test FAILED for FID: 8.0x (1333 MHz) and Voltage: 0.988V - terminating FID session",
              FormatLogFidVolts(kLogFailed, 8.0f, 1333, 0.9875f));
    // 1.0625 is exact in binary, a true tie between 1.062 and 1.063; the expected text takes the
    // even last digit.
    EXPECT_EQ(L"Voltage optimization for FID: 10.0x (1667 MHz) is complete, lowest stable VID is: 1.062V",
              FormatLogFidVolts(kLogComplete, 10.0f, 1667, 1.0625f));
    EXPECT_EQ(L"Encountered unknown error during voltage test phase, abandoning test for FID: 12.0x (2000 MHz)",
              FormatLogFid(kLogUnknownError, 12.0f, 2000));
    EXPECT_EQ(L"Fatal error for P-State 3 (frequency 1333) - unable to find stable voltage!  Make sure your hardware is "
              L"not malfunctioning and that you are not undervolting your CPU in the BIOS",
              FormatLogState(kLogFatal, 3, 1333));
    EXPECT_EQ(L"Continuing Stress test at P-State 4 (frequency 1500 MHz)", FormatLogState(kLogContinuing, 4, 1500));
    EXPECT_EQ(L"P-State 5 (frequency 2133 MHz) cannot be tested - the CPU does not run it even at its default "
              L"voltage, which is kept",
              FormatLogState(kLogNotTestable, 5, 2133));
    EXPECT_EQ(L"CPU Cooldown / Recovery Log Cache flush for 30 seconds...", FormatLogCooldown(30));
    EXPECT_EQ(L"Maximum temperature reached during the test: 71.5\u00B0C", FormatLogMaxTemperature(71.5f));
    // The value for a missing reading is formatted like any other number, with no special text.
    EXPECT_EQ(L"Maximum temperature reached during the test: -100000.0\u00B0C", FormatLogMaxTemperature(-100000.0f))
        << "no reading during the test";
    EXPECT_EQ(L"Voltage Test Session Started", FormatLogPlain(kLogSessionStarted));
    EXPECT_EQ(L"Test session terminated per user request", FormatLogPlain(kLogTerminated));
    EXPECT_EQ(L"Disabling Automatic CPU Performance Management", FormatLogPlain(kLogDisabling));
    EXPECT_EQ(L"Voltage Optimization Session Resuming after Crash", FormatLogPlain(kLogResuming));
}

TEST(VoltageLogTexts, AFieldOfTheWrongKindIsNeverFilledIn)
{
    // This text takes two integers, a state and a frequency, as its FormatLogState call above
    // shows. Given ratio, MHz and volts instead, the formatter returns an empty string.
    EXPECT_EQ(L"", FormatLogFidVolts(kLogFatal, 1, 2, 3));
    EXPECT_EQ(L"", FormatLogFidVolts(kLogNotTestable, 1, 2, 3));
    EXPECT_EQ(L"", FormatLogState(kLogStartingFid, 1, 2));
    EXPECT_EQ(L"", FormatLogPlain(kLogCooldown));
    // The passed text also needs a voltage, which FormatLogFid has no argument for.
    EXPECT_EQ(L"", FormatLogFid(kLogPassed, 1, 2));
    // An id without a text gives an empty string, not a null pointer.
    EXPECT_STREQ(L"", VoltageLogText(999));
}

TEST(VoltageLogTexts, PathsAreTakenAsTheyAre)
{
    // The %s and %d inside the path must come out unchanged, so the path may never serve as a
    // format itself.
    EXPECT_EQ(L"Log file name: C:\\Users\\a%sb%d\\cpu_stress_test_log.txt",
              FormatLogFileName(L"C:\\Users\\a%sb%d\\cpu_stress_test_log.txt"));
    EXPECT_EQ(L"Log file name: ", FormatLogFileName(L""));
}

TEST(VoltageLogTexts, LineLayout)
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 11 prints as Dec.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 6;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(L"Dec/06/2026 09:05:07", FormatLogTimestamp(&t));
    EXPECT_EQ(L"", FormatLogTimestamp(nullptr));
    // The message's percent signs stay literal, and the line brings its own CR LF.
    EXPECT_EQ(L"[Dec/06/2026 09:05:07] - 50% of %s\r\n", FormatLogLine(L"Dec/06/2026 09:05:07", L"50% of %s"));
    EXPECT_EQ(std::wstring(84, L'*'), LogSeparatorText());
}
