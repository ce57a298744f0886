/*
 * Decides from plain security data whether an object can be changed only by three fixed
 * identifiers, and lists the files and folders to ask about. LocationChainOf builds that list from
 * path text alone, and JudgeLocation in the header applies OnlyTrustedMayWrite to each element.
 */
#include "app/autorun/ProgramLocationRule.h"

#include "app/FilePaths.h"

const char kAdministratorsSid[] = "S-1-5-32-544";
const char kLocalSystemSid[] = "S-1-5-18";
const char kTrustedInstallerSid[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

namespace {

bool IsTrusted(const std::string& sid)
{
    return sid == kAdministratorsSid || sid == kLocalSystemSid || sid == kTrustedInstallerSid;
}

}  // namespace

bool OnlyTrustedMayWrite(const ObjectSecurity& object, uint32_t rights)
{
    // An owner that could not be turned into text is empty, matches none of the three, and so
    // refuses.
    if (!object.readable || !object.hasAccessList || !IsTrusted(object.owner))
        return false;
    for (const AccessEntry& entry : object.entries) {
        // An entry counts if it shares even one bit with the rights asked for.
        if (entry.deny || entry.inheritOnly || (entry.mask & rights) == 0)
            continue;
        if (!IsTrusted(entry.trustee))
            return false;
    }
    return true;
}

bool IsDriveRoot(const std::wstring& path)
{
    return path.size() == 3 && path[1] == L':' && path[2] == L'\\';
}

ProgramLocationChain LocationChainOf(const std::wstring& programPath, const std::wstring& driverFileName)
{
    ProgramLocationChain chain;
    chain.folder = FolderOfPath(programPath);
    if (chain.folder.empty())
        return chain;
    const std::wstring besides = chain.folder.back() == L'\\' ? chain.folder : chain.folder + L"\\";
    chain.files = {programPath, besides + driverFileName};
    // Up to the root: a drive's keeps its backslash ("C:\\"), a share's is "\\\\server\\share".
    std::wstring folder = chain.folder;
    for (;;) {
        if (folder.back() == L'\\')
            break;  // a drive's root
        const std::wstring parent = FolderOfPath(folder);
        // From "\\server\share\app" the parent "\\server\share" is still added; the next,
        // "\\server", has no backslash from index 2 on, so the walk ends at the share.
        const bool shareRoot = folder.compare(0, 2, L"\\\\") == 0 && parent.find(L'\\', 2) == std::wstring::npos;
        if (parent.empty() || parent == folder || shareRoot)
            break;
        chain.parents.push_back(parent);
        folder = parent;
    }
    return chain;
}
