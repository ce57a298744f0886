// The one unit that defines the GUIDs the Windows headers declare (the power schemes, their subgroups and
// settings among them: GUID_PROCESSOR_THROTTLE_MAXIMUM and the others), for the program and its tests
// alike. Everywhere else the headers only declare them.
#define INITGUID
#include <windows.h>
