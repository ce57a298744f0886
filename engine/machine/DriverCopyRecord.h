// The record of the driver copies this program made (DriverCopy.h). Anyone may make a folder of a copy's
// name in the Windows folder's Temp, so a folder is taken for one of ours only when it is recorded here:
// one value per copy, named as the copy's folder, in a key of its own under HKEY_LOCAL_MACHINE
// (DriverCopiesKeyPath) that only SYSTEM and Administrators may change. A copy is recorded as soon as its
// folder is made, before any service names it, and forgotten only once nothing of it is left. A key that
// anyone else may change, or that anyone else owns, is no record: nothing is written to it or taken from it.
#ifndef TARNWICK_ENGINE_MACHINE_DRIVERCOPYRECORD_H
#define TARNWICK_ENGINE_MACHINE_DRIVERCOPYRECORD_H

#include <string>
#include <vector>

// Records a copy's folder by its name; the key is made when missing. False when it could not be recorded.
bool RecordDriverCopy(const std::wstring& folderName);

// Forgets a copy's folder (once nothing of the copy is left).
void ForgetDriverCopy(const std::wstring& folderName);

// The names of the recorded folders; none when the key is missing or others may change it.
std::vector<std::wstring> RecordedDriverCopies();

#endif
