// The start-up's decisions: which Windows versions it tells apart, the driver's bounded retry, and what a
// power-source message means.
#include <gtest/gtest.h>

#include "app/AppTexts.h"
#include "app/StartupRules.h"

TEST(StartupRules, WindowsVersions)
{
    struct Case {
        unsigned major, minor;
        bool beforeXp, vista;
    };
    const Case cases[] = {
        {4, 10, true, false},  // Windows 98
        {5, 0, true, false},   // Windows 2000
        {5, 1, false, false},  // XP
        {5, 2, false, false},  // XP x64, Server 2003
        {6, 0, false, true},   // Vista
        {6, 1, false, true},   // 7 (what Wine reports)
        {10, 0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBeforeWindowsXp(c.major, c.minor), c.beforeXp) << c.major << "." << c.minor;
        EXPECT_EQ(IsVistaOrLater(c.major), c.vista) << c.major << "." << c.minor;
    }
}

TEST(StartupRules, DriverRetriesStopAtTheFirstSuccessAndPauseAfterEveryFailure)
{
    struct Case {
        int succeedsOn;  // 0: never
        int result, opens, pauses;
    };
    const Case cases[] = {
        {1, 1, 1, 0},
        {3, 3, 3, 2},
        {kDriverOpenTries, kDriverOpenTries, kDriverOpenTries, kDriverOpenTries - 1},
        {kDriverOpenTries + 1, 0, kDriverOpenTries, kDriverOpenTries},  // too late: every try failed
        {0, 0, kDriverOpenTries, kDriverOpenTries},                     // the last failure pauses too
    };
    for (const Case& c : cases) {
        int opens = 0, pauses = 0;
        const int result = OpenWithRetries(
            kDriverOpenTries, [&] { return ++opens == c.succeedsOn; }, [&] { ++pauses; });
        EXPECT_EQ(result, c.result) << "succeeds on " << c.succeedsOn;
        EXPECT_EQ(opens, c.opens) << "succeeds on " << c.succeedsOn;
        EXPECT_EQ(pauses, c.pauses) << "succeeds on " << c.succeedsOn;
    }
}

TEST(StartupRules, OnlyOneMeansAcPower)
{
    EXPECT_EQ(PowerSourceOfMessage(1), 1);
    for (long long other : {0LL, 255LL, 2LL, -1LL, 0x100000001LL})
        EXPECT_EQ(PowerSourceOfMessage(other), 0) << other;
}

// The main window's warning of cores that do not run their state: the first sentence heads it, then one
// line per core as the debug log has it, whether or not what the core runs could be read.
TEST(StartupRules, TheWarningOfCoresOffTheirStateNamesEachCore)
{
    CoreOffTable read;
    read.core = 1;
    read.fid = 0x0C;
    read.vid = 0x29;
    read.runningFid = 0x08;
    read.runningVid = 0x17;
    CoreOffTable unread;
    unread.core = 2;
    unread.fid = 6;
    unread.vid = 0x19;
    const std::wstring text = CoresOffTableText({read, unread});
    EXPECT_EQ(text.find(L"A write of a processor core's state did not take.\n"), 0u);
    EXPECT_NE(text.find(L"\nCPU[1]: the write of FID 0xc, VID 0x29 did not take; it runs FID 0x8, VID 0x17 now.\n"),
              std::wstring::npos)
        << text;
    EXPECT_NE(text.find(L"\nCPU[2]: the write of FID 0x6, VID 0x19 did not take; what it runs now could not be read.\n"),
              std::wstring::npos)
        << text;
    EXPECT_EQ(text.find(L"does not run"), std::wstring::npos) << "a core may run the state all the same: " << text;
}
