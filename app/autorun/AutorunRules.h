// The fixed parts of the autostart entry and the small decisions around it, free of windows.h so that
// they are tested natively: the Run value before Windows Vista, the log-on task from Windows Vista on.
#ifndef TARNWICK_APP_AUTORUN_AUTORUNRULES_H
#define TARNWICK_APP_AUTORUN_AUTORUNRULES_H

#include <cstdint>
#include <string>

// The Run value under HKEY_LOCAL_MACHINE (the key is opened, never created).
extern const wchar_t kRunKeyPath[];
extern const wchar_t kRunValueName[];

// The log-on task in the Task Scheduler's root folder.
extern const wchar_t kTaskFolder[];
extern const wchar_t kTaskName[];
extern const wchar_t kTaskAuthor[];
extern const wchar_t kTaskNoTimeLimit[];
extern const wchar_t kTaskTriggerId[];
extern const wchar_t kTaskStartBoundary[];
extern const wchar_t kTaskEndBoundary[];
// The task runs for every member of the built-in Users group.
extern const wchar_t kTaskUsersGroupSid[];

// The argument with which the log-on entry starts the program ("/logon"): such a start checks the
// program's location again before it loads anything.
extern const wchar_t kLogonStartArgument[];
// The Run value's data: the program's path in quotes, then the argument.
std::wstring RunValueData(const std::wstring& programPath);
// True when the program's arguments (its command line without its own path) hold the argument.
bool IsLogonStart(const std::wstring& arguments);

// The trigger's delay in the task's duration form: "PT10S" for 10 seconds.
std::wstring FormatTaskDelay(int seconds);

// COM security can be set once per process: a later call answers RPC_E_TOO_LATE, and the settings made
// first stay in force, which serves the Task Scheduler as well. Every other failure is one.
constexpr int32_t kRpcTooLate = static_cast<int32_t>(0x80010119);
bool ComSecurityUsable(int32_t hr);

#endif
