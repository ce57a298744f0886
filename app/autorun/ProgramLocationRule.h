// Whether the place Tarnwick runs from is safe to start elevated at every log-on. The log-on entry runs
// the program file with an administrator's rights for whoever logs on, and the program loads its driver
// from beside it, so anyone who can change either file, put other files into their folder, change their
// permissions, or put aside a folder on the way to them and put their own in its place, could have their
// own code run as an administrator or in the kernel. The place is protected only when no one but
// Administrators, SYSTEM and TrustedInstaller can do any of that, it lies on a fixed local disk, and no
// folder or file on the way is a link that its maker could point elsewhere.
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

// The rights that matter on a folder above the program's own: deleting or renaming a child (the next
// folder of the chain could be put aside and replaced), deleting or renaming the folder itself, changing
// its permissions or owner, and all rights. Adding files or folders to it changes nothing in the chain,
// and Windows lets every user add folders to a drive's root, Program Files' parent included.
constexpr uint32_t kParentRights = kFileDeleteChild | kDeleteRight | kWriteDacRight | kWriteOwnerRight | kGenericAllRight;

// True when only Administrators, SYSTEM and TrustedInstaller own the object or hold any of the rights.
bool OnlyTrustedMayWrite(const ObjectSecurity& object, uint32_t rights = kWriteRights);

// The place the program runs from, as the check reads it: the program file and Kestramil.sys beside it,
// their folder, and every folder above it up to the root of its drive or share, nearest first.
struct ProgramLocationChain {
    std::vector<std::wstring> files;    // Tarnwick.exe, Kestramil.sys
    std::wstring folder;                // their folder
    std::vector<std::wstring> parents;  // the folder's parent, its parent, ..., the root ("C:\")
};
// Empty files when the path has no folder.
ProgramLocationChain LocationChainOf(const std::wstring& programPath, const std::wstring& driverFileName);

// "C:\\": the root folder of a volume, which is never a link itself (Wine reports its Z: root as one).
bool IsDriveRoot(const std::wstring& path);

// What the location check came to. Only Protected lets the log-on entry be made or a log-on start go on;
// each other answer has its own words for the user.
enum class LocationVerdict {
    Protected,
    NotLocalDisk,     // the volume is removable, a network share or anything else but a fixed local disk
    LinkOnTheWay,     // a file, their folder or a folder above is a junction, symbolic link or mount point
    OthersMayChange,  // someone but the trusted three may change an element (or it cannot be read)
};

// The whole chain. The volume must be a fixed local disk: a share's permissions name another machine's
// administrators, and a removable disk's anyone who holds it. No element may be a link of any kind: the
// security read through a link is its target's, never the link's own, and whoever made the link may
// re-point it (a drive's root is not asked). Then the files and their folder must grant none of
// kWriteRights, the folders above none of kParentRights, to anyone but the trusted three (the owner counts
// only when it is one of them). `isLink` tells whether a path is itself a link; `security` gives each
// path's descriptor.
template <typename LinkTest, typename Reader>
LocationVerdict JudgeLocation(const ProgramLocationChain& chain, bool fixedLocalDisk, LinkTest&& isLink,
                              Reader&& security)
{
    if (chain.files.empty() || chain.folder.empty())
        return LocationVerdict::OthersMayChange;
    if (!fixedLocalDisk)
        return LocationVerdict::NotLocalDisk;
    for (const std::wstring& file : chain.files)
        if (isLink(file))
            return LocationVerdict::LinkOnTheWay;
    if (!IsDriveRoot(chain.folder) && isLink(chain.folder))
        return LocationVerdict::LinkOnTheWay;
    for (const std::wstring& parent : chain.parents)
        if (!IsDriveRoot(parent) && isLink(parent))
            return LocationVerdict::LinkOnTheWay;
    for (const std::wstring& file : chain.files)
        if (!OnlyTrustedMayWrite(security(file)))
            return LocationVerdict::OthersMayChange;
    if (!OnlyTrustedMayWrite(security(chain.folder)))
        return LocationVerdict::OthersMayChange;
    for (const std::wstring& parent : chain.parents)
        if (!OnlyTrustedMayWrite(security(parent), kParentRights))
            return LocationVerdict::OthersMayChange;
    return LocationVerdict::Protected;
}

#endif
