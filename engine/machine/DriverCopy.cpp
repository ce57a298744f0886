#include "engine/machine/DriverCopy.h"

#include <sddl.h>

#include <algorithm>
#include <cwctype>

#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverCopyRecord.h"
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

// The folder, opened without following a final link and shared for reading and writing only (so that no
// one can rename, delete or replace it while the handle is held), when it is a folder and no link of any
// kind, at the very path asked for: checked through that handle, and by the attributes of the path, which is
// where Wine shows a Unix link. The handle may delete the folder. INVALID_HANDLE_VALUE otherwise.
HANDLE OpenPlainFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return INVALID_HANDLE_VALUE;
    return OpenFolderNoLink(path, DELETE);
}

bool IsPlainFolder(const std::wstring& path)
{
    HANDLE folder = OpenPlainFolder(path);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(folder);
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

// Removes a copy's folder and the driver in it: the folder is held, checked to be a folder and no link, the
// driver is deleted by its name within that held folder (tried as often as asked while it is still in use),
// and the folder then through the same handle. A folder that is a link is left alone, and so is whatever it
// leads to. Once nothing of the copy is left its record goes too. True when nothing of the copy is left.
bool RemoveCopyFolder(const std::wstring& folder, int tries)
{
    const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
    if (!PathGone(folder)) {
        HANDLE held = OpenPlainFolder(folder);
        if (held == INVALID_HANDLE_VALUE)
            return false;
        bool deleted = false;
        for (int attempt = 0; attempt < tries && !deleted; ++attempt) {
            if (attempt != 0)
                ::Sleep(kRemovePauseMs);
            deleted = DeleteInFolder(held, KESTRAMIL_DRIVER_FILE);
        }
        if (deleted)
            RemoveByHandle(held);
        ::CloseHandle(held);
        if (!PathGone(folder))
            return false;
    }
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
    if (m_kept || m_folder.empty())
        return;
    // Never through a link: a folder that is one goes alone, whatever it leads to stays.
    if (!RemoveCopyFolder(m_folder, kRemoveTries) && !IsPlainFolder(m_folder))
        ::RemoveDirectoryW(m_folder.c_str());
}

bool CDriverCopy::Make(const std::vector<uint8_t>& image)
{
    std::wstring base;
    if (m_file != INVALID_HANDLE_VALUE || !m_folder.empty() || image.empty() || !DriverCopyBase(&base))
        return false;
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kCopyFolderSddl, SDDL_REVISION_1,
                                                                &security.lpSecurityDescriptor, nullptr))
        return false;
    // A new folder of an unforeseeable name: one that exists already, whoever made it, is never used.
    std::wstring folder;
    for (int attempt = 0; attempt < kFolderTries && folder.empty(); ++attempt) {
        uint64_t number = 0;
        if (!RandomNumber(&number))
            break;
        const std::wstring candidate = base + L"\\" + DriverCopyFolderName(number);
        if (::CreateDirectoryW(candidate.c_str(), &security))
            folder = candidate;
        else if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    ::LocalFree(security.lpSecurityDescriptor);
    if (folder.empty())
        return false;
    m_folder = folder;
    m_path = folder + L"\\" + KESTRAMIL_DRIVER_FILE;
    // Recorded before anything else happens to it, so that only copies made here are ever swept.
    if (!RecordDriverCopy(folder.substr(base.size() + 1)) || !IsPlainFolder(folder))
        return false;  // the destructor removes what was made

    // A new file (never one that is there already, nor through a link), written from the checked bytes.
    HANDLE file = ::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
    m_file = ::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
    return RemoveCopyFolder(folder, kRemoveTries);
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
        const std::wstring folder =
            DriverCopyFolderOf(base, base + L"\\" + name + L"\\" + KESTRAMIL_DRIVER_FILE);
        if (!folder.empty())
            RemoveCopyFolder(folder, 1);
    }
}
