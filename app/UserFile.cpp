#include "app/UserFile.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/FilePaths.h"
#include "platform/system/RandomNumber.h"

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

// A name beside the target that no one can foresee: 64 random bits.
std::wstring TemporaryName(const std::wstring& full)
{
    uint64_t bits = 0;
    if (!RandomNumber(&bits))
        return std::wstring();
    wchar_t digits[17];
    for (int i = 15; i >= 0; --i, bits >>= 4)
        digits[i] = L"0123456789abcdef"[bits & 0xF];
    digits[16] = L'\0';
    return full + L"." + digits + L".tmp";
}

// The temporary file, made new (never an existing file or link of that name) with nobody else allowed
// in; empty when none could be made.
HANDLE MakeTemporaryFile(const std::wstring& full, std::wstring& temporary)
{
    // A name taken already is most unlikely; a few tries, then give up.
    constexpr int kTries = 4;
    for (int i = 0; i < kTries; ++i) {
        const std::wstring name = TemporaryName(full);
        if (name.empty())
            break;
        temporary = ExtendedLengthPath(name);
        HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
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
    std::wstring temporary;
    HANDLE file = MakeTemporaryFile(full, temporary);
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
