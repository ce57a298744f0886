// The application's fixed English texts (the ones that do not come from the string table), in one place.
#ifndef TARNWICK_APP_APPTEXTS_H
#define TARNWICK_APP_APPTEXTS_H

#include <string>
#include <vector>

#include "engine/cpu/DebugLog.h"

#include "app/UserFile.h"
#include "app/autorun/ProgramLocationRule.h"

// The single-instance mutex: global, so that it covers every log-on session of the machine.
extern const wchar_t kSingleInstanceMutexName[];
// The main window's caption and dialog class, by which a second start finds the first.
extern const wchar_t kMainWindowTitle[];
extern const wchar_t kDialogClassName[];

extern const wchar_t kOldWindowsText[];
extern const wchar_t kOldWindowsCaption[];
extern const wchar_t kRichEditLibrary[];
extern const wchar_t kRichEditMissingText[];
extern const wchar_t kDriverLoadErrorText[];
extern const wchar_t kDriverLoadErrorCaption[];
// Kestramil.sys refused before anything was loaded, naming the file: missing (or unreadable), or not the
// driver this Tarnwick.exe was built with.
std::wstring DriverFileRefusedText(bool missing, const std::wstring& driverPath);

// The main window's warning of the cores that do not run the state Tarnwick wrote to them: its caption, and
// its text with one line per core.
extern const wchar_t kCoresOffTableCaption[];
std::wstring CoresOffTableText(const std::vector<CoreOffTable>& cores);

// The notification-area menu.
extern const wchar_t kTrayShowText[];
extern const wchar_t kTrayHideText[];
extern const wchar_t kTrayPowerMonitorText[];
extern const wchar_t kTrayExitText[];

// The first-run dialogs' captions (as their templates have them), by which tools and tests find them.
extern const wchar_t kEulaDialogTitle[];
extern const wchar_t kNoticeDialogTitle[];

// A save that did not end Saved: the page's own message, and for a folder that could not be trusted, why
// nothing was saved.
std::wstring NotSavedText(const std::wstring& pageMessage, SaveResult result);

// Autostart refused because the place Tarnwick runs from is not protected, with the reason in the words.
std::wstring UnprotectedLocationText(LocationVerdict verdict);
extern const wchar_t kUnprotectedLocationCaption[];
// A start by the log-on entry from such a place: nothing is loaded and the program ends.
std::wstring LogonLocationRefusedText(LocationVerdict verdict);
extern const wchar_t kLogonLocationRefusedCaption[];

#endif
