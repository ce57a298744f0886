// MD5 against the test suite of RFC 1321 (appendix A.5), fed whole and in pieces across block boundaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/config/Md5.h"

namespace {

// Checks MD5 through its one-shot calls and through the Init, Update, Final sequence, with digests
// compared as lowercase hex text. Every streamed message begins with Md5Init, which also lets one
// context serve again after Md5Final. Known digests judge the fixed messages and the million-byte
// run, while the lengths around a block boundary are judged by comparing the streamed result with
// the one-shot result.
std::string Hex(const uint8_t* d)
{
    std::string s;
    // Two hex digits and the terminating null that snprintf writes; %02x keeps leading zeros, so a
    // byte of 10 gives "0a".
    char b[3];
    for (size_t i = 0; i < kMd5DigestSize; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Vector {
    std::string message;
    const char* digest;
};

const Vector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

}  // namespace

TEST(Md5, Rfc1321SuiteWholeAndByteByByte)
{
    for (const Vector& v : kRfc1321Suite) {
        SCOPED_TRACE(v.message);
        uint8_t digest[kMd5DigestSize];
        Md5Digest(static_cast<ptrdiff_t>(v.message.size()), Bytes(v.message), digest);
        EXPECT_EQ(Hex(digest), v.digest);

        Md5Context context;
        Md5Init(&context);
        // For the empty message this loop does not run, so Md5Final directly after Md5Init must
        // still give the digest of no data.
        for (size_t i = 0; i < v.message.size(); ++i)
            Md5Update(&context, Bytes(v.message) + i, 1);
        Md5Final(&context, digest);
        EXPECT_EQ(Hex(digest), v.digest);
    }
}

TEST(Md5, PiecesAcrossBlockBoundariesGiveTheDigestOfTheWhole)
{
    // A million 'a' (a well-known vector) fed in pieces of every length from 1 to 130 bytes in turn, so the
    // padding meets every position in a block.
    const std::string million(1000000, 'a');
    Md5Context context;
    Md5Init(&context);
    size_t at = 0;
    // 130 % 130 + 1 = 1 restarts the cycle, and one cycle feeds 8515 bytes. After 117 cycles and
    // 86 more pieces 4 bytes remain, so the min cuts the piece of 87 down to 4.
    for (size_t piece = 1; at < million.size(); piece = piece % 130 + 1) {
        const size_t take = std::min(piece, million.size() - at);
        Md5Update(&context, Bytes(million) + at, take);
        at += take;
    }
    uint8_t digest[kMd5DigestSize];
    Md5Final(&context, digest);
    EXPECT_EQ(Hex(digest), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(Hex(Md5Of(Bytes(million), million.size()).data()), "7707d6ae4e027c70eea2a935c2296f21");

    // Lengths 55, 56, 63, 64 and 65 straddle the point where the padding needs a second block.
    for (size_t n : {55, 56, 63, 64, 65}) {
        SCOPED_TRACE(n);
        const std::string s(n, 'x');
        Md5Init(&context);
        // The halves may be unequal: 55 is fed as 27 and then 28 bytes, and n - n / 2 keeps the
        // total at n.
        Md5Update(&context, Bytes(s), n / 2);
        Md5Update(&context, Bytes(s) + n / 2, n - n / 2);
        Md5Final(&context, digest);
        EXPECT_EQ(Hex(digest), Hex(Md5Of(Bytes(s), n).data()));
    }
}

TEST(Md5, LengthOfZeroOrLessIsTheDigestOfNoData)
{
    uint8_t digest[kMd5DigestSize];
    const uint8_t data[4] = {1, 2, 3, 4};
    // The pointer leads to real bytes, so only the length can make the result that of an empty
    // message.
    for (ptrdiff_t length : {0, -1, -100}) {
        Md5Digest(length, data, digest);
        EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
    }
}
