/*
 * Computes MD5 digests, either piecewise through a caller-held context or in one call. Md5Init
 * must come first; Md5Update then gathers input in the context's 64-byte block and hands each full
 * block to Transform, which folds it into the four state words. Md5Final pads through Md5Update as
 * well, so the last blocks take the same path, and then writes out the state. A context holds all
 * progress, so separate contexts do not affect each other.
 */
#include "engine/config/Md5.h"

#include <cstring>

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321, section 3.4.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must stay within 1 to 31, since a shift by 32 is undefined; the kShift entries run from 4 to
// 23.
uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembled low byte first, so bytes 01 02 03 04 give 0x04030201 whatever the host's byte
        // order or the block's alignment.
        x[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each group of 16 steps uses every message word once, in its own order: here i = 16,
            // 17, 18 pick words 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void Md5Init(Md5Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->bitCount = 0;
    std::memset(context->block, 0, sizeof context->block);
}

void Md5Update(Md5Context* context, const uint8_t* data, size_t length)
{
    // Bytes already waiting in the block, taken before bitCount grows to include the new data.
    size_t used = static_cast<size_t>((context->bitCount >> 3) & 63);
    context->bitCount += static_cast<uint64_t>(length) << 3;
    while (length > 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 start the
        // next one.
        const size_t take = (64 - used < length) ? 64 - used : length;
        std::memcpy(context->block + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64) {
            Transform(context->state, context->block);
            used = 0;
        }
    }
}

void Md5Final(Md5Context* context, uint8_t digest[kMd5DigestSize])
{
    // The length is captured before padding, because the Md5Update calls below advance bitCount.
    uint8_t bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<uint8_t>(context->bitCount >> (8 * i));
    // Pad with a one bit and zeros to 56 bytes modulo 64, then append the message length in bits.
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>((context->bitCount >> 3) & 63);
    // Leaves exactly 8 bytes for the length: 3 used bytes take 53 of padding, while 56 take 64,
    // the whole of kPadding, and spill into a second block.
    const size_t padLength = (used < 56) ? 56 - used : 120 - used;
    Md5Update(context, kPadding, padLength);
    Md5Update(context, bits, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(context->state[i] >> (8 * j));
    }
    std::memset(context, 0, sizeof *context);
}

void Md5Digest(ptrdiff_t length, const uint8_t* bytes, uint8_t digest[kMd5DigestSize])
{
    Md5Context context;
    Md5Init(&context);
    // A negative length must not reach the cast, where it would become a huge size_t.
    if (length > 0)
        Md5Update(&context, bytes, static_cast<size_t>(length));
    Md5Final(&context, digest);
}

Md5Bytes Md5Of(const uint8_t* bytes, size_t length)
{
    Md5Bytes digest;
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, bytes, length);
    Md5Final(&context, digest.data());
    return digest;
}
