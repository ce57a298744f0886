// The window classes of the control library's self-contained controls. A window of one of these classes
// (from a dialog template or a plain CreateWindow) gets its control object automatically when it is
// created, and the object ends with its window. Registered once at start-up, before any window exists.
#ifndef TARNWICK_CONTROLS_CONTROLLIBRARYCLASSES_H
#define TARNWICK_CONTROLS_CONTROLLIBRARYCLASSES_H

#include <windows.h>

// Registers every class of the library, in this order: the history graph's, "CButtonVE2",
// "CButtonVE2_Image", "CButtonVE2_Menu", "CButtonVE2_Task". A class that cannot be registered is not
// reported (creating such a window later fails in the ordinary way); true when all were registered.
bool RegisterControlLibraryClasses();

BOOL RegisterPushGraphClass();
BOOL RegisterButtonVE2Class();
BOOL RegisterButtonVE2ImageClass();
BOOL RegisterButtonVE2MenuClass();
BOOL RegisterButtonVE2TaskClass();

// RegisterClassW of a global class with double clicks and full redraws, an arrow cursor and the window
// colour as background; TRUE when the class was registered.
BOOL RegisterVEWindowClass(WNDPROC procedure, LPCWSTR name);

#endif
