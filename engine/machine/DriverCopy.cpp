#include "engine/machine/DriverCopy.h"

#include <sddl.h>

#include <algorithm>
#include <cwctype>

#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverCopyRecord.h"
#include "platform/system/HandlePath.h"
#include "platform/system/NoLinkFolder.h"
#include "platform/system/RandomNumber.h"

namespace {

const wchar_t kCopyFolderPrefix[] = L"Tarnwick-Kestramil-";
constexpr size_t kCopyNumberDigits = 16;
// Folders whose name is taken already (a name nobody can foresee is taken only by chance) are skipped.
constexpr int kFolderTries = 8;
// Protected (no inheritance from above): full control for SYSTEM and Administrators, nobody else; the file
// made inside inherits it.
const wchar_t kCopyFolderSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// A driver that is being unloaded may keep its file for a moment after the stop was answered.
constexpr int kRemoveTries = 50;
constexpr DWORD kRemovePauseMs = 100;

bool SameText(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

bool Gone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Deletes the file of that name in the held folder: opened relative to the folder's handle, so that no path
// is looked up again, and without following a link at its name (a link would go itself, never what it
// leads to). True when the file is gone, or was not there.
bool DeleteInFolder(HANDLE folder, const wchar_t* name)
{
    HANDLE file = OpenInFolder(folder, name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               InFolder::Existing);
    if (file == INVALID_HANDLE_VALUE)
        return Gone(::GetLastError());
    const bool marked = RemoveByHandle(file);
    ::CloseHandle(file);
    return marked;
}

bool PathGone(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && Gone(::GetLastError());
}

// Empties the held copy's folder and marks it to go when its handle closes: the driver is deleted by its
// name within the folder (tried as often as asked while it is still in use), then the folder through its
// own handle. False when the driver stayed.
bool EmptyAndMarkCopyFolder(HANDLE held, int tries)
{
    bool deleted = false;
    for (int attempt = 0; attempt < tries && !deleted; ++attempt) {
        if (attempt != 0)
            ::Sleep(kRemovePauseMs);
        deleted = DeleteInFolder(held, KESTRAMIL_DRIVER_FILE);
    }
    return deleted && RemoveByHandle(held);
}

// Removes a recorded copy's folder and the driver in it. Only a folder recorded with its identity is opened:
// without following a link, as a plain folder at that path (DELETE access, held against renaming), and it
// must be the very folder that was recorded, compared through that handle. A link or another folder at the
// recorded name (someone made it once the copy's own had gone), or a record that proves nothing, is left
// alone and the record forgotten. Once nothing of the copy is left its record goes too. True when nothing of
// the copy is left.
bool RemoveRecordedCopy(const std::wstring& base, const std::wstring& name, int tries)
{
    const std::wstring folder = base + L"\\" + name;
    FileIdentity recorded;
    switch (RecordedDriverCopy(name, &recorded)) {
    case CopyRecord::None:
        return PathGone(folder);
    case CopyRecord::NameOnly:
        ForgetDriverCopy(name);
        return PathGone(folder);
    case CopyRecord::Proven:
        break;
    }
    if (PathGone(folder)) {
        ForgetDriverCopy(name);
        return true;
    }
    HANDLE held = OpenFolderNoLink(folder, DELETE);
    if (held == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_CANT_ACCESS_FILE || error == ERROR_DIRECTORY)
            ForgetDriverCopy(name);  // a link, or no folder: not the copy's
        return false;
    }
    FileIdentity found;
    if (!IdentityOf(held, &found) || !SameIdentity(found, recorded)) {
        ::CloseHandle(held);
        ForgetDriverCopy(name);
        return false;
    }
    EmptyAndMarkCopyFolder(held, tries);
    ::CloseHandle(held);
    if (!PathGone(folder))
        return false;
    ForgetDriverCopy(name);
    return true;
}

}  // namespace

bool DriverCopyBase(std::wstring* base)
{
    // The system's own Windows folder: neither the environment nor a per-user setting can move it.
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    std::wstring folder(windows, length);
    if (folder.back() != L'\\')
        folder += L'\\';
    *base = folder + L"Temp";
    return true;
}

std::wstring DriverCopyFolderName(uint64_t number)
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring name(kCopyFolderPrefix);
    for (int shift = 60; shift >= 0; shift -= 4)
        name += kDigits[(number >> shift) & 0xF];
    return name;
}

std::wstring DriverCopyFolderOf(const std::wstring& base, const std::wstring& imagePath)
{
    std::wstring path = imagePath;
    if (path.compare(0, 4, L"\\??\\") == 0)
        path.erase(0, 4);
    const std::wstring prefix = base + L"\\" + kCopyFolderPrefix;
    const std::wstring fileName = std::wstring(L"\\") + KESTRAMIL_DRIVER_FILE;
    const size_t nameLength = prefix.size() + kCopyNumberDigits;
    if (path.size() != nameLength + fileName.size() || !SameText(path.substr(0, prefix.size()), prefix) ||
        !SameText(path.substr(nameLength), fileName))
        return std::wstring();
    for (size_t i = prefix.size(); i < nameLength; ++i)
        if (!std::iswxdigit(path[i]))
            return std::wstring();
    return path.substr(0, nameLength);
}

CDriverCopy::~CDriverCopy()
{
    Release();
    if (m_folder == INVALID_HANDLE_VALUE)
        return;
    // Not kept: removed through the handle held since the folder was made.
    const bool removed = !m_kept && EmptyAndMarkCopyFolder(m_folder, kRemoveTries);
    ::CloseHandle(m_folder);
    if (removed)
        ForgetDriverCopy(m_name);
}

bool CDriverCopy::Make(const std::vector<uint8_t>& image)
{
    std::wstring base;
    if (m_file != INVALID_HANDLE_VALUE || m_folder != INVALID_HANDLE_VALUE || image.empty() || !DriverCopyBase(&base))
        return false;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kCopyFolderSddl, SDDL_REVISION_1, &security,
                                                                nullptr))
        return false;
    // A new folder of an unforeseeable name, made in the held Temp folder and held from that moment: one that
    // exists already, whoever made it, is never used.
    HANDLE temp = OpenFolderNoLink(base);
    for (int attempt = 0; temp != INVALID_HANDLE_VALUE && attempt < kFolderTries; ++attempt) {
        uint64_t number = 0;
        if (!RandomNumber(&number))
            break;
        const std::wstring name = DriverCopyFolderName(number);
        m_folder = MakeFolderIn(temp, name, security, DELETE);
        if (m_folder != INVALID_HANDLE_VALUE) {
            m_name = name;
            break;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (temp != INVALID_HANDLE_VALUE)
        ::CloseHandle(temp);
    ::LocalFree(security);
    if (m_folder == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring folder = base + L"\\" + m_name;
    m_path = folder + L"\\" + KESTRAMIL_DRIVER_FILE;
    // Recorded, with what proves it is this folder, before anything else happens to it; and the path the
    // service will name must lead to it.
    FileIdentity identity;
    if (!IdentityOf(m_folder, &identity) || !RecordDriverCopy(m_name, identity) || !HandleIsAtPath(m_folder, folder))
        return false;  // the destructor removes what was made

    // A new file in the held folder, written from the checked bytes.
    HANDLE file = OpenInFolder(m_folder, KESTRAMIL_DRIVER_FILE, GENERIC_WRITE, 0, InFolder::MakeNew);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t written = 0;
    while (written < image.size()) {
        DWORD part = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(image.size() - written, 1u << 20));
        if (!::WriteFile(file, image.data() + written, ask, &part, nullptr) || part == 0)
            break;
        written += part;
    }
    const bool complete = written == image.size() && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (!complete)
        return false;
    // Held for reading only: the system's loader may read it, nobody may change or replace it.
    m_file = OpenInFolder(m_folder, KESTRAMIL_DRIVER_FILE, GENERIC_READ, FILE_SHARE_READ, InFolder::Existing);
    return m_file != INVALID_HANDLE_VALUE;
}

void CDriverCopy::Release()
{
    if (m_file != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

bool RemoveDriverCopy(const std::wstring& imagePath)
{
    std::wstring base;
    if (!DriverCopyBase(&base))
        return false;
    const std::wstring folder = DriverCopyFolderOf(base, imagePath);
    if (folder.empty())
        return true;  // not a copy of ours: nothing of it is touched
    return RemoveRecordedCopy(base, folder.substr(base.size() + 1), kRemoveTries);
}

void RemoveLeftoverDriverCopies()
{
    std::wstring base;
    if (!DriverCopyBase(&base))
        return;
    // Recorded copies only: anyone may make a folder of a copy's name there, and such a folder is never
    // touched, not even opened. One try each: a copy still in use belongs to a driver that has not gone yet
    // and stays, recorded, for later.
    for (const std::wstring& name : RecordedDriverCopies()) {
        if (!DriverCopyFolderOf(base, base + L"\\" + name + L"\\" + KESTRAMIL_DRIVER_FILE).empty())
            RemoveRecordedCopy(base, name, 1);
    }
}
