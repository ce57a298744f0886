// Full paths of any length, natively.
#include <gtest/gtest.h>

#include <string>

#include "app/FilePaths.h"

TEST(FilePaths, OnlyFullPathsOfTheShortLimitOrMoreTakeTheLongForm)
{
    const std::wstring deep = L"C:\\" + std::wstring(kShortPathLimit, L'a') + L"\\log.txt";
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(kShortPathLimit, L'b');
    // The drive prefix takes three characters, so this path is exactly kShortPathLimit characters
    // long and the next one is one shorter; the pair pins the switch to the long form at the limit
    // itself, not one past it.
    const std::wstring atLimit = L"C:\\" + std::wstring(kShortPathLimit - 3, L'c');
    const std::wstring belowLimit = L"C:\\" + std::wstring(kShortPathLimit - 4, L'c');
    struct Case {
        std::wstring path, expected;
    };
    const Case cases[] = {
        {L"C:\\Logs\\log.txt", L"C:\\Logs\\log.txt"},
        {belowLimit, belowLimit},
        {atLimit, L"\\\\?\\" + atLimit},
        {deep, L"\\\\?\\" + deep},
        {share, L"\\\\?\\UNC\\server\\share\\" + std::wstring(kShortPathLimit, L'b')},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
        {std::wstring(kShortPathLimit, L'r'), std::wstring(kShortPathLimit, L'r')},  // not a full path
        {L"\\\\.\\" + std::wstring(kShortPathLimit, L'd'), L"\\\\.\\" + std::wstring(kShortPathLimit, L'd')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtendedLengthPath(c.path), c.expected) << c.path.size();
}

TEST(FilePaths, TheFolderOfAPathKeepsADrivesRoot)
{
    EXPECT_EQ(FolderOfPath(L"C:\\Program Files\\Tarnwick\\Tarnwick.exe"), L"C:\\Program Files\\Tarnwick");
    // The backslash stays here because C: alone would mean the drive's current folder, not its
    // root.
    EXPECT_EQ(FolderOfPath(L"C:\\Tarnwick.exe"), L"C:\\");
    EXPECT_EQ(FolderOfPath(L"\\\\?\\C:\\Tarnwick.exe"), L"\\\\?\\C:\\");
    EXPECT_EQ(FolderOfPath(L"Tarnwick.exe"), L"");
}
