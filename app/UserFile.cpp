#include "app/UserFile.h"

#include <windows.h>

#include <vector>

#include "app/FilePaths.h"

namespace {

// The longest single write; larger contents go in pieces.
constexpr DWORD kWriteChunk = 1 << 20;

bool WriteAll(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kWriteChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written != piece)
            return false;
        done += piece;
    }
    return ::FlushFileBuffers(file) != FALSE;
}

}  // namespace

std::wstring FullUserPath(const std::wstring& path)
{
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<wchar_t> full(size);
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    return length > 0 && length < size ? std::wstring(full.data(), length) : path;
}

bool SaveUserFile(const std::wstring& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    const std::wstring full = FullUserPath(path);
    if (full.empty() || full.back() == L'\\')
        return false;
    const std::wstring target = ExtendedLengthPath(full);
    const std::wstring temporary =
        ExtendedLengthPath(full + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp");
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = WriteAll(file, bytes);
    const bool closed = ::CloseHandle(file) != FALSE;
    if (written && closed &&
        ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    ::DeleteFileW(temporary.c_str());
    return false;
}
