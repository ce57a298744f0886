#include "app/CUserFileSave.h"

#include <algorithm>
#include <cstdint>

#include "app/FilePaths.h"
#include "platform/system/NoLinkFolder.h"

namespace {

// The longest single write; larger contents go in pieces.
constexpr DWORD kWriteChunk = 1 << 20;
// A temporary name taken already is most unlikely: a few tries, then give up.
constexpr int kNameTries = 4;

// A name beside the target that no one can foresee: 64 random bits. Empty when no random number came.
std::wstring TemporaryName(const std::wstring& name, bool (*random)(uint64_t*))
{
    uint64_t bits = 0;
    if (!random(&bits))
        return std::wstring();
    wchar_t digits[17];
    for (int i = 15; i >= 0; --i, bits >>= 4)
        digits[i] = L"0123456789abcdef"[bits & 0xF];
    digits[16] = L'\0';
    return name + L"." + digits + L".tmp";
}

}  // namespace

CUserFileSave::~CUserFileSave()
{
    Close();
}

bool CUserFileSave::Open(const std::wstring& path)
{
    if (m_folder != INVALID_HANDLE_VALUE || path.empty())
        return Fail(SaveResult::NotWritten);
    const std::wstring full = ExtendedLengthPath(FullUserPath(path));
    m_folderPath = FolderOfPath(full);
    const size_t slash = full.find_last_of(L'\\');
    m_name = slash == std::wstring::npos ? std::wstring() : full.substr(slash + 1);
    if (m_folderPath.empty() || m_name.empty())
        return Fail(SaveResult::NotWritten);

    m_folder = OpenFolderNoLink(m_folderPath);
    if (m_folder == INVALID_HANDLE_VALUE)
        return Fail(::GetLastError() != ERROR_CANT_ACCESS_FILE ? SaveResult::NotWritten
                    : LinkOnTheWay(m_folderPath)        ? SaveResult::FolderIsLink
                                                        : SaveResult::FolderOtherWay);
    // Made new with nobody else allowed in, never an existing file or link of that name.
    for (int i = 0; i < kNameTries && m_temporary == INVALID_HANDLE_VALUE; ++i) {
        const std::wstring temporary = TemporaryName(m_name, m_random);
        if (temporary.empty())
            break;
        m_temporary = OpenInFolder(m_folder, temporary, GENERIC_WRITE | DELETE, 0, InFolder::MakeNew);
        if (m_temporary == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return m_temporary != INVALID_HANDLE_VALUE || Fail(SaveResult::NotWritten);
}

bool CUserFileSave::Write(const std::string& bytes)
{
    if (m_temporary == INVALID_HANDLE_VALUE)
        return Fail(SaveResult::NotWritten);
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kWriteChunk));
        DWORD written = 0;
        if (!::WriteFile(m_temporary, bytes.data() + done, piece, &written, nullptr) || written != piece)
            return Fail(SaveResult::NotWritten);
        done += piece;
    }
    return ::FlushFileBuffers(m_temporary) || Fail(SaveResult::NotWritten);
}

bool CUserFileSave::Finish()
{
    if (m_temporary == INVALID_HANDLE_VALUE)
        return Fail(SaveResult::NotWritten);
    // The folder's path must lead to the held folder still: one put aside and replaced (by a link to
    // another folder, say) gets nothing.
    if (!FolderStillAt(m_folder, m_folderPath))
        return Fail(SaveResult::FolderMoved);
    if (!RenameInFolder(m_temporary, m_folder, m_name, true))
        return Fail(SaveResult::NotWritten);
    const bool closed = ::CloseHandle(m_temporary) != FALSE;
    m_temporary = INVALID_HANDLE_VALUE;
    Close();
    m_result = closed ? SaveResult::Saved : SaveResult::NotWritten;
    return closed;
}

bool CUserFileSave::Fail(SaveResult why)
{
    m_result = why;
    Close();
    return false;
}

void CUserFileSave::Close()
{
    if (m_temporary != INVALID_HANDLE_VALUE) {
        // Emptied first, by the handle: should the removal miss it (Wine removes by the path the folder had
        // when it was opened), none of the bytes stays behind.
        ::SetFilePointer(m_temporary, 0, nullptr, FILE_BEGIN);
        ::SetEndOfFile(m_temporary);
        RemoveByHandle(m_temporary);
        ::CloseHandle(m_temporary);
        m_temporary = INVALID_HANDLE_VALUE;
    }
    if (m_folder != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_folder);
        m_folder = INVALID_HANDLE_VALUE;
    }
}
