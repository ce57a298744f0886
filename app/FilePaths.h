// Full file paths of any length, for the files the program writes or inspects at a place the user chose.
// Pure, so that it is tested natively.
#ifndef TARNWICK_APP_FILEPATHS_H
#define TARNWICK_APP_FILEPATHS_H

#include <string>

// The longest path, terminator included, that the file functions take without the long form.
constexpr size_t kShortPathLimit = 260;

// A full path as the file functions take it at any length: one of kShortPathLimit characters or more gets
// the "\\?\" prefix ("\\?\UNC\" for a share), which lifts the limit. Shorter paths, paths already in the
// long form and paths that are not full ones stay as they are. The long form is taken literally, so give
// a path that is already full and clean (as GetFullPathNameW makes it).
std::wstring ExtendedLengthPath(const std::wstring& fullPath);

// The folder of a path: everything before its last backslash (a drive's root keeps it: "C:\"); empty when
// there is none.
std::wstring FolderOfPath(const std::wstring& path);

#endif
