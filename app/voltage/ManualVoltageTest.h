// The manual voltage test of one P-state at one VID, as the P-state list runs it: every core held at the
// state's FID and that VID with the governor off, the test dialog (which checks at each start that every
// core runs the state), and afterwards every core back at the table's FID/VID of the state it ran before,
// with management as it was. One at a time, on the user-interface thread.
#ifndef TARNWICK_APP_VOLTAGE_MANUALVOLTAGETEST_H
#define TARNWICK_APP_VOLTAGE_MANUALVOLTAGETEST_H

#include "app/AppServices.h"
#include "platform/afx/afx.h"

// Runs the test modally over parent; 1 when it passed (the caller may apply the VID), otherwise 0 (also
// when it is not available while a voltage optimization run still ends, or the log-on ended before or
// meanwhile).
int RunManualVoltageTest(const AppServices& services, CWnd* parent, int vid, int stateIndex);

// The end of the log-on: a manual test that runs is ended before this returns: its stress test stopped
// and waited for at most waitMs, every core set to the table's FID/VID of the state it ran before and the
// governor left off. The test's own end, should it still come, changes nothing more. False when none ran.
bool EndManualVoltageTestForLogOff(DWORD waitMs);

#endif
