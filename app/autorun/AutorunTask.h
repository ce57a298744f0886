// The log-on task through the Task Scheduler 2.0 interfaces, for Autorun.cpp (which decides whether a task
// may be made at all).
#ifndef TARNWICK_APP_AUTORUN_AUTORUNTASK_H
#define TARNWICK_APP_AUTORUN_AUTORUNTASK_H

#include <string>

// Registers the task for this program path and start-up delay: 0 when registered, 1 on any failure.
int RegisterLogonTask(const std::wstring& programPath, int startupDelaySec);

#endif
