// The program's message box: MessageBox's text, caption and MB_ flags shown in the task-dialog look,
// the text's first sentence as the large main instruction and the rest as the content below it.
#ifndef TARNWICK_CONTROLS_SHOWTASKMESSAGEBOX_H
#define TARNWICK_CONTROLS_SHOWTASKMESSAGEBOX_H

#include <windows.h>

// Runs the box modally on the calling (user-interface) thread. Returns the command that ended it (IDOK,
// IDCANCEL also for Esc and the close box, IDRETRY, IDYES, IDNO), or -1 when it could not be created.
// A null caption shows the program's name. Only the icon and button bits of the flags are used.
int ShowTaskMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags);

#endif
