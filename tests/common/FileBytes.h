// A whole file read into memory and written back, for tests that make, copy or spoil files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The file's bytes, also of a file another thread still writes; empty when it cannot be opened.
inline std::vector<char> ReadFileBytes(const std::wstring& path)
{
    std::vector<char> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read != 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    ::CloseHandle(file);
    return bytes;
}

// The same as text.
inline std::string ReadFileText(const std::wstring& path)
{
    const std::vector<char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Replaces the file with these bytes (an empty file for none); true when every byte and the close succeeded.
template <typename Bytes>
bool WriteFileBytes(const std::wstring& path, const Bytes& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(bytes.size());
    const bool ok = size == 0 || (::WriteFile(file, bytes.data(), size, &written, nullptr) && written == size);
    return ::CloseHandle(file) && ok;
}
