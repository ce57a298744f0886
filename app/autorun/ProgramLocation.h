// The running program's own file and the security of the place it runs from, as the autostart entry
// needs them: the entry names this process's own program file (never a path taken from outside the
// process), and is made only when that place is protected (ProgramLocationRule).
//
// The descriptors are read from the file system. Tests present others through a reader of their own, set
// in the test's own process (or by the test build of the program, tests/e2e); the program that ships
// never sets one, so nothing outside the process can change what the check reads.
#ifndef TARNWICK_APP_AUTORUN_PROGRAMLOCATION_H
#define TARNWICK_APP_AUTORUN_PROGRAMLOCATION_H

#include <functional>
#include <string>

#include "app/autorun/ProgramLocationRule.h"

// The full path of this process's program file; empty when it cannot be read.
std::wstring OwnProgramPath();

// The owner and access list of a file or folder at any path length; not readable when that fails.
ObjectSecurity ReadObjectSecurity(const std::wstring& path);
// The same from a security descriptor in its text form ("O:BAD:(A;;FA;;;SY)..."); not readable when the
// text is not a descriptor.
ObjectSecurity ObjectSecurityFromSddl(const wchar_t* sddl);

// Where the location check reads descriptors from. An empty reader (the default) is the file system.
using ObjectSecurityReader = std::function<ObjectSecurity(const std::wstring& path)>;
void SetObjectSecurityReader(ObjectSecurityReader reader);

// Whether the path is itself a link of any kind (junction, symbolic link, mount point), read from the file
// system without following it; a path that cannot be read is not one (its descriptor then cannot be read
// either, which refuses the place).
bool IsLinkOnDisk(const std::wstring& path);
// True when the path lies on a fixed local disk (not removable, not a share, not a mapped network drive).
bool IsOnFixedLocalDisk(const std::wstring& path);

// The location check (ProgramLocationRule): a fixed local disk, no link anywhere on the way, and no one
// but Administrators, SYSTEM and TrustedInstaller able to change the program file, the driver beside it,
// their folder, or put aside any folder above it. The volume and the links are always read from the file
// system; only the descriptors come from the reader.
LocationVerdict JudgeProgramLocation(const std::wstring& programPath);
bool IsProgramLocationProtected(const std::wstring& programPath);

#endif
