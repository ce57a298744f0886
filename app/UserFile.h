// Saving a file at a place the user chose (the P-state times export, the About page's debug log): any
// path length, every write and the close checked, and never a half-written file. The bytes go to a
// temporary file beside the target, which replaces the target only when all of it was written and closed;
// on any failure the temporary file is deleted and the target is as it was. The temporary file has a
// random name and is made new: a link that someone placed beside the target is never written through, and
// a link at the target's own name is replaced, not followed.
#ifndef TARNWICK_APP_USERFILE_H
#define TARNWICK_APP_USERFILE_H

#include <string>

// The full, clean form of a path the user gave (GetFullPathNameW takes any length).
std::wstring FullUserPath(const std::wstring& path);

// True when the file holds exactly the bytes afterwards.
bool SaveUserFile(const std::wstring& path, const std::string& bytes);

#endif
