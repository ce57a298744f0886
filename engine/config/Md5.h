// MD5 message digest (RFC 1321). The stored configuration values carry it to recognise damage; it is no
// protection against anyone who means to change them.
#ifndef TARNWICK_ENGINE_CONFIG_MD5_H
#define TARNWICK_ENGINE_CONFIG_MD5_H

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kMd5DigestSize = 16;
using Md5Bytes = std::array<uint8_t, kMd5DigestSize>;

struct Md5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t block[64];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const uint8_t* data, size_t length);
// Finishes the digest; the context must be initialised again before further use.
void Md5Final(Md5Context* context, uint8_t digest[kMd5DigestSize]);

// MD5 of `length` bytes over a fresh context; a length of 0 or less gives the digest of no data.
void Md5Digest(ptrdiff_t length, const uint8_t* bytes, uint8_t digest[kMd5DigestSize]);
Md5Bytes Md5Of(const uint8_t* bytes, size_t length);

#endif
