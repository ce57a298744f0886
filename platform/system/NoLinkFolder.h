// Working in a folder that a user without administrator rights may change (a folder the user chose to save a
// file in, the Windows folder's Temp): the program runs with administrator rights, so a link placed on the
// way there, or a folder put aside and replaced by a link while the program works, must never make it make,
// replace or remove a file elsewhere.
//
// The folder is opened once, without following a link at its name, and held without sharing deletion, so
// that nobody can rename or delete it while it is held (where the system honours that: Windows does, Unix
// programs under Wine do not). By the handle it must be a folder, no reparse point, and at the very path
// asked for (a link in a folder above it is seen there). Every file in it is then made, opened, renamed and
// removed relative to that handle, never by a path that is resolved again. Windows XP cannot tell a
// handle's path: there a junction above the folder goes unseen.
#ifndef TARNWICK_PLATFORM_SYSTEM_NOLINKFOLDER_H
#define TARNWICK_PLATFORM_SYSTEM_NOLINKFOLDER_H

#include <windows.h>

#include <string>

// Opens the folder at path (a full path; the "\\?\" form is taken too) and checks it by the handle; the
// handle may also do what extraAccess allows (DELETE: remove the folder once it is empty).
// INVALID_HANDLE_VALUE with the last error when it cannot be opened, with ERROR_DIRECTORY when it is no
// folder, and with ERROR_CANT_ACCESS_FILE when it is a link or not at that path.
HANDLE OpenFolderNoLink(const std::wstring& path, ACCESS_MASK extraAccess = 0);

// Why OpenFolderNoLink found a folder not at its path: true when the folder or one on the way to it is a link
// (a reparse point, as its attributes show), false when the path reaches it in another way (a mapped
// network drive, a drive made with SUBST).
bool LinkOnTheWay(const std::wstring& path);

// Makes the folder of that name (one name, no folders) new in the held folder, with the security given (none:
// the one it inherits), and answers it held as OpenFolderNoLink does: nothing stands between its making and
// its handle. INVALID_HANDLE_VALUE with the last error when it was not made (ERROR_ALREADY_EXISTS when
// anything, a link too, has the name).
HANDLE MakeFolderIn(HANDLE folder, const std::wstring& name, PSECURITY_DESCRIPTOR security,
                    ACCESS_MASK extraAccess = 0);

// What tells one file or folder from every other while it exists: its volume's serial number and its file
// index on that volume (NTFS counts a reused index up, so a folder made later at the same name differs).
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};
bool IdentityOf(HANDLE handle, FileIdentity* identity);
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);

// True when path still names the held folder itself, and as a plain folder: whether it was put aside (and
// something else put at its name) since it was opened.
bool FolderStillAt(HANDLE folder, const std::wstring& path);

// How a file in a held folder is opened.
enum class InFolder {
    MakeNew,   // made new; fails (ERROR_FILE_EXISTS) when anything, a link too, has the name
    Existing,  // opened as it is: a link at the name is opened itself, never what it points to
};

// Opens the file of that name (one name, no folders) in the held folder, for synchronous reads and writes
// as access allows. INVALID_HANDLE_VALUE with the last error when it cannot be opened.
HANDLE OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD shareMode, InFolder how);

// Gives the open file (opened with DELETE access) the name in the held folder, replacing a file of that
// name when replace is set (never a folder, nor a file open elsewhere). False with the last error.
bool RenameInFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace);

// Marks the open file (opened with DELETE access) to go when its last handle closes. False with the last
// error.
bool RemoveByHandle(HANDLE file);

#endif
