// Saving the engine's debug log (the About page's command) to paths of any length, the failures that must
// never look like a saved log, and the folders a save must never reach: one behind a link, one put in the
// chosen folder's place while the file is written.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CUserFileSave.h"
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

bool WriteText(const std::wstring& path, const std::string& text)
{
    return WriteFileBytes(path, std::vector<char>(text.begin(), text.end()));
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
    ASSERT_EQ(SaveDebugLog(*laptop.engine, shortPath), SaveResult::Saved);
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(shortPath)), expected);

    // Folders of 100 characters each, until the file's path is well past 260 characters.
    std::wstring folder = root;
    while (folder.size() < 2 * kShortPathLimit) {
        folder += L"\\" + std::wstring(100, L'd');
        ASSERT_TRUE(::CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr));
    }
    const std::wstring longPath = folder + L"\\Tarnwick debug log.txt";
    ASSERT_GT(longPath.size(), kShortPathLimit);
    ASSERT_EQ(SaveDebugLog(*laptop.engine, longPath), SaveResult::Saved);
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(longPath)), expected);

    // A longer file already there: the log replaces all of it.
    const std::string older(expected.size() * 2, 'x');
    HANDLE file = ::CreateFileW(shortPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, older.data(), static_cast<DWORD>(older.size()), &written, nullptr);
    ::CloseHandle(file);
    ASSERT_EQ(SaveDebugLog(*laptop.engine, shortPath), SaveResult::Saved);
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(shortPath)), expected);
}

TEST_F(DebugLogFile, AFileThatCannotBeMadeOrWrittenIsReportedNeverSaved)
{
    const std::wstring missing = root + L"\\no such folder\\log.txt";
    EXPECT_EQ(SaveDebugLog(*laptop.engine, missing), SaveResult::NotWritten) << "a folder that does not exist";
    EXPECT_FALSE(Exists(missing));
    const std::wstring longMissing = root + L"\\" + std::wstring(200, L'm') + L"\\" + std::wstring(200, L'n') + L"\\log.txt";
    EXPECT_EQ(SaveDebugLog(*laptop.engine, longMissing), SaveResult::NotWritten) << "the same past 260 characters";
    EXPECT_EQ(SaveDebugLog(*laptop.engine, L""), SaveResult::NotWritten) << "no path";
    EXPECT_EQ(SaveDebugLog(*laptop.engine, root), SaveResult::NotWritten) << "a folder, not a file";

    // The writer itself reports a stream it cannot write to, and no stream at all.
    const std::wstring existing = root + L"\\read-only stream.txt";
    ASSERT_EQ(SaveDebugLog(*laptop.engine, existing), SaveResult::Saved);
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

    EXPECT_EQ(SaveDebugLog(*laptop.engine, held), SaveResult::NotWritten);
    ::CloseHandle(file);
    EXPECT_EQ(ReadFileText(ExtendedLengthPath(held)), older) << "the older file is whole";
    EXPECT_EQ(SaveDebugLog(*laptop.engine, folderNamed), SaveResult::NotWritten);
    EXPECT_TRUE(::GetFileAttributesW(folderNamed.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    // Nothing else was left in the folder: no temporary file, no part of the log.
    EXPECT_EQ(NamesIn(root), (std::vector<std::wstring>{L"folder.txt", L"held.txt"}));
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
        EXPECT_EQ(SaveDebugLog(*laptop.engine, target), SaveResult::Saved);
        EXPECT_EQ(ReadFileText(target), expected);
        EXPECT_EQ(ReadFileText(victim), protectedText) << "the file behind the link is as it was";
        EXPECT_EQ(ReadFileText(squatter), protectedText) << "the link is left to its owner";
        if (!c.hard) {
            EXPECT_TRUE(RemoveSymbolicLink(squatter));
        }
    }
}

// A link at the very name the user chose is replaced by the saved file; what it led to is left as it was.
TEST_F(DebugLogFile, ALinkAtTheChosenNameIsReplacedNeverFollowed)
{
    const std::string expected = laptop.DebugLogText("wb");
    const std::string protectedText = "a file only administrators may change";
    const std::wstring victim = root + L"\\protected.txt";
    const std::wstring chosen = root + L"\\log.txt";
    ASSERT_TRUE(WriteText(victim, protectedText));
    ASSERT_TRUE(MakeSymbolicLink(chosen, victim));
    ASSERT_EQ(ReadFileText(chosen), protectedText) << "the link leads to the file";

    EXPECT_EQ(SaveDebugLog(*laptop.engine, chosen), SaveResult::Saved);
    EXPECT_EQ(ReadFileText(victim), protectedText) << "the file behind the link is as it was";
    EXPECT_EQ(ReadFileText(chosen), expected);
    EXPECT_EQ(NamesIn(root), (std::vector<std::wstring>{L"log.txt", L"protected.txt"}));
    ::DeleteFileW(chosen.c_str());
    EXPECT_EQ(ReadFileText(victim), protectedText) << "the saved file was a file of its own, not the link";
}

// A folder the user chose that is a link, or lies behind one (a junction or mount point on Windows, a Unix
// symbolic link under Wine), also at a path past 260 characters: the save writes nothing, there or
// anywhere, and says why.
TEST_F(DebugLogFile, ASaveThroughAFolderLinkLandsNothingAnywhereAndSaysWhy)
{
    const std::string older = "the file that was there";
    const std::wstring elsewhere = root + L"\\elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    std::wstring folder = elsewhere + L"\\inner";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    for (int i = 0; i < 3; ++i) {
        folder += L"\\" + std::wstring(100, L'd');
        ASSERT_TRUE(::CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr));
    }
    const std::wstring deep = folder.substr(elsewhere.size());
    for (const std::wstring& place : {elsewhere, elsewhere + L"\\inner", folder})
        ASSERT_TRUE(WriteText(ExtendedLengthPath(place + L"\\log.txt"), older));

    const struct {
        const char* name;
        std::wstring link;    // in root, to elsewhere
        std::wstring landed;  // the chosen file's folder behind the link, below elsewhere
    } cases[] = {
        {"the chosen folder is a link", L"linked", L""},
        {"a folder on the way is a link", L"above", L"\\inner"},
        {"a folder on the way is a link, past 260 characters", L"far", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring link = root + L"\\" + c.link;
        const std::wstring chosen = link + c.landed + L"\\log.txt";
        const std::wstring landed = elsewhere + c.landed;
        const std::vector<std::wstring> before = NamesIn(ExtendedLengthPath(landed));
        ASSERT_TRUE(MakeSymbolicLink(link, elsewhere));
        ASSERT_EQ(ReadFileText(ExtendedLengthPath(chosen)), older) << "the link leads to the older file";

        EXPECT_EQ(SaveDebugLog(*laptop.engine, chosen), SaveResult::FolderNotSure);
        EXPECT_TRUE(RemoveSymbolicLink(link));
        EXPECT_EQ(ReadFileText(ExtendedLengthPath(landed + L"\\log.txt")), older)
            << "the file behind the link is as it was";
        EXPECT_EQ(NamesIn(ExtendedLengthPath(landed)), before) << "no temporary file either";
    }
    EXPECT_EQ(NamesIn(root), (std::vector<std::wstring>{L"elsewhere"}));
}

// The chosen folder is a plain one when the save holds it, and is put aside and replaced by a link to
// another folder while the file is written: the file goes nowhere, neither into the other folder nor
// under the chosen name into the one put aside, and the save says why. Without the move, the same steps
// replace the older file whole.
TEST_F(DebugLogFile, AFolderPutAsideAndReplacedByALinkWhileTheFileIsWrittenGetsNothing)
{
    const std::string expected = laptop.DebugLogText("wb");
    const std::string older(expected.size() * 2, 'o');
    const std::wstring chosen = root + L"\\chosen";
    const std::wstring aside = root + L"\\aside";
    const std::wstring victim = root + L"\\victim";
    for (const std::wstring& f : {chosen, victim})
        ASSERT_TRUE(::CreateDirectoryW(f.c_str(), nullptr));
    ASSERT_TRUE(WriteText(chosen + L"\\log.txt", older));
    ASSERT_TRUE(WriteText(victim + L"\\log.txt", older));
    ASSERT_TRUE(WriteText(victim + L"\\victim.txt", older));

    {
        CUserFileSave save;
        ASSERT_TRUE(save.Open(chosen + L"\\log.txt"));
        ASSERT_TRUE(save.Write(expected));
        ASSERT_TRUE(save.Finish());
        EXPECT_EQ(save.Result(), SaveResult::Saved);
        EXPECT_EQ(ReadFileText(chosen + L"\\log.txt"), expected) << "replaced whole";
        EXPECT_EQ(NamesIn(chosen), std::vector<std::wstring>{L"log.txt"});
    }
    ASSERT_TRUE(WriteText(chosen + L"\\log.txt", older));

    CUserFileSave save;
    ASSERT_TRUE(save.Open(chosen + L"\\log.txt"));
    ASSERT_TRUE(save.Write(expected));
    // Put aside and replaced in one go by a program of the user's (Windows refuses to rename a folder that
    // is held without sharing deletion; under Wine a Unix program is not held back).
    const std::string unixRoot = UnixPath(root);
    ASSERT_FALSE(unixRoot.empty());
    ASSERT_TRUE(StartUnixShell("cd '" + unixRoot + "' && mv chosen aside && ln -s victim chosen"));
    ASSERT_TRUE(PollUntil([&] { return Exists(aside) && Exists(chosen + L"\\victim.txt"); }))
        << "the chosen folder's name leads to the other folder";

    EXPECT_FALSE(save.Finish());
    EXPECT_EQ(save.Result(), SaveResult::FolderNotSure);
    EXPECT_TRUE(RemoveSymbolicLink(chosen));
    EXPECT_EQ(ReadFileText(victim + L"\\log.txt"), older) << "nothing reached the other folder";
    EXPECT_EQ(NamesIn(victim), (std::vector<std::wstring>{L"log.txt", L"victim.txt"}));
    EXPECT_EQ(ReadFileText(aside + L"\\log.txt"), older) << "the older file in the folder put aside is as it was";
    // Not a byte of the log stays there either. (Windows keeps a held folder from being put aside at all;
    // Wine removes a file by the path its folder had when it was opened, so the emptied temporary file
    // stays in the folder put aside.)
    for (const std::wstring& name : NamesIn(aside)) {
        if (name != L"log.txt") {
            EXPECT_EQ(name.rfind(L"log.txt.", 0), 0u) << "only the temporary file";
            EXPECT_EQ(ReadFileText(aside + L"\\" + name), "") << "emptied";
        }
    }
}

TEST(SaveDebug, Paths)
{
    TempFolder t{L"Dbg"};
    std::wstring folder = t.Path();
    while (folder.size() < 2 * kShortPathLimit) {
        folder += L"\\" + std::wstring(100, L'd');
        ASSERT_TRUE(::CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr));
    }
    for (const std::wstring& p : {t.Path(), ExtendedLengthPath(folder)}) {
        HANDLE h = ::CreateFileW(p.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        std::vector<wchar_t> b(4000);
        DWORD n = ::GetFinalPathNameByHandleW(h, b.data(), 4000, 0);
        DWORD e = ::GetLastError();
        std::vector<wchar_t> c(4000);
        DWORD m = ::GetFullPathNameW(p.c_str(), 4000, c.data(), nullptr);
        std::vector<wchar_t> d(4000);
        DWORD k = ::GetLongPathNameW(c.data(), d.data(), 4000);
        DWORD small = ::GetFinalPathNameByHandleW(h, b.data(), 260, 0);
        printf("path %zu final %lu err %lu full %lu long %lu small %lu\n[%ls]\n[%ls]\n", p.size(), n, e, m, k, small, b.data(), d.data());
        ::CloseHandle(h);
    }
}
