// The driver file's check under Wine: the digest through the system's cryptography provider, the genuine
// driver beside the test accepted and held, and every other file refused.
#include "engine/machine/DriverImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/DriverDigest.h"
#include "engine/machine/DriverClient.h"
#include "tests/common/FileBytes.h"
#include "tests/common/TempFolder.h"

namespace {

// Each test starts from the genuine driver's path and bytes, loaded by SetUp, and a scratch path
// in a temporary folder. The tests write the genuine bytes or variants to the scratch path, call
// the check on it, then look at the verdict and at what the CHeldDriverFile still holds. The
// genuine file is only read.
class DriverImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DriverFilePath(&genuinePath));
        genuine = ReadFileBytes(genuinePath);
        // An empty vector must stop the test here: the variants index its middle byte and step
        // back from its end.
        ASSERT_FALSE(genuine.empty()) << "the build puts the genuine Kestramil.sys beside the test";
    }

    std::wstring genuinePath;
    std::vector<char> genuine;
    TempFolder folder;
    // Declared after folder, because members initialize in declaration order and this one calls
    // folder.File.
    const std::wstring copy = folder.File(L"tarnwick-driver-image-test.sys");
};

}  // namespace

TEST_F(DriverImage, TheDigestIsSha256)
{
    // The standard test vector of "abc".
    const uint8_t abc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                             0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    ASSERT_TRUE(WriteFileBytes(copy, std::string("abc")));
    HANDLE file = ::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint8_t digest[32] = {};
    EXPECT_TRUE(Sha256OfFile(file, digest));
    ::CloseHandle(file);
    EXPECT_EQ(std::memcmp(digest, abc, sizeof abc), 0);
}

TEST_F(DriverImage, OnlyTheGenuineDriverPassesAndIsHeld)
{
    std::vector<char> flipped = genuine;
    // The length stays the same, so only a look at the contents can tell this variant from the
    // genuine file.
    flipped[flipped.size() / 2] ^= 0x01;
    std::vector<char> longer = genuine;
    longer.push_back('\0');
    struct Case {
        const char* what;
        const std::vector<char>* bytes;  // null: no file at all
        DriverImageCheck expected;
    };
    const std::vector<char> empty;
    const std::vector<char> shorter(genuine.begin(), genuine.end() - 1);
    const Case cases[] = {
        {"a copy of the genuine driver", &genuine, DriverImageCheck::Genuine},
        {"one bit changed", &flipped, DriverImageCheck::Altered},
        {"one byte added", &longer, DriverImageCheck::Altered},
        {"one byte short", &shorter, DriverImageCheck::Altered},
        {"an empty file", &empty, DriverImageCheck::Altered},
        {"no file", nullptr, DriverImageCheck::Missing},
    };
    for (const Case& c : cases) {
        // The previous case's file has to go, or the "no file" case would find the empty one. On
        // the first pass there is nothing to delete, so the result is ignored.
        SCOPED_TRACE(c.what);
        ::DeleteFileW(copy.c_str());
        if (c.bytes != nullptr) {
            ASSERT_TRUE(WriteFileBytes(copy, *c.bytes));
        }
        // Scoped to one pass, so its destructor lets go of the genuine copy before the next pass
        // deletes and rewrites that path.
        CHeldDriverFile held;
        EXPECT_EQ(CheckDriverImage(copy, kKestramilSha256, &held), c.expected);
        EXPECT_EQ(held.Held(), c.expected == DriverImageCheck::Genuine) << "only the genuine file stays held";
    }
}

TEST_F(DriverImage, AHeldDriverCanBeReadButNotChangedReplacedOrDeleted)
{
    ASSERT_TRUE(WriteFileBytes(copy, genuine));
    const std::wstring other = copy + L".moved";
    {
        CHeldDriverFile held;
        ASSERT_EQ(CheckDriverImage(copy, kKestramilSha256, &held), DriverImageCheck::Genuine);
        // This open shares both reading and writing, so its own share mode does not clash with a
        // holder that reads; the refusal comes from what the holder shares.
        HANDLE writer = ::CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "no writer";
        if (writer != INVALID_HANDLE_VALUE)
            ::CloseHandle(writer);
        EXPECT_FALSE(::DeleteFileW(copy.c_str())) << "no deletion";
        EXPECT_FALSE(::MoveFileW(copy.c_str(), other.c_str())) << "no renaming";
        HANDLE reader = ::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "readers, as the system's loader, go on reading";
        if (reader != INVALID_HANDLE_VALUE)
            ::CloseHandle(reader);
    }
    // The inner scope has ended, so the same write that the hold would block must now succeed.
    EXPECT_TRUE(WriteFileBytes(copy, genuine)) << "let go once the holder is gone";
    ::DeleteFileW(other.c_str());
}

TEST_F(DriverImage, TheBuiltInDigestIsTheDriverThatShipsBesideTheProgram)
{
    CHeldDriverFile held;
    // Fails with Altered if the driver is rebuilt without updating kKestramilSha256.
    EXPECT_EQ(CheckDriverImage(genuinePath, kKestramilSha256, &held), DriverImageCheck::Genuine);
}
