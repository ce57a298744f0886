// The record of the driver copies this program made (DriverCopy.h). Anyone may make a folder of a copy's
// name in the Windows folder's Temp, and anyone may read a recorded name (a service's path names it) and
// make a folder there once the copy's own has gone, so a folder is taken for one of ours only when it is the
// very folder recorded here: one value per copy, named as the copy's folder, holding the folder's identity
// (volume serial and file index) as its handle gave it when the folder was made. The values live in a key of
// their own under HKEY_LOCAL_MACHINE (DriverCopiesKeyPath) that only SYSTEM and Administrators may change.
// A copy is recorded as soon as its folder is made, before any service names it, and forgotten once nothing
// of it is left, or once the folder at its name proves to be another one.
//
// Every use opens the key once, never through a registry link at its name, checks through that handle that
// it is no link and that nobody else owns it or may change it, and reads or writes through the same handle.
// A key that fails is no record: nothing is written to it or taken from it.
#ifndef TARNWICK_ENGINE_MACHINE_DRIVERCOPYRECORD_H
#define TARNWICK_ENGINE_MACHINE_DRIVERCOPYRECORD_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/NoLinkFolder.h"

// Records a copy's folder by its name and identity; the key is made when missing. False when it could not
// be recorded.
bool RecordDriverCopy(const std::wstring& folderName, const FileIdentity& identity);

// Forgets a copy's folder.
void ForgetDriverCopy(const std::wstring& folderName);

// The names of the recorded folders; none when the key is missing or is no record.
std::vector<std::wstring> RecordedDriverCopies();

// What the record says of a folder's name.
enum class CopyRecord {
    None,      // not recorded (or no record to trust)
    NameOnly,  // recorded by an earlier version, by name alone: nothing proves which folder it was
    Proven,    // recorded with the identity of the folder that was made
};
CopyRecord RecordedDriverCopy(const std::wstring& folderName, FileIdentity* identity);

// Whether a key's security descriptor (owner and access list, self-relative) lets nobody but SYSTEM and
// Administrators change the key: its owner is one of them, it has an access list, and no entry of the list
// that applies to the key itself lets anyone else change it (an entry of a kind not known here counts as
// letting them; a deny entry and an entry only for keys below take nothing away from that).
bool OnlyAdministrationMayChange(const std::vector<uint8_t>& descriptor);

#endif
