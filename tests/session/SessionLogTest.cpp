// The session's log file and text: stamped ANSI lines flushed one by one, a fresh file per run, writing by
// others denied while it is open, the earlier lines reloaded once for a resumed run, and lines that are
// data, never formats.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/session/VoltageLogTexts.h"
#include "engine/session/VoltageTestSession.h"
#include "tests/common/FileLink.h"
#include "tests/session/SessionOnLaptop.h"

namespace {

struct TextJournal {
    std::wstring last;
    int calls = 0;
    static void Callback(void* context, int code, const wchar_t* text, int, int, float)
    {
        auto* j = static_cast<TextJournal*>(context);
        if (code == kUiLogChanged && text != nullptr) {
            j->last = text;
            ++j->calls;
        }
    }
};

std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        lines.push_back(bytes.substr(pos, end - pos));
    EXPECT_EQ(bytes.size(), pos) << "the file ends with a whole line";
    return lines;
}

std::string TextOf(const std::string& line)
{
    static const std::regex stamped(R"(\[[A-Z][a-z]{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}\] - (.*))");
    std::smatch m;
    return std::regex_match(line, m, stamped) ? m[1].str() : std::string("<no stamp> ") + line;
}

VoltageTestBlob EmptyResumeRecord()
{
    VoltageTestBlob blob;
    blob.minutesPerVoltage = 3;
    return blob;
}

}  // namespace

TEST(SessionLog, LinesAreStampedWrittenAtOnceAndNeverTakenAsFormats)
{
    TempFolder folder;
    CVoltageTestSession session(nullptr, nullptr, folder.Path());
    TextJournal journal;
    session.SetUiCallback(&TextJournal::Callback, &journal);
    ASSERT_TRUE(session.OpenLogFile());
    EXPECT_EQ(folder.File(kVoltageLogFileName), session.m_logPath);

    session.WriteLog(L"first");
    session.WriteLogSeparator();
    session.WriteLog(L"100% %s %n %d");

    // Read while the session still has the file open: every line is already there.
    const std::vector<std::string> lines = Lines(ReadFileText(session.m_logPath));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("first", TextOf(lines[0]));
    EXPECT_EQ(std::string(84, '*'), TextOf(lines[1]));
    EXPECT_EQ("100% %s %n %d", TextOf(lines[2]));
    EXPECT_EQ(3, journal.calls);
    EXPECT_EQ(session.CopyLogText(), journal.last) << "code 0 carries the whole text";

    // Nobody else may write the file while it is open.
    HANDLE other = CreateFileW(session.m_logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, other);
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);
    session.ClearUiCallback();
}

TEST(SessionLog, EveryRunStartsAFreshFileWhileTheTextKeepsGrowing)
{
    TempFolder folder;
    CVoltageTestSession session(nullptr, nullptr, folder.Path());
    ASSERT_TRUE(session.OpenLogFile());
    session.WriteLog(L"first run");
    ASSERT_TRUE(session.OpenLogFile());
    session.WriteLog(L"second run");

    const std::vector<std::string> lines = Lines(ReadFileText(session.m_logPath));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("second run", TextOf(lines[0]));
    const std::wstring text = session.CopyLogText();
    EXPECT_NE(std::wstring::npos, text.find(L"] - first run\r\n"));
    EXPECT_NE(std::wstring::npos, text.find(L"] - second run\r\n"));
}

TEST(SessionLog, ResumedRunReloadsTheEarlierLinesOnceAndAppends)
{
    TempFolder folder;
    {
        CVoltageTestSession crashed(nullptr, nullptr, folder.Path());
        ASSERT_TRUE(crashed.OpenLogFile());
        crashed.WriteLog(L"before the crash");
    }
    CVoltageTestSession session(nullptr, nullptr, folder.Path());
    session.ConfigState().Resume(EmptyResumeRecord());
    EXPECT_EQ(1, session.m_resume);
    EXPECT_EQ(3, session.m_minutesPerVoltage);

    TextJournal journal;
    session.SetUiCallback(&TextJournal::Callback, &journal);
    ASSERT_TRUE(session.OpenLogFile());
    EXPECT_EQ(1, journal.calls);
    EXPECT_NE(std::wstring::npos, journal.last.find(L"] - before the crash\r\n"));
    session.WriteLog(L"after the crash");

    // Opened again (the run page came back): appended to, nothing read twice.
    ASSERT_TRUE(session.OpenLogFile());
    session.WriteLog(L"once more");
    const std::wstring text = session.CopyLogText();
    EXPECT_EQ(text.find(L"before the crash"), text.rfind(L"before the crash"));

    const std::vector<std::string> lines = Lines(ReadFileText(session.m_logPath));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("before the crash", TextOf(lines[0]));
    EXPECT_EQ("after the crash", TextOf(lines[1]));
    EXPECT_EQ("once more", TextOf(lines[2]));
    session.ClearUiCallback();
}

TEST(SessionLog, WithoutAFileLinesStillReachTheText)
{
    TempFolder folder;
    CVoltageTestSession session(nullptr, nullptr, folder.Path() + L"\\missing\\folder");
    EXPECT_FALSE(session.OpenLogFile());
    session.WriteLog(L"kept in memory");
    EXPECT_NE(std::wstring::npos, session.CopyLogText().find(L"] - kept in memory\r\n"));
}

// The log is written with administrator rights in a folder the user may change: a link placed at its name,
// or a folder on its path that is a link, must never make the session empty or write another file, nor make
// and remove one behind the link (the folder there keeps its last-written time). The log then goes nowhere
// (its lines stay in the text) and the file behind the link is as it was.
TEST(SessionLog, ALinkAtTheLogsPlaceIsNeverWrittenThrough)
{
    enum class Place { HardLink, SymbolicLink, LinkToNothing, LinkedFolder, LinkedFolderNoFile };
    const struct {
        const char* name;
        Place place;
        bool resume;
    } cases[] = {
        {"a hard link at the log's name", Place::HardLink, false},
        {"the same, for a resumed run", Place::HardLink, true},
        {"a symbolic link at the log's name", Place::SymbolicLink, false},
        {"the same, for a resumed run", Place::SymbolicLink, true},
        {"a symbolic link to a file that is not there", Place::LinkToNothing, false},
        {"the documents folder a link to a folder holding a log", Place::LinkedFolder, false},
        {"the documents folder a link to a folder without a log", Place::LinkedFolderNoFile, false},
    };
    const std::string protectedText = "a file only administrators may change\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::wstring elsewhere = folder.Path() + L"\\elsewhere";
        ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
        const std::wstring victim = elsewhere + L"\\" + kVoltageLogFileName;
        if (c.place != Place::LinkedFolderNoFile) {
            HANDLE file = CreateFileW(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            DWORD written = 0;
            WriteFile(file, protectedText.data(), static_cast<DWORD>(protectedText.size()), &written, nullptr);
            CloseHandle(file);
        }
        std::wstring documents = folder.Path() + L"\\documents";
        if (c.place == Place::LinkedFolder || c.place == Place::LinkedFolderNoFile) {
            ASSERT_TRUE(MakeSymbolicLink(documents, elsewhere));
        } else {
            ASSERT_TRUE(CreateDirectoryW(documents.c_str(), nullptr));
            const std::wstring logPath = documents + L"\\" + kVoltageLogFileName;
            ASSERT_TRUE(c.place == Place::HardLink ? MakeHardLink(logPath, victim) : MakeSymbolicLink(logPath, victim));
            if (c.place == Place::LinkToNothing) {
                ASSERT_TRUE(DeleteFileW(victim.c_str()));
            }
        }

        // A time long past: making or removing a file in the folder would set it to now.
        const FILETIME past{0x12345600u, 0x01C00000u};
        HANDLE held = CreateFileW(elsewhere.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        EXPECT_TRUE(SetFileTime(held, nullptr, nullptr, &past));
        CloseHandle(held);
        CVoltageTestSession session(nullptr, nullptr, documents);
        if (c.resume)
            session.ConfigState().Resume(EmptyResumeRecord());
        EXPECT_FALSE(session.OpenLogFile());
        session.WriteLog(L"the run goes on");
        EXPECT_NE(std::wstring::npos, session.CopyLogText().find(L"] - the run goes on\r\n"));

        WIN32_FILE_ATTRIBUTE_DATA after{};
        ASSERT_TRUE(GetFileAttributesExW(elsewhere.c_str(), GetFileExInfoStandard, &after));
        EXPECT_EQ(past.dwLowDateTime, after.ftLastWriteTime.dwLowDateTime) << "nothing made or removed behind the link";
        EXPECT_EQ(past.dwHighDateTime, after.ftLastWriteTime.dwHighDateTime);
        if (c.place == Place::LinkedFolderNoFile || c.place == Place::LinkToNothing) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(victim.c_str())) << "nothing made behind the link";
        } else {
            EXPECT_EQ(protectedText, ReadFileText(victim));
        }
        // The link goes before the folder: the folder's removal must not follow it.
        if (c.place == Place::LinkedFolder || c.place == Place::LinkedFolderNoFile) {
            EXPECT_TRUE(RemoveSymbolicLink(documents));
        }
    }
}

TEST(SessionLog, AnOlderPlainLogIsEmptiedForAFreshRun)
{
    TempFolder folder;
    const std::wstring logPath = folder.File(kVoltageLogFileName);
    HANDLE file = CreateFileW(logPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const std::string older(10000, 'o');
    DWORD written = 0;
    WriteFile(file, older.data(), static_cast<DWORD>(older.size()), &written, nullptr);
    CloseHandle(file);

    CVoltageTestSession session(nullptr, nullptr, folder.Path());
    ASSERT_TRUE(session.OpenLogFile());
    session.WriteLog(L"fresh");
    const std::vector<std::string> lines = Lines(ReadFileText(logPath));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("fresh", TextOf(lines[0]));
}
