// The manual voltage test of one P-state at one VID, as the P-state list runs it: every core held at the
// state's FID and that VID with the governor off, the test dialog (which checks at each start that every
// core runs the state), and afterwards every core back at the table's FID/VID of the state it ran before,
// with management as it was. One at a time, on the user-interface thread.
#ifndef TARNWICK_APP_VOLTAGE_MANUALVOLTAGETEST_H
#define TARNWICK_APP_VOLTAGE_MANUALVOLTAGETEST_H

#include <vector>

#include "app/AppServices.h"
#include "platform/afx/afx.h"

// Runs the test modally over parent; 1 when it passed (the caller may apply the VID), otherwise 0 (also
// when it is not available while a voltage optimization run still ends, or the log-on ended before or
// meanwhile).
int RunManualVoltageTest(const AppServices& services, CWnd* parent, int vid, int stateIndex);

// The end of the log-on, first step, which waits for nothing: a manual test that runs is ended for it (its
// own end, should it still come, changes nothing more) and the table state each core ran before it is
// returned, for the end's own restore of the cores (empty when no test ran). The engine, ended too, takes no
// manual state from then on.
std::vector<int> ManualVoltageTestStatesForLogOff();
// The end of the log-on, once the cores are restored: the stress test of a test ended for it stopped and
// waited for at most waitMs.
void EndManualVoltageTestForLogOff(DWORD waitMs);

#endif
