// Ending the program as its user does, through the menu's "Exit", and expecting the orderly end: the
// process ends in time with the exit code 0.
#ifndef TARNWICK_TESTS_E2E_CLEANEXIT_H
#define TARNWICK_TESTS_E2E_CLEANEXIT_H

#include <gtest/gtest.h>

#include "app/CVelthorncascadeDlg.h"
#include "tests/e2e/E2eHarness.h"

namespace e2e {

inline void ExitCleanly(ProgramRun& run, HWND window)
{
    EXPECT_TRUE(Command(window, ID_TRAY_EXIT));
    DWORD code = 0xDEAD;
    ASSERT_TRUE(run.WaitForExit(&code)) << "ends after Exit";
    EXPECT_EQ(code, 0u);
}

}  // namespace e2e

#endif
