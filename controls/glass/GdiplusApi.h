// GDI+ for the glass painting: the SDK's flat functions (the program builds with WIN32_LEAN_AND_MEAN, which
// leaves out the OLE types that the GDI+ headers need).
#ifndef TARNWICK_CONTROLS_GLASS_GDIPLUSAPI_H
#define TARNWICK_CONTROLS_GLASS_GDIPLUSAPI_H

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#endif
