// Saving the engine's debug log (the About page's command) to paths of any length, the failures that must
// never look like a saved log, and the folders a save must never reach: one behind a link, one put in the
// chosen folder's place while the file is written.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CUserFileSave.h"
#include "app/DebugLogFile.h"
#include "app/AppTexts.h"
#include "app/FilePaths.h"
#include "app/SaveFileDialog.h"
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

// The save's temporary file beside the target: a link that a program of the user's placed at the very name
// the save takes is never written through; the save takes the next name and still succeeds. (The names come
// from the system's random source; here from numbers the test foresees.)
TEST_F(DebugLogFile, ALinkAtTheTemporaryNameTheSaveTakesIsNeverWrittenThrough)
{
    const std::string expected = laptop.DebugLogText("wb");
    const std::string protectedText = "a file only administrators may change";
    const std::wstring victim = root + L"\\protected.txt";
    ASSERT_TRUE(WriteText(victim, protectedText));

    const struct {
        const char* name;
        bool hard;
    } cases[] = {{"a hard link", true}, {"a symbolic link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring target = root + (c.hard ? L"\\hard.txt" : L"\\symbolic.txt");
        static uint64_t next;
        next = 0x0123456789ABCDEFull;
        const auto foreseen = [](uint64_t* number) {
            *number = next++;
            return true;
        };
        const std::wstring squatter = target + L".0123456789abcdef.tmp";  // the first name the save takes
        ASSERT_TRUE(c.hard ? MakeHardLink(squatter, victim) : MakeSymbolicLink(squatter, victim));

        CUserFileSave save(foreseen);
        EXPECT_TRUE(save.Open(target) && save.Write(expected) && save.Finish());
        EXPECT_EQ(save.Result(), SaveResult::Saved);
        EXPECT_EQ(next, 0x0123456789ABCDF1ull) << "the save took the name with the link, then the next one";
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

        EXPECT_EQ(SaveDebugLog(*laptop.engine, chosen), SaveResult::FolderIsLink);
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
    EXPECT_EQ(save.Result(), SaveResult::FolderMoved);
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

// A path that reaches the chosen folder by another way than the folder's own path, with no link on the way
// (here Wine's drive Z:, which maps the whole Unix file system, as a mapped network drive or a SUBST drive
// maps a folder on Windows): nothing is saved, and the refusal says so, not that there is a link.
TEST_F(DebugLogFile, AFolderReachedByAnotherWayThanItsOwnPathGetsNothingAndTheMessageSaysWhy)
{
    const std::string unixRoot = UnixPath(root);
    ASSERT_FALSE(unixRoot.empty());
    std::wstring otherWay = L"Z:";
    for (char c : unixRoot)
        otherWay += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    ASSERT_TRUE(WriteText(root + L"\\mark.txt", "the chosen folder"));
    ASSERT_EQ(ReadFileText(otherWay + L"\\mark.txt"), "the chosen folder") << "the other way reaches the folder";

    EXPECT_EQ(SaveDebugLog(*laptop.engine, otherWay + L"\\log.txt"), SaveResult::FolderOtherWay);
    EXPECT_EQ(NamesIn(root), std::vector<std::wstring>{L"mark.txt"}) << "nothing saved, no temporary file either";
}

// Each refusal of a folder says its own reason, after the page's message.
TEST(SaveRefusal, EachRefusalOfAFolderSaysItsOwnReason)
{
    const std::wstring page = L"Error writing log file to disk.";
    const struct {
        SaveResult result;
        const wchar_t* says;
    } cases[] = {
        {SaveResult::FolderIsLink, L"is a link (a junction or symbolic link)"},
        {SaveResult::FolderOtherWay, L"a mapped network drive or a drive made with SUBST"},
        {SaveResult::FolderMoved, L"was moved or replaced while Tarnwick wrote the file"},
    };
    for (const auto& c : cases) {
        const std::wstring text = NotSavedText(page, c.result);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(text.rfind(page + L"\n\nThe file was not saved: ", 0), 0u);
        EXPECT_NE(text.find(c.says), std::wstring::npos);
        EXPECT_EQ(text.find(L"link") != std::wstring::npos, c.result == SaveResult::FolderIsLink)
            << "a link is named only where there is one";
    }
    EXPECT_EQ(NotSavedText(page, SaveResult::NotWritten), page);
}

// Every save dialog: a shortcut (.lnk) the user picks is the file chosen, never the file it leads to, and an
// existing file is replaced only when the user agrees. (Wine's dialog ignores the shortcut flag, so only
// the flags given can be read here.)
TEST(SaveDialog, AShortcutThatIsPickedIsTheFileChosenNeverTheFileItLeadsTo)
{
    EXPECT_NE(SaveDialogFlags() & OFN_NODEREFERENCELINKS, 0u);
    EXPECT_NE(SaveDialogFlags() & OFN_OVERWRITEPROMPT, 0u);
}
