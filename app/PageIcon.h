// The program's own icons as its pages and dialogs show them beside their headings and labels, and as its
// top-level windows show them in their title bars.
#ifndef TARNWICK_APP_PAGEICON_H
#define TARNWICK_APP_PAGEICON_H

#include <windows.h>

class CStaticST;

// Gives the label the icon of the program's resources with this id, loaded anew (the label owns it) at
// 32 by 32 pixels, or smaller when the label's client area is smaller, so that the label shows it whole.
// False when there is no such icon (the label is left as it was).
bool ShowPageIcon(CStaticST& label, UINT id);

// Gives a top-level window the program's icon in its title bar and on the task bar (shared icons, loaded
// at the system's icon sizes), as the main window has.
void ShowProgramIcon(HWND window);

#endif
