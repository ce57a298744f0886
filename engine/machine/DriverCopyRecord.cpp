#include "engine/machine/DriverCopyRecord.h"

#include <windows.h>

#include <sddl.h>

#include <cstdint>

#include "engine/config/ProductKey.h"
#include "engine/config/Registry.h"

namespace {

// Owned by Administrators; protected (no inheritance from above): full control for SYSTEM and
// Administrators, nobody else.
const wchar_t kRecordKeySddl[] = L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)";
// What lets an account change a key, its values or who may.
constexpr ACCESS_MASK kChangingRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsAdministration(PSID sid)
{
    return sid != nullptr && ::IsValidSid(sid) &&
           (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
}

// The owner is SYSTEM or Administrators, and no entry of the access list that applies to the key itself
// lets anyone else change it (an entry of a kind not known here counts as letting them).
bool OnlyAdministrationMayChange(const std::vector<uint8_t>& bytes)
{
    auto* descriptor = const_cast<uint8_t*>(bytes.data());
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !IsAdministration(owner))
        return false;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || dacl == nullptr)
        return false;  // no access list lets everyone in
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 || header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & kChangingRights) != 0 &&
            !IsAdministration(const_cast<DWORD*>(&allowed->SidStart)))
            return false;
    }
    return true;
}

// Makes the record key the helper's current path: made (with its access list) when missing and asked for.
// False when it is not there or others may change it.
bool OpenRecord(CRegistry* registry, bool make)
{
    registry->SetRootKey(HKEY_LOCAL_MACHINE);
    if (make) {
        SECURITY_ATTRIBUTES security{};
        security.nLength = sizeof security;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kRecordKeySddl, SDDL_REVISION_1,
                                                                    &security.lpSecurityDescriptor, nullptr))
            return false;
        const int made = registry->CreateKey(DriverCopiesKeyPath(), &security);
        ::LocalFree(security.lpSecurityDescriptor);
        if (!made)
            return false;
    } else if (!registry->SetKey(DriverCopiesKeyPath(), 0)) {
        return false;
    }
    std::vector<uint8_t> descriptor;
    return registry->ReadSecurity(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &descriptor) &&
           OnlyAdministrationMayChange(descriptor);
}

}  // namespace

bool RecordDriverCopy(const std::wstring& folderName)
{
    CRegistry registry;
    return !folderName.empty() && OpenRecord(&registry, true) && registry.WriteInt(folderName.c_str(), 1) != 0;
}

void ForgetDriverCopy(const std::wstring& folderName)
{
    CRegistry registry;
    if (!folderName.empty() && OpenRecord(&registry, false))
        registry.DeleteValue(folderName.c_str());
}

std::vector<std::wstring> RecordedDriverCopies()
{
    CRegistry registry;
    std::vector<std::wstring> names;
    if (OpenRecord(&registry, false))
        registry.ValueNames(&names);
    return names;
}
