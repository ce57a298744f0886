// The system's save dialog, as every save the program offers shows it (the debug log, the P-state times).
#ifndef TARNWICK_APP_SAVEFILEDIALOG_H
#define TARNWICK_APP_SAVEFILEDIALOG_H

#include <windows.h>

#include <string>

// Asks the user where to save a file. A shortcut (.lnk) the user picks is the file chosen, never the file it
// leads to (the save then replaces the shortcut); an existing file is replaced only when the user agrees.
// Empty when the user cancelled.
std::wstring ChooseSaveFile(HWND owner, const wchar_t* filter);

// The dialog's flags, as ChooseSaveFile gives them.
DWORD SaveDialogFlags();

#endif
