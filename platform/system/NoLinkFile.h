// Opening a file that the program writes at a place a user without administrator rights can change (the
// voltage-test log in the documents folder, a temporary file): the program runs with administrator rights,
// so a link placed there must never make it truncate or write a file that only administrators may.
//
// The file's folder is opened first and checked by its handle, as NoLinkFolder.h does (a plain folder at the
// very path asked for: a link at it or in a folder above it is seen there), and the file is opened, or made,
// relative to that held folder, without truncating it and without following a link at its name. So nothing
// is ever made, not even for a moment, in a folder that a link leads to. By its handle the file must then be
// a plain file (no folder, no reparse point), have one name only (a hard link gives a file a second one) and
// be at the very path asked for (Wine follows a Unix link at the name: its handle's path shows that); only
// then is it emptied. Anything else is refused. Windows XP cannot tell a handle's path: there a
// junction in a folder above the file goes unseen.
#ifndef TARNWICK_PLATFORM_SYSTEM_NOLINKFILE_H
#define TARNWICK_PLATFORM_SYSTEM_NOLINKFILE_H

#include <windows.h>

#include <string>

// Where an opened file starts.
enum class NoLinkStart {
    Empty,  // emptied, for a fresh file
    Kept,   // as it was; the position at its start
};

// Opens path (a full path; the "\\?\" form is taken too) to read and write, made when missing, with the
// given sharing. INVALID_HANDLE_VALUE with the last error when it cannot be opened, and with
// ERROR_CANT_ACCESS_FILE when it is no plain file of its own at that path.
HANDLE OpenFileNoLink(const std::wstring& path, DWORD shareMode, NoLinkStart start);

#endif
