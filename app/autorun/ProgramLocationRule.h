// Whether the place Tarnwick runs from is safe to start elevated at every log-on. The log-on entry runs
// the program file with an administrator's rights for whoever logs on, so anyone who can change the file,
// or put other files into its folder (libraries the program would load), or change either one's
// permissions, could have their own code run as an administrator. The place is protected only when no one
// but Administrators, SYSTEM and TrustedInstaller can do any of that to the file or to its folder.
//
// The rule works on the security descriptors' entries as plain data (security identifiers as "S-1-..."
// text), without windows.h, so that it is tested natively; reading the descriptors is the caller's.
#ifndef TARNWICK_APP_AUTORUN_PROGRAMLOCATIONRULE_H
#define TARNWICK_APP_AUTORUN_PROGRAMLOCATIONRULE_H

#include <cstdint>
#include <string>
#include <vector>

// The trustees that may write the program's location.
extern const char kAdministratorsSid[];
extern const char kLocalSystemSid[];
extern const char kTrustedInstallerSid[];

// Access rights that let a trustee change what the program runs: writing or appending data (adding files
// or folders, for a folder), deleting the object or a folder's children, changing the permissions or the
// owner, and the generic write and all rights.
constexpr uint32_t kFileWriteData = 0x00000002;
constexpr uint32_t kFileAppendData = 0x00000004;
constexpr uint32_t kFileDeleteChild = 0x00000040;
constexpr uint32_t kDeleteRight = 0x00010000;
constexpr uint32_t kWriteDacRight = 0x00040000;
constexpr uint32_t kWriteOwnerRight = 0x00080000;
constexpr uint32_t kGenericAllRight = 0x10000000;
constexpr uint32_t kGenericWriteRight = 0x40000000;
constexpr uint32_t kWriteRights = kFileWriteData | kFileAppendData | kFileDeleteChild | kDeleteRight | kWriteDacRight |
                                  kWriteOwnerRight | kGenericAllRight | kGenericWriteRight;

// One entry of an object's access list.
struct AccessEntry {
    // Deny entries are not weighed: a write granted elsewhere counts even when a deny entry might
    // take it back, so the rule can only err on the side of refusing. Entries of kinds the reader does
    // not know are given as allowing, with an empty trustee.
    bool deny = false;
    // Applies only to objects created below a folder, not to the folder itself.
    bool inheritOnly = false;
    uint32_t mask = 0;
    std::string trustee;  // "S-1-5-32-544", ...; empty when unknown
};

// What the rule needs of one object's security descriptor.
struct ObjectSecurity {
    bool readable = false;  // false: the descriptor could not be read, which never counts as protected
    bool hasAccessList = false;  // false: no access list at all, which lets everyone do everything
    std::string owner;  // the owner may always change the permissions
    std::vector<AccessEntry> entries;
};

// True when only Administrators, SYSTEM and TrustedInstaller own or may write the object.
bool OnlyTrustedMayWrite(const ObjectSecurity& object);
// Both the program file and its folder.
bool IsProtectedProgramLocation(const ObjectSecurity& programFile, const ObjectSecurity& folder);

#endif
