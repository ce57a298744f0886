/*
 * Runs the snapshot reader over buffers that SnapshotBuilder lays out for a chosen base address,
 * whole and damaged, then the helpers for what such a list is used for: device paths turned into
 * drive paths, times as text, shares of processor time and path equality.
 */
#include "engine/policy/ProcessSnapshot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/ProcessSnapshotBuilder.h"

TEST(ProcessSnapshot, ReadsEntriesForBothPointerSizes)
{
    for (unsigned pointerSize : {4u, 8u}) {
        SnapshotBuilder s(pointerSize);
        s.Add(0, 0, 0, 500, u"");
        s.Add(4242, 1111, 20, 30, u"game.exe");
        // Name pointers inside the buffer are absolute addresses counted from this base, so Build
        // and ParseProcessSnapshot must be given the same value; it need not be where the vector
        // really lies.
        const uint64_t base = 0x10000;
        std::vector<uint8_t> b = s.Build(base);
        std::vector<ProcessSample> out;
        ASSERT_TRUE(ParseProcessSnapshot(b.data(), b.size(), base, pointerSize, &out)) << pointerSize;
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].pid, 0u);
        EXPECT_TRUE(out[0].imageName.empty());
        EXPECT_EQ(out[1].pid, 4242u);
        EXPECT_EQ(out[1].createTime, 1111u);
        EXPECT_EQ(out[1].userTime, 20u);
        EXPECT_EQ(out[1].kernelTime, 30u);
        EXPECT_EQ(out[1].imageName, u"game.exe");
    }
}

TEST(ProcessSnapshot, RefusesDamagedBuffers)
{
    SnapshotBuilder s(8);
    s.Add(1, 1, 1, 1, u"a.exe");
    s.Add(2, 2, 2, 2, u"b.exe");
    const uint64_t base = 0x10000;
    const std::vector<uint8_t> good = s.Build(base);
    std::vector<ProcessSample> out;

    // Offsets count from the start of the first entry in the 8-byte layout. The name past the end
    // starts two bytes before the buffer ends, too few for the ten bytes of a.exe.
    struct Case {
        const char* what;
        size_t at;
        uint64_t value;
        int width;
    } cases[] = {
        {"next offset past the end", 0, 0x100000, 4},
        {"next offset too small", 0, 8, 4},
        {"name before the buffer", 64, 0x100, 8},
        {"name past the end", 64, base + good.size() - 2, 8},
        {"odd name length", 56, 3, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        // Copies the low-order bytes of value, which come first on a little-endian machine: value
        // 3 with width 2 writes 03 00.
        std::memcpy(b.data() + c.at, &c.value, c.width);
        out.clear();
        EXPECT_FALSE(ParseProcessSnapshot(b.data(), b.size(), base, 8, &out)) << c.what;
    }
    out.clear();
    EXPECT_FALSE(ParseProcessSnapshot(good.data(), 100, base, 8, &out)) << "shorter than one entry";
    EXPECT_FALSE(ParseProcessSnapshot(good.data(), good.size(), base, 2, &out)) << "no such pointer size";
}

TEST(DevicePaths, PrefixMatchesOnlyAtASeparator)
{
    // The first device name is a prefix of the second: without the separator check, a path on
    // HarddiskVolume10 could match C: and become C:0\Games\b.exe.
    const std::vector<DriveMapping> drives = {
        {u"C:", u"\\Device\\HarddiskVolume1"},
        {u"D:", u"\\Device\\HarddiskVolume10"},
    };
    struct Case {
        std::u16string in, out;
        bool replaced;
    } cases[] = {
        {u"\\Device\\HarddiskVolume1\\Windows\\a.exe", u"C:\\Windows\\a.exe", true},
        {u"\\Device\\HarddiskVolume10\\Games\\b.exe", u"D:\\Games\\b.exe", true},
        {u"\\device\\harddiskvolume1\\x.exe", u"C:\\x.exe", true},
        {u"\\Device\\HarddiskVolume2\\x.exe", u"\\Device\\HarddiskVolume2\\x.exe", false},
        {u"\\Device\\Harddisk", u"\\Device\\Harddisk", false},
    };
    for (Case c : cases) {
        EXPECT_EQ(ReplaceDevicePrefix(&c.in, drives), c.replaced) << std::string(c.out.begin(), c.out.end());
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(ProcessTimes, HmsTexts)
{
    EXPECT_EQ(FormatMillisecondsHms(3725000), "01:02:05");
    EXPECT_EQ(FormatMillisecondsHms(0), "00:00:00");
    EXPECT_EQ(FormatMillisecondsHms(999), "00:00:00");
    // Hours do not wrap into days: 360000 seconds are 100 hours, and the field grows to three
    // digits.
    EXPECT_EQ(FormatMillisecondsHms(360000000), "100:00:00");
    EXPECT_EQ(FormatFileTimeHms(36000000000ull), "01:00:00");
    EXPECT_EQ(FormatFileTimeHms(10u * 10000000u), "00:00:10");
}

TEST(ProcessTimes, Shares)
{
    EXPECT_EQ(ProcessorTimeShare(50, 100), 50);
    EXPECT_EQ(ProcessorTimeShare(1, 3), 33);
    EXPECT_EQ(ProcessorTimeShare(0, 0), 0);
    EXPECT_EQ(ProcessorTimeShare(7, 0), 0);
    // Multiplying by 100 first would wrap in 64 bits and give 0 here instead of 100.
    EXPECT_EQ(ProcessorTimeShare(~0ull, ~0ull), 100);
}

TEST(ProcessPaths, CaseInsensitiveEquality)
{
    EXPECT_TRUE(SamePathIgnoringCase(u"C:\\Games\\Game.EXE", u"c:\\games\\game.exe"));
    // The accented letters lie outside ASCII, so folding only A to Z would fail here.
    EXPECT_TRUE(SamePathIgnoringCase(u"C:\\\u00C9t\u00E9.exe", u"c:\\\u00E9T\u00C9.EXE"));
    EXPECT_FALSE(SamePathIgnoringCase(u"C:\\a.exe", u"C:\\a.ex"));
    EXPECT_FALSE(SamePathIgnoringCase(u"C:\\a.exe", u"C:\\b.exe"));
}
