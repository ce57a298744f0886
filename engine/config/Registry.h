// The small helper through which the configuration store, the power-scheme guard and the autorun value
// reach the registry. It remembers a root key and a current key path; every value operation opens the
// current key, does one thing and closes it again, so no handle is held between calls. Integers are 4-byte
// little-endian REG_BINARY values. The current path is state of the object: one helper is never shared
// between threads.
#ifndef TARNWICK_ENGINE_CONFIG_REGISTRY_H
#define TARNWICK_ENGINE_CONFIG_REGISTRY_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CRegistry {
public:
    CRegistry() = default;
    ~CRegistry();

    // The root the paths are relative to; HKEY_CURRENT_USER until an owner sets another.
    void SetRootKey(HKEY root) { m_rootKey = root; }
    HKEY RootKey() const { return m_rootKey; }
    const std::wstring& CurrentPath() const { return m_currentPath; }

    // All results are 1 for success and 0 for failure unless said otherwise.
    int CreateKey(const std::wstring& path) { return CreateKey(path, nullptr); }
    // A key made new gets the security given (none: the one it inherits); an existing key keeps its own.
    int CreateKey(const std::wstring& path, SECURITY_ATTRIBUTES* security);
    // An empty path empties the current path without touching the registry. On failure the current path
    // stays as it was.
    int SetKey(const std::wstring& path, int create);
    // Opens the path with full access under the given root (or the helper's); the current path is unchanged.
    int KeyExists(const std::wstring& path) const;
    int KeyExists(HKEY root, const std::wstring& path) const;
    int ValueExists(const wchar_t* name) const;
    // At most 4 bytes; a shorter value is zero-extended. The default when the key cannot be opened or the
    // value is missing or longer than 4 bytes.
    int32_t ReadInt(const wchar_t* name, int32_t defaultValue) const;
    int32_t ReadBool(const wchar_t* name, int32_t defaultValue) const { return ReadInt(name, defaultValue); }
    // With a buffer, reads at most bufferSize bytes; with none, only learns the size. The size read (or
    // needed) goes to sizeOut when given. 1 when the query succeeded.
    int ReadBinary(const wchar_t* name, void* buffer, DWORD bufferSize, DWORD* sizeOut) const;
    // The whole value, whatever its length, into bytes; empty bytes and 0 when it cannot be read.
    int ReadBinaryValue(const wchar_t* name, std::vector<uint8_t>* bytes) const;
    int WriteInt(const wchar_t* name, int32_t value);
    // Refuses texts of 255 characters or more.
    int WriteString(const wchar_t* name, const std::wstring& text);
    // Always flushed.
    int WriteBinary(const wchar_t* name, const void* bytes, DWORD count);
    int DeleteValue(const wchar_t* name);
    // The names of the current key's values.
    int ValueNames(std::vector<std::wstring>* names) const;
    // The parts asked for of the current key's security descriptor (self-relative).
    int ReadSecurity(SECURITY_INFORMATION parts, std::vector<uint8_t>* descriptor) const;

private:
    HKEY OpenCurrent(REGSAM access) const;
    void Flush(HKEY key) const;

    HKEY m_rootKey = HKEY_CURRENT_USER;
    int32_t m_noFlush = 0;  // nothing in the program sets it: every write is flushed
    std::wstring m_currentPath;
};

#endif
