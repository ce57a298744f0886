// Program entry point and the program's statics, in the order in which they must be built: the
// single-instance mutex first (so a second copy knows at once that it is one), then the application
// object. They are destroyed in the reverse order, so the mutex is closed last.
#include <windows.h>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/SingleInstance.h"

CSingleInstanceMutex g_instanceMutex(kSingleInstanceMutexName);
CVelthorncascadeApp theApp(&g_instanceMutex);

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
