/*
 * Selects a registry key by path and reads, writes, lists or deletes its values with short-lived
 * handles. SetKey or CreateKey must succeed first: they store the path that OpenCurrent reopens
 * for each later value call, with the access that call needs. A key deleted in the meantime
 * therefore makes the next value call fail instead of leaving a stale handle. Failures come back
 * as 0, a null handle or the caller's default, and the system's error code is not kept.
 */
#include "engine/config/Registry.h"

namespace {
constexpr size_t kMaxStringLength = 254;  // characters; a longer text is refused
}

CRegistry::~CRegistry()
{
    m_currentPath.clear();
    m_rootKey = HKEY_CURRENT_USER;
    m_noFlush = 0;
}

// The caller owns the handle and must close it. With an empty current path this opens the root key
// itself, so value calls then act on the root's own values.
HKEY CRegistry::OpenCurrent(REGSAM access) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_rootKey, m_currentPath.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Needs the key still open, so writers call it before RegCloseKey. The flush result is ignored: a
// write that succeeded still reports 1.
void CRegistry::Flush(HKEY key) const
{
    if (m_noFlush == 0)
        RegFlushKey(key);
}

int CRegistry::CreateKey(const std::wstring& path, SECURITY_ATTRIBUTES* security)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key when it already exists, which also counts as success; disposition tells the
    // two cases apart.
    if (RegCreateKeyExW(m_rootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, security, &key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    // Given once more through the new key's handle: Wine makes every key with its default security.
    if (security != nullptr && security->lpSecurityDescriptor != nullptr && disposition == REG_CREATED_NEW_KEY &&
        RegSetKeySecurity(key, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          security->lpSecurityDescriptor) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    Flush(key);
    RegCloseKey(key);
    // From here on value calls go to this key, with no SetKey needed.
    m_currentPath = path;
    return 1;
}

int CRegistry::SetKey(const std::wstring& path, int create)
{
    if (path.empty()) {
        m_currentPath.clear();
        return 1;
    }
    HKEY key = nullptr;
    LONG result;
    if (create != 0) {
        result = RegCreateKeyExW(m_rootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
    } else {
        // Full access is asked for even here, so a key the caller may only read fails just like a
        // missing one.
        result = RegOpenKeyExW(m_rootKey, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    }
    if (result != ERROR_SUCCESS)
        return 0;
    m_currentPath = path;
    Flush(key);
    RegCloseKey(key);
    return 1;
}

int CRegistry::KeyExists(const std::wstring& path) const { return KeyExists(m_rootKey, path); }

// A 0 can also mean that the key is there but refuses full access.
int CRegistry::KeyExists(HKEY root, const std::wstring& path) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

// Neither type nor data is fetched, so a value with no data still counts as present.
int CRegistry::ValueExists(const wchar_t* name) const
{
    HKEY key = OpenCurrent(KEY_ALL_ACCESS);
    if (key == nullptr)
        return 0;
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int32_t CRegistry::ReadInt(const wchar_t* name, int32_t defaultValue) const
{
    HKEY key = OpenCurrent(KEY_READ);
    if (key == nullptr)
        return defaultValue;
    // Zeroed first, so a value shorter than 4 bytes leaves no byte of the integer unset.
    uint8_t bytes[4] = {0, 0, 0, 0};
    // Capacity going in, stored length coming out: an 8-byte value fails with ERROR_MORE_DATA and
    // gives the default.
    DWORD size = sizeof bytes;
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, bytes, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return defaultValue;
    // Lowest byte first, whatever the value's type: 2C 01 00 00 gives 44 + 256 = 300, and so does
    // the two-byte value 2C 01.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

int CRegistry::ReadBinary(const wchar_t* name, void* buffer, DWORD bufferSize, DWORD* sizeOut) const
{
    HKEY key = OpenCurrent(KEY_READ);
    if (key == nullptr)
        return 0;
    // A size of 0 goes with the null buffer, and the query then succeeds with the needed length. A
    // buffer that is too small fails instead, and sizeOut is left untouched.
    DWORD size = buffer != nullptr ? bufferSize : 0;
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return 0;
    if (sizeOut != nullptr)
        *sizeOut = size;
    return 1;
}

int CRegistry::ReadBinaryValue(const wchar_t* name, std::vector<uint8_t>* bytes) const
{
    bytes->clear();
    HKEY key = OpenCurrent(KEY_READ);
    if (key == nullptr)
        return 0;
    // The size first, then the bytes; a value that grew in between fails the second query.
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size);
    // A value of zero length skips the second query and returns 1 with empty bytes, so only the
    // result tells it from a failure.
    if (result == ERROR_SUCCESS && size > 0) {
        bytes->resize(size);
        result = RegQueryValueExW(key, name, nullptr, nullptr, bytes->data(), &size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        bytes->clear();
        return 0;
    }
    // Drops the tail when the value shrank between the two queries.
    bytes->resize(size);
    return 1;
}

int CRegistry::WriteInt(const wchar_t* name, int32_t value)
{
    // Unsigned, so the shifts are well defined for negatives too; 300 becomes 2C 01 00 00, the
    // order ReadInt expects.
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    HKEY key = OpenCurrent(KEY_WRITE);
    if (key == nullptr)
        return 0;
    const LONG result = RegSetValueExW(key, name, 0, REG_BINARY, bytes, sizeof bytes);
    if (result == ERROR_SUCCESS)
        Flush(key);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int CRegistry::WriteString(const wchar_t* name, const std::wstring& text)
{
    // Refused before the key is opened, so the value already stored stays as it was.
    if (text.size() > kMaxStringLength)
        return 0;
    HKEY key = OpenCurrent(KEY_WRITE);
    if (key == nullptr)
        return 0;
    // The size is in bytes and counts the terminator: "on" takes (2 + 1) * 2 = 6, the longest text
    // allowed 510.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const LONG result =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
    if (result == ERROR_SUCCESS)
        Flush(key);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int CRegistry::WriteBinary(const wchar_t* name, const void* bytes, DWORD count)
{
    HKEY key = OpenCurrent(KEY_WRITE);
    if (key == nullptr)
        return 0;
    const LONG result = RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(bytes), count);
    if (result == ERROR_SUCCESS)
        RegFlushKey(key);  // this writer always flushes
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

// A value that is already gone gives 0, the same as a key that cannot be opened.
int CRegistry::DeleteValue(const wchar_t* name)
{
    HKEY key = OpenCurrent(KEY_SET_VALUE);
    if (key == nullptr)
        return 0;
    const LONG result = RegDeleteValueW(key, name);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int CRegistry::ValueNames(std::vector<std::wstring>* names) const
{
    names->clear();
    HKEY key = OpenCurrent(KEY_READ);
    if (key == nullptr)
        return 0;
    DWORD count = 0;
    DWORD longest = 0;
    LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                                   nullptr, nullptr, nullptr);
    // The longest length leaves out the terminator, which RegEnumValueW needs room for: 25
    // characters take a buffer of 26.
    std::vector<wchar_t> name(longest + 1);
    for (DWORD i = 0; result == ERROR_SUCCESS && i < count; ++i) {
        // Reset on each pass, because the call overwrites it with the length of the name found;
        // otherwise a longer name after a short one would not fit.
        DWORD length = static_cast<DWORD>(name.size());
        result = RegEnumValueW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_SUCCESS)
            names->emplace_back(name.data(), length);
    }
    RegCloseKey(key);
    // All names or none: a value deleted during the walk makes a late index fail, and the names
    // gathered so far are dropped.
    if (result != ERROR_SUCCESS) {
        names->clear();
        return 0;
    }
    return 1;
}

int CRegistry::ReadSecurity(SECURITY_INFORMATION parts, std::vector<uint8_t>* descriptor) const
{
    descriptor->clear();
    // Enough for the owner, group and DACL; asking for the SACL needs a further access right and
    // fails.
    HKEY key = OpenCurrent(READ_CONTROL);
    if (key == nullptr)
        return 0;
    DWORD size = 0;
    // This first call is expected to fail with ERROR_INSUFFICIENT_BUFFER, which delivers the size;
    // after any other error the second call is skipped.
    LONG result = RegGetKeySecurity(key, parts, nullptr, &size);
    if (result == ERROR_INSUFFICIENT_BUFFER && size > 0) {
        descriptor->resize(size);
        result = RegGetKeySecurity(key, parts, descriptor->data(), &size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || descriptor->empty()) {
        descriptor->clear();
        return 0;
    }
    descriptor->resize(size);
    return 1;
}
