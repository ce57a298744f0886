#include "app/autorun/ProgramLocation.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "app/FilePaths.h"
#include "driver/DeviceProtocol.h"

namespace {

// The longest path Windows handles, in characters.
constexpr DWORD kLongestPath = 32768;

ObjectSecurityReader& Reader()
{
    static ObjectSecurityReader reader;
    return reader;
}

std::string SidText(PSID sid)
{
    std::string text;
    wchar_t* wide = nullptr;
    if (sid == nullptr || !::ConvertSidToStringSidW(sid, &wide))
        return text;
    for (const wchar_t* c = wide; *c != L'\0'; ++c)
        text += static_cast<char>(*c);  // "S-1-..." is plain ASCII
    ::LocalFree(wide);
    return text;
}

// One access-list entry as the rule sees it. Allow and deny entries of the plain and the callback kinds
// share one layout (header, mask, security identifier); every other kind is taken as allowing everything
// to someone unknown, so that it can only make the check refuse.
AccessEntry EntryOf(const ACE_HEADER* header)
{
    AccessEntry entry;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        entry.mask = allowed->Mask;
        entry.trustee = SidText(const_cast<DWORD*>(&allowed->SidStart));
        break;
    }
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        entry.deny = true;
        break;
    default:
        entry.mask = kWriteRights;
        break;
    }
    return entry;
}

ObjectSecurity SecurityOf(PSECURITY_DESCRIPTOR descriptor)
{
    ObjectSecurity security;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    PACL list = nullptr;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted))
        return security;
    security.readable = true;
    security.owner = SidText(owner);
    security.hasAccessList = present && list != nullptr;
    if (!security.hasAccessList)
        return security;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(list, i, &ace)) {
            security.readable = false;  // a damaged list protects nothing
            break;
        }
        security.entries.push_back(EntryOf(static_cast<const ACE_HEADER*>(ace)));
    }
    return security;
}

}  // namespace

std::wstring OwnProgramPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A full buffer may hold a cut path (Windows XP does not even terminate it): ask again with more.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        if (buffer.size() >= kLongestPath)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

ObjectSecurity ReadObjectSecurity(const std::wstring& path)
{
    const std::wstring name = ExtendedLengthPath(path);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = ::GetNamedSecurityInfoW(const_cast<wchar_t*>(name.c_str()), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                                 nullptr, nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS || descriptor == nullptr)
        return ObjectSecurity();
    ObjectSecurity security = SecurityOf(descriptor);
    ::LocalFree(descriptor);
    return security;
}

ObjectSecurity ObjectSecurityFromSddl(const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl == nullptr ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return ObjectSecurity();
    ObjectSecurity security = SecurityOf(descriptor);
    ::LocalFree(descriptor);
    return security;
}

void SetObjectSecurityReader(ObjectSecurityReader reader)
{
    Reader() = std::move(reader);
}

bool IsLinkOnDisk(const std::wstring& path)
{
    const std::wstring name = ExtendedLengthPath(path);
    // The path's own attributes: Windows shows a junction or link so, and Wine shows a Unix link to a folder
    // only so (a handle that should not follow it still does there).
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    HANDLE object = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (object == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool link = ::GetFileInformationByHandle(object, &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    ::CloseHandle(object);
    return link;
}

bool IsOnFixedLocalDisk(const std::wstring& path)
{
    std::vector<wchar_t> root(path.size() + 2);
    if (path.empty() || !::GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return false;
    return ::GetDriveTypeW(root.data()) == DRIVE_FIXED;
}

LocationVerdict JudgeProgramLocation(const std::wstring& programPath)
{
    if (programPath.empty())
        return LocationVerdict::OthersMayChange;
    const ObjectSecurityReader& reader = Reader();
    return JudgeLocation(
        LocationChainOf(programPath, KESTRAMIL_DRIVER_FILE), IsOnFixedLocalDisk(programPath),
        [](const std::wstring& path) { return IsLinkOnDisk(path); },
        [&reader](const std::wstring& path) { return reader ? reader(path) : ReadObjectSecurity(path); });
}

bool IsProgramLocationProtected(const std::wstring& programPath)
{
    return JudgeProgramLocation(programPath) == LocationVerdict::Protected;
}
