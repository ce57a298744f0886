// The session's log file and text: stamped ANSI lines flushed one by one, a fresh file per run, writing by
// others denied while it is open, the earlier lines reloaded once for a resumed run, and lines that are
// data, never formats.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/session/VoltageLogTexts.h"
#include "engine/session/VoltageTestSession.h"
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
