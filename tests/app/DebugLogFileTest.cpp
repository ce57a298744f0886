// Saving the engine's debug log (the About page's command) to paths of any length, and the failures that
// must never look like a saved log.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DebugLogFile.h"
#include "app/FilePaths.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileLink.h"
#include "tests/common/TempFolder.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DebugLogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(laptop.opened);
        laptop.Start();
        ASSERT_TRUE(folder.Made());
    }

    EngineOnLaptop laptop{"core2duo-mobile"};
    TempFolder folder{L"TarnwickLog"};
    const std::wstring& root = folder.Path();
};

}  // namespace

TEST_F(DebugLogFile, TheLogIsSavedWholeAtAShortAndAtAVeryLongPathAndReplacesAnOlderFile)
{
    const std::string expected = laptop.DebugLogText("wb");
    ASSERT_EQ(expected.rfind("Tarnwick Debug Log\r\n", 0), 0u);

    const std::wstring shortPath = root + L"\\log.txt";
    ASSERT_TRUE(SaveDebugLog(*laptop.engine, shortPath));
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(shortPath)), expected);

    // Folders of 100 characters each, until the file's path is well past 260 characters.
    std::wstring folder = root;
    while (folder.size() < 2 * kShortPathLimit) {
        folder += L"\\" + std::wstring(100, L'd');
        ASSERT_TRUE(::CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr));
    }
    const std::wstring longPath = folder + L"\\Tarnwick debug log.txt";
    ASSERT_GT(longPath.size(), kShortPathLimit);
    ASSERT_TRUE(SaveDebugLog(*laptop.engine, longPath));
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(longPath)), expected);

    // A longer file already there: the log replaces all of it.
    const std::string older(expected.size() * 2, 'x');
    HANDLE file = ::CreateFileW(shortPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, older.data(), static_cast<DWORD>(older.size()), &written, nullptr);
    ::CloseHandle(file);
    ASSERT_TRUE(SaveDebugLog(*laptop.engine, shortPath));
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(shortPath)), expected);
}

TEST_F(DebugLogFile, AFileThatCannotBeMadeOrWrittenIsReportedNeverSaved)
{
    const std::wstring missing = root + L"\\no such folder\\log.txt";
    EXPECT_FALSE(SaveDebugLog(*laptop.engine, missing)) << "a folder that does not exist";
    EXPECT_FALSE(Exists(missing));
    const std::wstring longMissing = root + L"\\" + std::wstring(200, L'm') + L"\\" + std::wstring(200, L'n') + L"\\log.txt";
    EXPECT_FALSE(SaveDebugLog(*laptop.engine, longMissing)) << "the same past 260 characters";
    EXPECT_FALSE(SaveDebugLog(*laptop.engine, L"")) << "no path";
    EXPECT_FALSE(SaveDebugLog(*laptop.engine, root)) << "a folder, not a file";

    // The writer itself reports a stream it cannot write to, and no stream at all.
    const std::wstring existing = root + L"\\read-only stream.txt";
    ASSERT_TRUE(SaveDebugLog(*laptop.engine, existing));
    EXPECT_EQ(laptop.engine->WriteDebugLog(_wfopen(existing.c_str(), L"rb")), 0);
    EXPECT_EQ(laptop.engine->WriteDebugLog(nullptr), 0);
}

TEST_F(DebugLogFile, AFailedSaveLeavesNoHalfWrittenFileAndTheOlderFileAsItWas)
{
    // Files the save cannot replace: one that another program holds open without sharing, and a folder of
    // the file's name. (Wine, unlike Windows, replaces a read-only file.)
    const std::wstring held = root + L"\\held.txt";
    const std::string older = "an older file";
    HANDLE file = ::CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, older.data(), static_cast<DWORD>(older.size()), &written, nullptr);
    const std::wstring folderNamed = root + L"\\folder.txt";
    ASSERT_TRUE(::CreateDirectoryW(folderNamed.c_str(), nullptr));

    EXPECT_FALSE(SaveDebugLog(*laptop.engine, held));
    ::CloseHandle(file);
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(held)), older) << "the older file is whole";
    EXPECT_FALSE(SaveDebugLog(*laptop.engine, folderNamed));
    EXPECT_TRUE(::GetFileAttributesW(folderNamed.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    // Nothing else was left in the folder: no temporary file, no part of the log.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((root + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"folder.txt", L"held.txt"}));
}

// The save's temporary file beside the target: a link that a program of the user's placed at a name the
// save could be expected to take is never written through, and the save still succeeds.
TEST_F(DebugLogFile, ALinkAtAnExpectedTemporaryNameIsNeverWrittenThrough)
{
    const std::string expected = laptop.DebugLogText("wb");
    const std::string protectedText = "a file only administrators may change";
    const std::wstring victim = root + L"\\protected.txt";
    HANDLE file = ::CreateFileW(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, protectedText.data(), static_cast<DWORD>(protectedText.size()), &written, nullptr);
    ::CloseHandle(file);

    const struct {
        const char* name;
        bool hard;
    } cases[] = {{"a hard link", true}, {"a symbolic link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring target = root + (c.hard ? L"\\hard.txt" : L"\\symbolic.txt");
        const std::wstring squatter = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
        ASSERT_TRUE(c.hard ? MakeHardLink(squatter, victim) : MakeSymbolicLink(squatter, victim));
        EXPECT_TRUE(SaveDebugLog(*laptop.engine, target));
        EXPECT_EQ(ReadFileText(target), expected);
        EXPECT_EQ(ReadFileText(victim), protectedText) << "the file behind the link is as it was";
        EXPECT_EQ(ReadFileText(squatter), protectedText) << "the link is left to its owner";
        if (!c.hard) {
            EXPECT_TRUE(RemoveSymbolicLink(squatter));
        }
    }
}
