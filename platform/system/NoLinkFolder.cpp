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

bool Failed(NTSTATUS status)
{
    ::SetLastError(::RtlNtStatusToDosError(status));
    return false;
}

// One name in the folder: no folder part, no stream, nothing that reaches out of it.
bool PlainName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos &&
           name.size() * sizeof(wchar_t) < 0xFFFF;
}

struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
};

bool IdentityOf(HANDLE handle, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return false;
    *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

}  // namespace

HANDLE OpenFolderNoLink(const std::wstring& path, ACCESS_MASK extraAccess)
{
    if (path.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const ACCESS_MASK access = extraAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE folder = ::CreateFileW(path.c_str(), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool plain = ::GetFileInformationByHandle(folder, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && HandleIsAtPath(folder, path);
    if (!plain) {
        ::CloseHandle(folder);
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

bool FolderStillAt(HANDLE folder, const std::wstring& path)
{
    HANDLE again = OpenFolderNoLink(path);
    if (again == INVALID_HANDLE_VALUE)
        return false;
    FileIdentity held, found;
    const bool same = IdentityOf(folder, &held) && IdentityOf(again, &found) && held.volume == found.volume &&
                      held.high == found.high && held.low == found.low;
    ::CloseHandle(again);
    return same;
}

HANDLE OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD shareMode, InFolder how)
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
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    const NTSTATUS status = ::NtCreateFile(
        &file, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, shareMode,
        how == InFolder::MakeNew ? FILE_CREATE : FILE_OPEN,
        FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (!NT_SUCCESS(status)) {
        Failed(status);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool RenameInFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace)
{
    if (!PlainName(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const ULONG nameBytes = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::vector<unsigned char> buffer(offsetof(RenameInformation, fileName) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
    rename->replaceIfExists = replace ? TRUE : FALSE;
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
