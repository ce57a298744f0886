// Tarnwick.exe's first start on the virtual laptop as a new user meets it: the agreement, then the notice
// (also after the agreement was declined), each stored as soon as it is accepted and asked again at the
// next start until it is; a decline ends the program in order without its main window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"
#include "tests/common/PollUntil.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/e2e/CleanExit.h"
#include "tests/e2e/E2eHarness.h"

using namespace e2e;

namespace {

constexpr DWORD kCleanExit = 0;
constexpr size_t kTokenSize = 32;
const std::vector<uint8_t> kStoredFlag{1, 0, 0, 0};

// How the user ends a first-run dialog.
enum class Answer { Accept, DeclineButton, Esc, CloseBox };

bool Post(HWND dialog, Answer answer)
{
    switch (answer) {
    case Answer::Accept: return ClickButton(dialog, IDOK);
    case Answer::DeclineButton: return ClickButton(dialog, IDCANCEL);
    case Answer::Esc: return ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0) != FALSE;
    case Answer::CloseBox: return ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
    }
    return false;
}

// Answers the dialog and waits (bounded) until it is gone, so that what comes next is not mistaken for it.
bool Give(HWND dialog, Answer answer)
{
    if (!Post(dialog, answer))
        return false;
    return PollUntil([&] { return !::IsWindow(dialog); }, kStartTimeoutMs, 20);
}

// A start on a machine where nothing was accepted yet.
ProgramOptions NewUser()
{
    ProgramOptions options;
    options.agreementsAccepted = false;
    return options;
}

// The first of the program's windows with one of these captions to come (visible); null when none came
// before the time was up or the process ended.
HWND FirstOf(ProgramRun& run, const std::vector<const wchar_t*>& captions, std::wstring* caption)
{
    HWND found = nullptr;
    PollUntil(
        [&] {
            for (const wchar_t* c : captions) {
                HWND window = FindTopLevel(run.Id(), kDialogClassName, c);
                if (window != nullptr && WaitForVisibility(window, true)) {
                    *caption = c;
                    found = window;
                    return true;
                }
            }
            return !run.Running();
        },
        kStartTimeoutMs, 20);
    return found;
}

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override { DeleteProductKey(); }
    void TearDown() override { DeleteProductKey(); }

    // Waits for the next first-run dialog or the main window and checks that it is the one expected.
    HWND Expect(ProgramRun& program, const wchar_t* expected)
    {
        std::wstring came;
        HWND window = FirstOf(program, {kEulaDialogTitle, kNoticeDialogTitle, kMainWindowTitle}, &came);
        EXPECT_NE(window, nullptr) << "nothing came";
        if (window == nullptr)
            return nullptr;
        EXPECT_EQ(came, expected);
        return came == expected ? window : nullptr;
    }

    // After a decline: the program ends by itself, normally, without ever showing its main window, and the
    // configuration session was closed in order.
    void ExpectOrderlyEndWithoutMainWindow(ProgramRun& program)
    {
        EXPECT_EQ(program.WaitForMainWindow(kExitTimeoutMs), nullptr) << "no main window";
        DWORD code = 0xDEAD;
        ASSERT_TRUE(program.WaitForExit(&code)) << "ends after the decline";
        EXPECT_EQ(code, kCleanExit);
        EXPECT_EQ(ReadProductValue(L"SessionCloseToken").size(), kTokenSize);
        EXPECT_EQ(ReadProductValue(L"SessionCloseToken"), ReadProductValue(L"SessionOpenToken"))
            << "the configuration session was closed in order";
    }
};

}  // namespace

TEST_F(FirstRun, EachAnswerIsStoredAtOnceADeclineEndsInOrderAndTheNextStartAsksWhatWasNotAccepted)
{
    struct Case {
        const char* what;
        Answer agreement;
        Answer notice;
        // The next start: the dialogs it asks before the main window (each accepted); not started when
        // another way of giving the same answers has shown it.
        bool nextStart;
        std::vector<const wchar_t*> nextAsks;
    } cases[] = {
        {"agreement declined by its button", Answer::DeclineButton, Answer::Accept, true, {kEulaDialogTitle}},
        {"agreement declined by Esc", Answer::Esc, Answer::Accept, false, {}},
        {"agreement declined by the close box", Answer::CloseBox, Answer::Accept, false, {}},
        {"notice declined", Answer::Accept, Answer::DeclineButton, true, {kNoticeDialogTitle}},
        {"both accepted", Answer::Accept, Answer::Accept, true, {}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteProductKey();
        ProgramRun start;
        ASSERT_TRUE(start.Start(NewUser()));
        HWND eula = Expect(start, kEulaDialogTitle);
        ASSERT_NE(eula, nullptr);
        EXPECT_TRUE(ProductKeyExists()) << "the configuration session is open before the agreements";
        if (first) {
            EXPECT_EQ(ControlText(eula, IDOK), L"I &Accept the License Agreement");
            EXPECT_EQ(ControlText(eula, IDCANCEL), L"I  do &NOT Accept the License Agreement");
            const std::string shot = SaveScreenshot("eula-dialog", eula);
            EXPECT_FALSE(shot.empty());
            std::printf("screenshot: %s\n", shot.c_str());
        }
        ASSERT_TRUE(Give(eula, c.agreement));
        const bool agreementAccepted = c.agreement == Answer::Accept;

        HWND notice = Expect(start, kNoticeDialogTitle);
        ASSERT_NE(notice, nullptr) << "the notice comes whatever the answer to the agreement";
        EXPECT_EQ(ReadProductValue(L"EulaAccepted"), agreementAccepted ? kStoredFlag : std::vector<uint8_t>{})
            << "an accepted agreement is stored at once, a declined one never";
        if (first) {
            EXPECT_EQ(ControlText(notice, IDOK),
                      L"Yes, I accept the responsibility and I agree with the contents of the notice");
            const std::string shot = SaveScreenshot("notice-dialog", notice);
            EXPECT_FALSE(shot.empty());
            std::printf("screenshot: %s\n", shot.c_str());
        }
        ASSERT_TRUE(Give(notice, c.notice));
        const bool noticeAccepted = c.notice == Answer::Accept;

        if (agreementAccepted && noticeAccepted) {
            HWND window = Expect(start, kMainWindowTitle);
            ASSERT_NE(window, nullptr);
            // A first run: the key holds the processor, the open token and the two acceptances, and no
            // clean end while it runs.
            EXPECT_EQ(ReadProductValue(L"CPUID"), (std::vector<uint8_t>{0xFD, 0x06, 0, 0})) << "the signature";
            const std::vector<uint8_t> open = ReadProductValue(L"SessionOpenToken");
            EXPECT_EQ(open.size(), kTokenSize);
            EXPECT_TRUE(ReadProductValue(L"SessionCloseToken").empty()) << "no clean end recorded while running";
            ExitCleanly(start, window);
            EXPECT_EQ(ReadProductValue(L"SessionCloseToken"), open) << "the orderly end records the same bytes";
        } else {
            ExpectOrderlyEndWithoutMainWindow(start);
        }
        EXPECT_EQ(ReadProductValue(L"EulaAccepted"), agreementAccepted ? kStoredFlag : std::vector<uint8_t>{});
        EXPECT_EQ(ReadProductValue(L"NoticeAccepted"), noticeAccepted ? kStoredFlag : std::vector<uint8_t>{});
        first = false;
        if (!c.nextStart)
            continue;

        ProgramRun next;
        ASSERT_TRUE(next.Start(NewUser()));
        for (const wchar_t* asked : c.nextAsks) {
            HWND again = Expect(next, asked);
            ASSERT_NE(again, nullptr) << "asked again: what was not accepted";
            ASSERT_TRUE(Give(again, Answer::Accept));
        }
        HWND window = Expect(next, kMainWindowTitle);
        ASSERT_NE(window, nullptr) << "nothing accepted before is asked again";
        EXPECT_EQ(ReadProductValue(L"EulaAccepted"), kStoredFlag);
        EXPECT_EQ(ReadProductValue(L"NoticeAccepted"), kStoredFlag);
        ExitCleanly(next, window);
    }
}
