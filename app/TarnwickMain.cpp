// Program entry point and the program's statics, in the order in which they must be built: the library
// search restricted to the system folder before anything, then the single-instance mutex (so a second copy
// knows at once that it is one), then the application object, then the control library's window classes
// and its binding of the visual-styles library. They are undone in the reverse order: the theme library
// is released first and the mutex is closed last.
#include <windows.h>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/SingleInstance.h"
#include "controls/ControlLibraryClasses.h"
#include "controls/UxThemeLibrary.h"
#include "platform/system/SystemLibrary.h"

namespace {

// Before every other static of the program (the highest constructor priority a program may use): no
// library is looked for outside the system folder from here on.
__attribute__((constructor(101))) void RestrictLibrarySearch()
{
    RestrictDllSearchToSystemFolder();
}

}  // namespace

CSingleInstanceMutex g_instanceMutex(kSingleInstanceMutexName);
CVelthorncascadeApp theApp(&g_instanceMutex);
const bool g_controlClassesRegistered = RegisterControlLibraryClasses();
const bool g_uxThemeLoaded = LoadUxThemeLibrary();

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
