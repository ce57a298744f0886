// Where an open file or folder really is: the path Windows gives for its handle, against the path that was
// asked for. A link on the way (a symbolic link, a junction or a mount point at the name or at any folder
// above it) is followed by the open, and shows here as another path.
#ifndef TARNWICK_PLATFORM_SYSTEM_HANDLEPATH_H
#define TARNWICK_PLATFORM_SYSTEM_HANDLEPATH_H

#include <windows.h>

#include <string>

// True when the handle's file or folder is at path (a full path; the "\\?\" form is taken too), compared
// without regard to case and with each name in its long form. Also true where Windows cannot tell a
// handle's path (Windows XP).
bool HandleIsAtPath(HANDLE handle, const std::wstring& path);

#endif
