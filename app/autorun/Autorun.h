// Autostart at log-on. Before Windows Vista it is a value under the machine's Run key; from Windows Vista
// on it is a Task Scheduler task that starts the program with the highest rights at the log-on of every
// member of Users, after the start-up delay. The Settings page turns it on and off at once; start-up asks
// whether it is on (CConfigStore::m_autorun). Every operation runs on the user-interface thread and names
// this process's own program file; none of them shows anything.
//
// Because the entry starts the program elevated for whoever logs on, it is made only when the program
// file and its folder are protected (ProgramLocationRule); otherwise it is refused and the caller asks
// the user to move Tarnwick into a protected folder such as Program Files.
#ifndef TARNWICK_APP_AUTORUN_AUTORUN_H
#define TARNWICK_APP_AUTORUN_AUTORUN_H

#include "app/autorun/ProgramLocationRule.h"

// The Run value ("ZANTO_Tarnwick", the program's full path). 1 for success, 0 for failure: the program
// path cannot be read, is 255 characters or more, the location is not protected, or the Run key cannot be
// opened or written.
int SetAutorunValue();
// 1 when the value exists, whichever program it names.
int IsAutorunValueSet();
// 1 when the value is gone afterwards.
int DeleteAutorunValue();

// The log-on task "Tarnwick" in the root folder, as the Task Scheduler's own operations answer: 0 when
// the task was registered, 1 on any failure (the location is not protected, the Task Scheduler cannot be
// reached, a part of the definition is refused). A task of that name is replaced; a failed creation
// registers nothing.
int CreateAutorunTask(int startupDelaySec);
// 1 when a task of that name exists in the root folder, else 0.
int IsAutorunTaskRegistered();
// 0 when the deletion was asked for (whether a task was there or not), 1 when the Task Scheduler cannot
// be reached.
int DeleteAutorunTask();

// What turning autostart on or off came to.
enum class AutorunChange { Done, Failed, UnprotectedLocation };

// The Settings page's tick: the task from Windows Vista on (with the delay in force), the Run value
// before. UnprotectedLocation when the location check refused (*verdict, when given, says why); nothing
// was made then.
AutorunChange TurnAutorunOn(bool vistaOrLater, int startupDelaySec, LocationVerdict* verdict = nullptr);
AutorunChange TurnAutorunOff(bool vistaOrLater);
// Start-up's question: 1 when the entry of this Windows version exists.
int IsAutorunRegistered(bool vistaOrLater);

#endif
