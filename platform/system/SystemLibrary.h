// Loading system libraries only from the system folder. The program runs with administrator rights, and a
// library that Windows looks for in the program's own folder (or the current one) could be anyone's: so
// the search is restricted to the system folder first thing, every library the program loads itself is
// named by its full path there, and every library the program imports beyond the system's known ones is
// delay-loaded through a hook that does the same.
#ifndef TARNWICK_PLATFORM_SYSTEM_SYSTEMLIBRARY_H
#define TARNWICK_PLATFORM_SYSTEM_SYSTEMLIBRARY_H

#include <windows.h>

// Takes the program's folder, the current folder and PATH out of the library search: SetDefaultDllDirectories
// with the system folder alone where Windows has it (Windows 7 with KB2533623 and later), SetDllDirectoryW
// with an empty name otherwise (which takes out the current folder). True when one of them took effect.
bool RestrictDllSearchToSystemFolder();

// Loads a library by file name ("uxtheme.dll") from the system folder, by its full path; its own imports
// are looked for there only (LOAD_LIBRARY_SEARCH_SYSTEM32) where Windows takes the search flags (Windows 7
// with KB2533623 and later), else there first. Null with the loader's error when it is not there.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// A function of kernel32 bound by name at run time, for those that not every supported Windows has; null
// where it lacks it.
FARPROC KernelProcedure(const char* name);
template <typename Fn>
Fn KernelFunction(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(KernelProcedure(name)));
}

#endif
