#include "app/autorun/ProgramLocationRule.h"

const char kAdministratorsSid[] = "S-1-5-32-544";
const char kLocalSystemSid[] = "S-1-5-18";
const char kTrustedInstallerSid[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

namespace {

bool IsTrusted(const std::string& sid)
{
    return sid == kAdministratorsSid || sid == kLocalSystemSid || sid == kTrustedInstallerSid;
}

}  // namespace

bool OnlyTrustedMayWrite(const ObjectSecurity& object)
{
    if (!object.readable || !object.hasAccessList || !IsTrusted(object.owner))
        return false;
    for (const AccessEntry& entry : object.entries) {
        if (entry.deny || entry.inheritOnly || (entry.mask & kWriteRights) == 0)
            continue;
        if (!IsTrusted(entry.trustee))
            return false;
    }
    return true;
}

bool IsProtectedProgramLocation(const ObjectSecurity& programFile, const ObjectSecurity& folder)
{
    return OnlyTrustedMayWrite(programFile) && OnlyTrustedMayWrite(folder);
}
