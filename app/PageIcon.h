// The program's own icons as its pages and dialogs show them beside their headings and labels.
#ifndef TARNWICK_APP_PAGEICON_H
#define TARNWICK_APP_PAGEICON_H

#include <windows.h>

// The icon of the program's resources with this id at 32 by 32 pixels, loaded anew (not shared); null
// when there is no such icon.
HICON LoadPageIcon(UINT id);

#endif
