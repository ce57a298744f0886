// The start-up's decisions: which Windows versions it tells apart, the driver's bounded retry, and what a
// power-source message means.
#include <gtest/gtest.h>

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
