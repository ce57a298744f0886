// While a voltage optimization run's worker has not ended (a Stop that gave up waiting for it), that worker
// alone drives the cores' states and the power-scheme guard, and it restores management at its own end:
// the management switch, the manual voltage test and a new run of the wizard say why they are not
// available and do nothing until then.
#ifndef TARNWICK_APP_VOLTAGE_VOLTAGERUNGATE_H
#define TARNWICK_APP_VOLTAGE_VOLTAGERUNGATE_H

#include "app/AppServices.h"

// The message shown meanwhile.
extern const wchar_t* const kRunStillEndingText;

// True, after telling the user, while the run's worker still runs; false when the caller may go on.
bool RefuseWhileRunEnds(const AppServices& services);

#endif
