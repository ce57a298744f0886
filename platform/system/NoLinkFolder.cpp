/*
 * Makes, opens, renames and removes files through a held folder handle, so that work after the
 * first open needs no path. OpenFolderNoLink resolves the path and checks what it reached;
 * MakeFolderIn and OpenInFolder then hand that handle and a bare name to CreateRelative, which
 * uses NtCreateFile because CreateFileW takes no parent handle. RenameInFolder and RemoveByHandle
 * act on handles already open. Nothing is kept between calls: the caller closes the handles it is
 * given, and native status codes become Win32 last errors through Failed.
 */
#include "platform/system/NoLinkFolder.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/system/HandlePath.h"

namespace {

// Not in every winternl.h: the rename record of NtSetInformationFile, and the delete record.
struct RenameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;  // in bytes
    WCHAR fileName[1];
};
struct DispositionInformation {
    BOOLEAN deleteFile;
};

// Answers false in every case, so that a caller can end with NT_SUCCESS(status) || Failed(status).
bool Failed(NTSTATUS status)
{
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
}

// One name in the folder: no folder part, no stream, nothing that reaches out of it.
bool PlainName(const std::wstring& name)
{
    // UNICODE_STRING counts bytes in 16 bits: 32767 characters make 65534 bytes and pass; 32768
    // make 65536, which the cast to USHORT would turn into 0.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos &&
           name.size() * sizeof(wchar_t) < 0xFFFF;
}

// NtCreateFile of one name relative to the held folder, never following a reparse point at that name.
HANDLE CreateRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD shareMode,
                      ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR security)
{
    if (!PlainName(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING relative;
    relative.Buffer = const_cast<wchar_t*>(name.c_str());
    relative.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    relative.MaximumLength = relative.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, folder, security);
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    // FILE_SYNCHRONOUS_IO_NONALERT requires SYNCHRONIZE in the access, so it is added here
    // whatever the caller asked for.
    const NTSTATUS status =
        ::NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, shareMode,
                       disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (!NT_SUCCESS(status)) {
        Failed(status);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Folders are held readable by others, and never shared for deletion (see the header).
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

// On failure the identity is left untouched, so the result must be checked: two default identities
// are all zeros and would compare equal.
bool IdentityOf(HANDLE handle, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return false;
    identity->volume = info.dwVolumeSerialNumber;
    identity->indexHigh = info.nFileIndexHigh;
    identity->indexLow = info.nFileIndexLow;
    return true;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b)
{
    return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

HANDLE OpenFolderNoLink(const std::wstring& path, ACCESS_MASK extraAccess)
{
    if (path.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // CreateFileW opens a folder only with backup semantics. With the reparse flag a link opens as
    // itself, so the attribute check below can see it.
    HANDLE folder = ::CreateFileW(path.c_str(), extraAccess | kFolderAccess, kFolderSharing, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD refused = NO_ERROR;
    if (!::GetFileInformationByHandle(folder, &info))
        refused = ::GetLastError();
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !HandleIsAtPath(folder, path))
        refused = ERROR_CANT_ACCESS_FILE;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        refused = ERROR_DIRECTORY;
    // The reason is set after CloseHandle, which may itself change the last error.
    if (refused != NO_ERROR) {
        ::CloseHandle(folder);
        ::SetLastError(refused);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

bool LinkOnTheWay(const std::wstring& path)
{
    // From the folder up to the drive's root or the share (the root itself is no link a user could make).
    std::wstring place = path;
    while (!place.empty()) {
        const DWORD attributes = ::GetFileAttributesW(place.c_str());
        // A place whose attributes cannot be read does not end the walk; the folders above it are
        // still looked at.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return true;
        const size_t slash = place.find_last_of(L'\\');
        if (slash == std::wstring::npos || slash == 0 || place[slash - 1] == L':' || place[slash - 1] == L'\\' ||
            place[slash - 1] == L'?')
            break;
        place.erase(slash);
    }
    return false;
}

bool FolderStillAt(HANDLE folder, const std::wstring& path)
{
    HANDLE again = OpenFolderNoLink(path);
    if (again == INVALID_HANDLE_VALUE)
        return false;
    FileIdentity held, found;
    // Both handles stay open while they are compared, so neither file index can be freed and
    // reused between the two reads.
    const bool same = IdentityOf(folder, &held) && IdentityOf(again, &found) && SameIdentity(held, found);
    ::CloseHandle(again);
    return same;
}

HANDLE MakeFolderIn(HANDLE folder, const std::wstring& name, PSECURITY_DESCRIPTOR security, ACCESS_MASK extraAccess)
{
    HANDLE made = CreateRelative(folder, name, extraAccess | kFolderAccess, kFolderSharing, FILE_CREATE,
                                 FILE_DIRECTORY_FILE, security);
    // The opposite mapping to OpenInFolder's: callers here get ERROR_ALREADY_EXISTS for a taken
    // name, whichever code the system gave.
    if (made == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS)
        ::SetLastError(ERROR_ALREADY_EXISTS);
    return made;
}

HANDLE OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD shareMode, InFolder how)
{
    HANDLE file = CreateRelative(folder, name, access, shareMode, how == InFolder::MakeNew ? FILE_CREATE : FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE, nullptr);
    // The system says a name is taken in two ways (STATUS_OBJECT_NAME_COLLISION is ERROR_ALREADY_EXISTS).
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ALREADY_EXISTS)
        ::SetLastError(ERROR_FILE_EXISTS);
    return file;
}

bool RenameInFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace)
{
    if (!PlainName(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const ULONG nameBytes = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    // The name runs on past the one-character array, so the record is sized by hand. In a 64-bit
    // build fileName starts at byte 20: a five-character name takes 20 + 10 + 2 = 32 bytes. The
    // vector's zeros end the name, and fileNameLength leaves that terminator out.
    std::vector<unsigned char> buffer(offsetof(RenameInformation, fileName) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
    rename->replaceIfExists = replace ? TRUE : FALSE;
    // With a root directory set, the new name is resolved in the held folder and not from a path.
    rename->rootDirectory = folder;
    rename->fileNameLength = nameBytes;
    std::memcpy(rename->fileName, name.data(), nameBytes);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()),
                                                   FileRenameInformation);
    return NT_SUCCESS(status) || Failed(status);
}

bool RemoveByHandle(HANDLE file)
{
    DispositionInformation disposition{TRUE};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtSetInformationFile(file, &io, &disposition, sizeof disposition,
                                                   FileDispositionInformation);
    return NT_SUCCESS(status) || Failed(status);
}
