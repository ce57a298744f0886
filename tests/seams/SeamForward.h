// How a test seam stands in for a system DLL and still offers every function of it. The seam is loaded
// under the system DLL's name (a DLL override of the test's environment puts it before Wine's own), so the
// program binds it by name and never knows. It reaches the system DLL's code through a copy of that DLL
// under another file name next to the seam: loaded under its own name, the system DLL would answer every
// later load by name in the process. Every export that the seam does not implement itself is a jump
// through a pointer that ResolveForwards fills from the copy.
#ifndef TARNWICK_TESTS_SEAMS_SEAMFORWARD_H
#define TARNWICK_TESTS_SEAMS_SEAMFORWARD_H

#include <windows.h>

#include <cstddef>

struct SeamForward {
    const char* name;
    void** target;
};

// The copy of the system DLL systemName, made as copyName in the seam's own folder when it is not there;
// null when it can be neither made nor loaded.
HMODULE LoadSystemCopy(HMODULE seam, const wchar_t* systemName, const wchar_t* copyName);

// Points every forward at the copy's export of the same name, or at a function that answers E_NOTIMPL
// when the copy lacks it.
void ResolveForwards(HMODULE real, const SeamForward* forwards, size_t count);

#endif
