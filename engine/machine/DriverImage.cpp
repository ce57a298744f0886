#include "engine/machine/DriverImage.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kSha256Size = 32;
constexpr DWORD kReadChunk = 64 * 1024;

// A cryptography context and a hash object, released in the reverse order.
class CSha256 {
public:
    CSha256()
    {
        // The AES provider type carries SHA-256 from Windows XP SP3 on; no key container is needed.
        if (::CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
            !::CryptCreateHash(m_provider, CALG_SHA_256, 0, 0, &m_hash))
            m_hash = 0;
    }
    ~CSha256()
    {
        if (m_hash != 0)
            ::CryptDestroyHash(m_hash);
        if (m_provider != 0)
            ::CryptReleaseContext(m_provider, 0);
    }
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    bool Usable() const { return m_hash != 0; }
    bool Add(const BYTE* data, DWORD size) { return ::CryptHashData(m_hash, data, size, 0) != FALSE; }
    bool Finish(uint8_t digest[kSha256Size])
    {
        DWORD size = kSha256Size;
        return ::CryptGetHashParam(m_hash, HP_HASHVAL, digest, &size, 0) && size == kSha256Size;
    }

private:
    HCRYPTPROV m_provider = 0;
    HCRYPTHASH m_hash = 0;
};

}  // namespace

void CHeldDriverFile::Close()
{
    if (m_file != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

bool Sha256OfFile(HANDLE file, uint8_t digest[32])
{
    CSha256 sha;
    if (!sha.Usable())
        return false;
    std::vector<BYTE> chunk(kReadChunk);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, chunk.data(), kReadChunk, &read, nullptr))
            return false;
        if (read == 0)
            break;
        if (!sha.Add(chunk.data(), read))
            return false;
    }
    return sha.Finish(digest);
}

bool Sha256OfBytes(const std::vector<uint8_t>& bytes, uint8_t digest[32])
{
    CSha256 sha;
    if (!sha.Usable())
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kReadChunk));
        if (!sha.Add(bytes.data() + done, part))
            return false;
        done += part;
    }
    return sha.Finish(digest);
}

namespace {

// The whole file through its handle; false when a read fails or the file is larger than any driver.
bool ReadWholeFile(HANDLE file, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    std::vector<uint8_t> chunk(kReadChunk);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, chunk.data(), kReadChunk, &read, nullptr))
            return false;
        if (read == 0)
            return true;
        if (bytes->size() + read > kLargestDriverImage)
            return false;
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + read);
    }
}

}  // namespace

DriverImageCheck CheckDriverImage(const std::wstring& path, const uint8_t expected[32], CHeldDriverFile* held,
                                  std::vector<uint8_t>* image)
{
    held->Close();
    if (image != nullptr)
        image->clear();
    // Others may go on reading the file, but no one may write, rename or delete it while it is held.
    CHeldDriverFile file;
    *file.Out() = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (!file.Held())
        return DriverImageCheck::Missing;
    // The digest is taken of the bytes in memory, and those very bytes are what the caller gets.
    std::vector<uint8_t> bytes;
    uint8_t digest[kSha256Size] = {};
    if (!ReadWholeFile(*file.Out(), &bytes) || !Sha256OfBytes(bytes, digest) ||
        std::memcmp(digest, expected, kSha256Size) != 0)
        return DriverImageCheck::Altered;
    *held->Out() = *file.Out();
    *file.Out() = INVALID_HANDLE_VALUE;
    if (image != nullptr)
        image->swap(bytes);
    return DriverImageCheck::Genuine;
}
