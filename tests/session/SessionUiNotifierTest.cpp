// The session's notification target across threads: a page that clears its registration while a call is
// under way (and that call waits for the page's thread) is waited for without a deadlock: Clear returns
// only after the call has, and the page is never called again afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "engine/session/SessionUiNotifier.h"
#include "tests/common/PollUntil.h"

namespace {

// A page whose callback is under way until the test lets it return. It reaches the page's window the way
// the run page's callback does, with a message sent to the window's thread: the thread that clears.
struct Page {
    HWND window = nullptr;
    HANDLE inCall = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the page's thread handled the message
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);   // held by the test
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};
    ~Page()
    {
        for (HANDLE h : {inCall, answered, release})
            CloseHandle(h);
    }

    static void Callback(void* context, int, const wchar_t*, int, int, float)
    {
        auto* p = static_cast<Page*>(context);
        ++p->calls;
        SetEvent(p->inCall);
        SendMessageW(p->window, WM_NULL, 0, 0);
        SetEvent(p->answered);
        WaitForSingleObject(p->release, kPollBoundMs);
        p->returned = true;
    }
};

// The page's thread: it owns the page's window, clears the registration once a call is under way, and then
// keeps answering its window until the test is done.
struct Clearer {
    CSessionUiNotifier* notifier;
    Page* page;
    HANDLE windowMade = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE cleared = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set once Clear has returned
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> returnedAtClear{false};
    ~Clearer()
    {
        for (HANDLE h : {windowMade, cleared, done})
            CloseHandle(h);
    }

    static DWORD WINAPI Run(LPVOID param)
    {
        auto* c = static_cast<Clearer*>(param);
        c->page->window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetEvent(c->windowMade);
        if (c->page->window == nullptr)
            return 1;
        // This wait handles no message: the call's message can be answered only from within Clear.
        WaitForSingleObject(c->page->inCall, kPollBoundMs);
        c->notifier->Clear();
        c->returnedAtClear = c->page->returned.load();
        SetEvent(c->cleared);
        PollUntil([c] { return WaitForSingleObject(c->done, 0) == WAIT_OBJECT_0; }, kPollBoundMs);
        DestroyWindow(c->page->window);
        return 0;
    }
};

struct Worker {
    CSessionUiNotifier* notifier;
    std::atomic<bool> stop{false};
    std::atomic<int> notifies{0};  // Notify calls that have returned
    static DWORD WINAPI Run(LPVOID param)
    {
        auto* w = static_cast<Worker*>(param);
        while (!w->stop) {
            w->notifier->Notify(3, nullptr, 1, 0, 0.0f);
            ++w->notifies;
        }
        return 0;
    }
};

// A thread of the test ends within the bound; one that does not (a Clear that never returns) is ended, so
// that the test's objects are not used after it.
void EndThread(HANDLE thread)
{
    if (WaitForSingleObject(thread, kPollBoundMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "a thread of the test did not end";
        TerminateThread(thread, 1);
        WaitForSingleObject(thread, kPollBoundMs);
    }
    CloseHandle(thread);
}

}  // namespace

TEST(SessionUiNotifier, ClearWaitsForACallUnderWayAndStopsAllLaterCalls)
{
    CSessionUiNotifier notifier;
    Page page;
    Clearer clearer{&notifier, &page};
    HANDLE clearing = CreateThread(nullptr, 0, &Clearer::Run, &clearer, 0, nullptr);
    ASSERT_NE(nullptr, clearing);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(clearer.windowMade, kPollBoundMs));
    Worker worker{&notifier};
    HANDLE working = nullptr;
    if (page.window != nullptr) {
        notifier.Set(&Page::Callback, &page);
        working = CreateThread(nullptr, 0, &Worker::Run, &worker, 0, nullptr);
    }
    EXPECT_NE(nullptr, working);

    // The call under way sends to the clearing thread, which handles that message only while it waits in
    // Clear, or after Clear has returned (which it marks first): so when the message is answered, Clear has
    // begun, and it must not have returned while the call is held.
    if (working != nullptr) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.answered, kPollBoundMs)) << "Clear handles its message";
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(clearer.cleared, 0)) << "Clear returned during the call";
        EXPECT_FALSE(notifier.IsSet());
        // Nor a moment later: Clear does not give up on a call that takes a while (the 200 ms are that while,
        // a wait for what must not come; Clear's return is then awaited with kPollBoundMs).
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(clearer.cleared, 200)) << "Clear returned during the call";

        SetEvent(page.release);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(clearer.cleared, kPollBoundMs)) << "Clear returns after the call";
        EXPECT_TRUE(clearer.returnedAtClear) << "the call had returned when Clear did";
        const int callsAtClear = page.calls;
        const int notifiesAtClear = worker.notifies;
        EXPECT_TRUE(PollUntil([&] { return worker.notifies >= notifiesAtClear + 1000; })) << "the worker notifies";
        EXPECT_EQ(1, callsAtClear) << "one call, held until Clear";
        EXPECT_EQ(callsAtClear, page.calls.load()) << "no call after Clear returned";
        EXPECT_FALSE(notifier.IsSet());
    }

    SetEvent(page.release);
    worker.stop = true;
    SetEvent(clearer.done);
    if (working != nullptr)
        EndThread(working);
    EndThread(clearing);
}

TEST(SessionUiNotifier, ACallbackMayClearItsOwnRegistration)
{
    struct Self {
        CSessionUiNotifier* notifier;
        int calls = 0;
        static void Callback(void* context, int, const wchar_t*, int, int, float)
        {
            auto* s = static_cast<Self*>(context);
            ++s->calls;
            s->notifier->Clear();
        }
    };
    CSessionUiNotifier notifier;
    Self self{&notifier};
    notifier.Set(&Self::Callback, &self);
    notifier.Notify(0, L"text", 0, 0, 0.0f);
    notifier.Notify(0, L"text", 0, 0, 0.0f);
    EXPECT_EQ(1, self.calls);
}

TEST(SessionUiNotifier, ArgumentsReachTheRegisteredTargetOnly)
{
    struct Seen {
        int code = -1, a = 0, b = 0;
        float x = 0;
        std::wstring text;
        static void Callback(void* context, int code, const wchar_t* text, int a, int b, float x)
        {
            auto* s = static_cast<Seen*>(context);
            s->code = code;
            s->text = text != nullptr ? text : L"";
            s->a = a;
            s->b = b;
            s->x = x;
        }
    };
    CSessionUiNotifier notifier;
    notifier.Notify(4, nullptr, 1, 2, 3.0f);  // nobody registered: nothing happens
    Seen first, second;
    notifier.Set(&Seen::Callback, &first);
    notifier.Notify(4, L"log", 2, 7, 1.1f);
    notifier.Set(&Seen::Callback, &second);
    notifier.Notify(5, nullptr, 0, 0, 0.0f);
    EXPECT_EQ(4, first.code);
    EXPECT_EQ(L"log", first.text);
    EXPECT_EQ(2, first.a);
    EXPECT_EQ(7, first.b);
    EXPECT_FLOAT_EQ(1.1f, first.x);
    EXPECT_EQ(5, second.code);
}
