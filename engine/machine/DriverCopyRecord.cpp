#include "engine/machine/DriverCopyRecord.h"

#include <windows.h>

#include <sddl.h>

#include <cstring>

#include "engine/config/ProductKey.h"

namespace {

// Owned by Administrators; protected (no inheritance from above): full control for SYSTEM and
// Administrators, nobody else.
const wchar_t kRecordKeySddl[] = L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)";
// What lets an account change a key, its values or who may.
constexpr ACCESS_MASK kChangingRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
// What the program does with the key, through its one handle.
constexpr REGSAM kRecordAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | READ_CONTROL;
// The value a registry link holds, naming the key it leads to.
const wchar_t kLinkValueName[] = L"SymbolicLinkValue";
// A value of the record: the folder's identity, three little-endian 32-bit words.
constexpr DWORD kIdentityBytes = 3 * sizeof(DWORD);

bool IsAdministration(PSID sid)
{
    return sid != nullptr && ::IsValidSid(sid) &&
           (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
}

bool IsRegistryLink(HKEY key)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    const LONG result = ::RegQueryValueExW(key, kLinkValueName, nullptr, &type, nullptr, &size);
    return (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && type == REG_LINK;
}

bool KeyTrusted(HKEY key)
{
    if (IsRegistryLink(key))
        return false;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    if (::RegGetKeySecurity(key, parts, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return false;
    std::vector<uint8_t> descriptor(size);
    return ::RegGetKeySecurity(key, parts, descriptor.data(), &size) == ERROR_SUCCESS &&
           OnlyAdministrationMayChange(descriptor);
}

// The record's key, opened once without following a registry link at its name (made, with its security,
// when missing and asked for), and only when it is no link and nobody else may change it; null otherwise.
class CRecordKey {
public:
    explicit CRecordKey(bool make)
    {
        HKEY key = nullptr;
        LONG result;
        if (make) {
            SECURITY_ATTRIBUTES security{};
            security.nLength = sizeof security;
            if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kRecordKeySddl, SDDL_REVISION_1,
                                                                        &security.lpSecurityDescriptor, nullptr))
                return;
            DWORD disposition = 0;
            result = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK,
                                       kRecordAccess | WRITE_DAC | WRITE_OWNER, &security, &key, &disposition);
            // Given once more through the new key's handle: Wine makes every key with its default security.
            if (result == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY)
                result = ::RegSetKeySecurity(key, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                             security.lpSecurityDescriptor);
            ::LocalFree(security.lpSecurityDescriptor);
        } else {
            result = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverCopiesKeyPath().c_str(), REG_OPTION_OPEN_LINK,
                                     kRecordAccess, &key);
        }
        if (result == ERROR_SUCCESS && KeyTrusted(key)) {
            m_key = key;
            return;
        }
        if (key != nullptr)
            ::RegCloseKey(key);
    }
    ~CRecordKey()
    {
        if (m_key != nullptr)
            ::RegCloseKey(m_key);
    }
    CRecordKey(const CRecordKey&) = delete;
    CRecordKey& operator=(const CRecordKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

bool OnlyAdministrationMayChange(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return false;
    auto* descriptor = const_cast<uint8_t*>(bytes.data());
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::IsValidSecurityDescriptor(descriptor) || !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !IsAdministration(owner))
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

bool RecordDriverCopy(const std::wstring& folderName, const FileIdentity& identity)
{
    if (folderName.empty())
        return false;
    CRecordKey key(true);
    if (key.Get() == nullptr)
        return false;
    const DWORD words[3] = {identity.volume, identity.indexHigh, identity.indexLow};
    return ::RegSetValueExW(key.Get(), folderName.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(words),
                            kIdentityBytes) == ERROR_SUCCESS &&
           ::RegFlushKey(key.Get()) == ERROR_SUCCESS;
}

void ForgetDriverCopy(const std::wstring& folderName)
{
    CRecordKey key(false);
    if (!folderName.empty() && key.Get() != nullptr) {
        ::RegDeleteValueW(key.Get(), folderName.c_str());
        ::RegFlushKey(key.Get());
    }
}

std::vector<std::wstring> RecordedDriverCopies()
{
    std::vector<std::wstring> names;
    CRecordKey key(false);
    if (key.Get() == nullptr)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];  // the longest name a registry value may have, and its end
        DWORD length = 256;
        if (::RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

CopyRecord RecordedDriverCopy(const std::wstring& folderName, FileIdentity* identity)
{
    CRecordKey key(false);
    if (folderName.empty() || key.Get() == nullptr)
        return CopyRecord::None;
    BYTE bytes[kIdentityBytes + 1] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof bytes;
    const LONG result = ::RegQueryValueExW(key.Get(), folderName.c_str(), nullptr, &type, bytes, &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return CopyRecord::None;
    if (result != ERROR_SUCCESS || type != REG_BINARY || size != kIdentityBytes)
        return CopyRecord::NameOnly;
    DWORD words[3];
    std::memcpy(words, bytes, kIdentityBytes);
    identity->volume = words[0];
    identity->indexHigh = words[1];
    identity->indexLow = words[2];
    return CopyRecord::Proven;
}
