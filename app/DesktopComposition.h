// The desktop window manager and the visual theme as the main window and the start-up probe ask about
// them. dwmapi exists only from Windows Vista on, so it is loaded by name for each question (through the
// glass subclassing's bindings) and freed again; uxtheme is imported.
#ifndef TARNWICK_APP_DESKTOPCOMPOSITION_H
#define TARNWICK_APP_DESKTOPCOMPOSITION_H

#include <windows.h>

// The "Button" theme data of the desktop window opens: visual themes are active.
bool IsThemeActiveForButtons();
// DwmIsCompositionEnabled, bound by name; FALSE when dwmapi or the function is missing or the call fails.
BOOL QueryCompositionEnabled();
// Extends the glass frame into the client area by `bottom` pixels at the bottom (nothing else); false
// when dwmapi or the function is missing or the call fails.
bool ExtendGlassAtBottom(HWND window, int bottom);

#endif
