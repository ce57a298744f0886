// Stop and the end of a session: the parent window and the stop dialog, a Stop without a run, the
// destructor during a run, a page that reads the log while the worker notifies it, and a Stop that gives
// up waiting for the worker.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/wait/SentMessageWait.h"
#include "platform/stress/StressWords.h"
#include "tests/common/PollUntil.h"
#include "tests/config/TestKey.h"
#include "tests/session/SessionOnLaptop.h"

namespace {

constexpr uint32_t kScale = 1200;

class FakeStopDialog : public IStopDialog {
public:
    void Show(HWND parent) override
    {
        ++shown;
        parentEnabledWhileShown = IsWindowEnabled(parent) != FALSE;
    }
    void Close() override { ++closed; }
    int shown = 0;
    int closed = 0;
    bool parentEnabledWhileShown = true;
};

// A page window whose handler of the worker's notifications copies the session's log text, as the run page
// does for its log window.
CVoltageTestSession* g_page = nullptr;
int g_copies = 0;

LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP && g_page != nullptr) {
        g_page->CopyLogText();
        ++g_copies;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakePage()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PageProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarnwickSessionTestPage";
    RegisterClassW(&wc);
    // A message-only window: the tests run without a display.
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

}  // namespace

TEST(SessionStop, WithoutARunStopLeavesManagementAsItIs)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    ASSERT_TRUE(s.guard.Start());
    s.engine->StartGovernor();
    HWND parent = MakePage();
    FakeStopDialog dialog;
    s.session->SetStopDialog(&dialog);

    EXPECT_TRUE(s.session->Stop(parent));
    EXPECT_TRUE(s.session->Stop(nullptr));
    EXPECT_EQ(1, s.engine->IsGovernorOn());
    EXPECT_TRUE(s.guard.IsRunning());
    EXPECT_EQ(1, dialog.shown);
    EXPECT_EQ(1, dialog.closed);
    EXPECT_FALSE(dialog.parentEnabledWhileShown);
    EXPECT_TRUE(IsWindowEnabled(parent));
    DestroyWindow(parent);
}

TEST(SessionStop, StopDuringARunDisablesTheParentAndHandlesThePagesMessages)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    HWND page = MakePage();
    ASSERT_NE(nullptr, page);
    g_page = s.session.get();
    g_copies = 0;
    FakeStopDialog dialog;
    s.session->SetStopDialog(&dialog);

    SessionJournal journal;
    journal.sendTo = page;
    ASSERT_TRUE(s.Start(journal));
    ASSERT_EQ(WAIT_OBJECT_0, WaitDispatchingSentMessages(journal.cooldown, kPollBoundMs));
    EXPECT_TRUE(s.session->Stop(page));

    EXPECT_FALSE(s.session->IsWorkerRunning());
    EXPECT_GT(g_copies, 0);
    EXPECT_EQ(1, dialog.shown);
    EXPECT_EQ(1, dialog.closed);
    EXPECT_FALSE(dialog.parentEnabledWhileShown);
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_FALSE(s.engine->ManualMode());
    s.session->ClearUiCallback();
    g_page = nullptr;
    DestroyWindow(page);
}

TEST(SessionStop, DestroyingTheSessionEndsARunInProgress)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    SessionJournal journal;
    ASSERT_TRUE(s.Start(journal));
    // Into the second test's cool-down: the first stress test has run.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.cooldown, kPollBoundMs));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(journal.cooldown, kPollBoundMs));
    s.session.reset();
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_FALSE(s.engine->ManualMode());
    EXPECT_EQ(0, s.engine->IsGovernorOn());
    EXPECT_FALSE(s.guard.IsRunning());
}

TEST(SessionStop, ASecondRunInTheSameProcessGoesOnFromTheEntriesAsLeft)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    for (VoltageTestEntry& e : s.session->m_entries)
        e.done = true;
    SessionJournal first;
    ASSERT_TRUE(s.Start(first));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.finished, kPollBoundMs));
    s.session->Stop(nullptr);
    EXPECT_EQ(0, first.codes[kUiTestBegins]) << "every entry done: code 5 at once";

    SessionJournal second;
    ASSERT_TRUE(s.Start(second));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.finished, kPollBoundMs));
    s.session->Stop(nullptr);
    EXPECT_EQ(0, second.codes[kUiTestBegins]);
    EXPECT_EQ(1, second.codes[kUiFinished]);
}

namespace {

// A page whose handler of the cool-down notification returns only when released: the worker stays in it
// however long Stop waits.
struct HeldPage {
    HANDLE inCooldown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~HeldPage()
    {
        CloseHandle(inCooldown);
        CloseHandle(release);
    }
    static void Callback(void* context, int code, const wchar_t*, int, int, float)
    {
        auto* page = static_cast<HeldPage*>(context);
        if (code == kUiCooldown) {
            SetEvent(page->inCooldown);
            WaitForSingleObject(page->release, INFINITE);
        }
    }
};

}  // namespace

// A Stop that gives up waiting leaves the resume record: a crash while the worker still runs must find it.
// The Stop after the worker has ended deletes it.
TEST(SessionStop, ResumeRecordStaysUntilTheWorkerHasEnded)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    HeldPage page;
    s.session->SetUiCallback(&HeldPage::Callback, &page);
    s.session->OpenLogFile();
    s.session->SetStopWaitMs(300);
    ASSERT_TRUE(s.session->StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.inCooldown, kPollBoundMs));
    ASSERT_TRUE(RecordExists(key.Path())) << "written before the test's cool-down";

    EXPECT_FALSE(s.session->Stop(nullptr)) << "the worker is held in its notification";
    EXPECT_TRUE(s.session->IsWorkerRunning());
    EXPECT_TRUE(RecordExists(key.Path()));

    SetEvent(page.release);
    // Now the worker ends of itself: the wait is a bound that only stops a hang.
    s.session->SetStopWaitMs(kPollBoundMs);
    EXPECT_TRUE(s.session->Stop(nullptr));
    EXPECT_FALSE(s.session->IsWorkerRunning());
    EXPECT_FALSE(RecordExists(key.Path()));
    EXPECT_FALSE(s.engine->ManualMode());
    s.session->ClearUiCallback();
}

// After a Stop that gave up, the worker that ends on its own takes the record with it: the next start must not
// offer to resume a run the user stopped.
TEST(SessionStop, AWorkerThatEndsAfterAStopThatGaveUpDeletesTheRecord)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    HeldPage page;
    s.session->SetUiCallback(&HeldPage::Callback, &page);
    s.session->OpenLogFile();
    s.session->SetStopWaitMs(300);
    ASSERT_TRUE(s.session->StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.inCooldown, kPollBoundMs));
    ASSERT_FALSE(s.session->Stop(nullptr)) << "the worker is held in its notification";
    ASSERT_TRUE(RecordExists(key.Path()));

    SetEvent(page.release);
    ASSERT_TRUE(PollUntil([&] { return !s.session->IsWorkerRunning(); }, kPollBoundMs));
    EXPECT_FALSE(RecordExists(key.Path())) << "no Stop came after the worker's end";
    EXPECT_FALSE(s.engine->ManualMode());
    s.session->ClearUiCallback();
}

namespace {

// A page whose handler of the log notification holds the worker once the log has said "Setting CPU to FID"
// for the given time: the worker then sets the test state on all cores as soon as it is released.
struct PageHeldBeforeTheTestState {
    explicit PageHeldBeforeTheTestState(int occurrence) : holdAt(occurrence) {}
    ~PageHeldBeforeTheTestState()
    {
        CloseHandle(held);
        CloseHandle(release);
    }
    static void Callback(void* context, int code, const wchar_t* text, int, int, float)
    {
        auto* page = static_cast<PageHeldBeforeTheTestState*>(context);
        if (code != kUiLogChanged || text == nullptr || page->done)
            return;
        int seen = 0;
        for (const wchar_t* at = wcsstr(text, L"Setting CPU to FID"); at != nullptr; at = wcsstr(at + 1, L"Setting CPU to FID"))
            ++seen;
        if (seen < page->holdAt)
            return;
        page->done = true;
        SetEvent(page->held);
        WaitForSingleObject(page->release, INFINITE);
    }
    int holdAt;
    bool done = false;
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// Releases the held worker once a Stop has given up waiting for it (or, should none ever give up, after a
// generous bound, so that the test ends and reports it).
struct ReleaseAfterGiveUp {
    PageHeldBeforeTheTestState* page;
    HANDLE gaveUp;
    DWORD waited = WAIT_FAILED;
};

DWORD WINAPI ReleaseAfterStopGaveUp(LPVOID param)
{
    auto* r = static_cast<ReleaseAfterGiveUp*>(param);
    r->waited = WaitForSingleObject(r->gaveUp, kPollBoundMs);
    SetEvent(r->page->release);
    return 0;
}

}  // namespace

// A Stop that gives up waiting restores nothing while the worker runs: the worker, released, still sets
// its test state, and management comes back (governor on, no held state) only at the worker's own end.
// At shutdown the session's worker is waited for without a bound, so that nothing calls the engine later.
TEST(SessionStop, AStopThatGivesUpLeavesTheRestoreToTheWorkersEnd)
{
    TestKey key;
    TempFolder folder;
    SessionOnLaptop s("core2duo-mobile", kScale, key.Path(), folder.Path());
    s.store.OpenSession();
    s.engine->StartGovernor();
    s.session->SetStopWaitMs(300);
    s.session->OpenLogFile();

    PageHeldBeforeTheTestState first(1);
    s.session->SetUiCallback(&PageHeldBeforeTheTestState::Callback, &first);
    ASSERT_TRUE(s.session->StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.held, kPollBoundMs));
    EXPECT_FALSE(s.session->Stop(nullptr)) << "the worker is held in its notification";
    SetEvent(first.release);
    EXPECT_TRUE(PollUntil([&] { return !s.session->IsWorkerRunning(); }, kPollBoundMs));
    EXPECT_FALSE(s.engine->ManualMode()) << "no test state is held after the worker has ended";
    EXPECT_EQ(1, s.engine->IsGovernorOn()) << "management is back as it was";
    EXPECT_TRUE(s.session->Stop(nullptr));
    EXPECT_FALSE(RecordExists(key.Path()));

    // Shutdown: the session's end waits for the worker however long it is held.
    PageHeldBeforeTheTestState second(2);
    s.session->SetUiCallback(&PageHeldBeforeTheTestState::Callback, &second);
    ASSERT_TRUE(s.session->StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.held, kPollBoundMs));
    HANDLE gaveUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(gaveUp, nullptr);
    s.session->SetStopGaveUpEvent(gaveUp);
    ReleaseAfterGiveUp release{&second, gaveUp};
    HANDLE releaser = CreateThread(nullptr, 0, &ReleaseAfterStopGaveUp, &release, 0, nullptr);
    ASSERT_NE(releaser, nullptr);
    s.session->StopAndWait();
    WaitForSingleObject(releaser, INFINITE);
    CloseHandle(releaser);
    EXPECT_EQ(WAIT_OBJECT_0, release.waited) << "the worker was released only after the Stop had given up";
    EXPECT_FALSE(s.session->IsWorkerRunning()) << "no thread of the session uses the engine any more";
    EXPECT_FALSE(s.engine->ManualMode());
    EXPECT_EQ(1, s.engine->IsGovernorOn());
    EXPECT_FALSE(RecordExists(key.Path()));
    s.session->SetStopGaveUpEvent(nullptr);
    CloseHandle(gaveUp);
    s.session->ClearUiCallback();
}
