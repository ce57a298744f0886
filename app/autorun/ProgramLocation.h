// The running program's own file and the security of the place it runs from, as the autostart entry
// needs them: the entry names this process's own program file (never a path taken from outside the
// process), and is made only when that place is protected (ProgramLocationRule).
//
// The descriptors are read from the file system. Tests present others through a reader of their own:
// in the test's process directly, and in Tarnwick.exe on the virtual laptop through the environment
// variable TARNWICK_TEST_LOCATION_SDDL (one descriptor in its text form, given for the file and the
// folder alike), which start-up honours only there.
#ifndef TARNWICK_APP_AUTORUN_PROGRAMLOCATION_H
#define TARNWICK_APP_AUTORUN_PROGRAMLOCATION_H

#include <functional>
#include <string>

#include "app/autorun/ProgramLocationRule.h"

// The environment variable of the virtual laptop's runs that presents a descriptor.
extern const wchar_t kTestLocationSddlVariable[];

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
// Sets a reader that presents the descriptor of TARNWICK_TEST_LOCATION_SDDL, when it is set; true then.
bool UseTestLocationFromEnvironment();

// True when neither the program file nor its folder lets anyone but Administrators, SYSTEM and
// TrustedInstaller change them.
bool IsProgramLocationProtected(const std::wstring& programPath);

#endif
