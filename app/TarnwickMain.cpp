// Program entry point and the program's statics, in the order in which they must be built: the
// single-instance mutex first (so a second copy knows at once that it is one), then the application
// object, then the control library's window classes and its binding of the visual-styles library. They
// are undone in the reverse order: the theme library is released first and the mutex is closed last.
#include <windows.h>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/SingleInstance.h"
#include "controls/ControlLibraryClasses.h"
#include "controls/UxThemeLibrary.h"

CSingleInstanceMutex g_instanceMutex(kSingleInstanceMutexName);
CVelthorncascadeApp theApp(&g_instanceMutex);
const bool g_controlClassesRegistered = RegisterControlLibraryClasses();
const bool g_uxThemeLoaded = LoadUxThemeLibrary();

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
