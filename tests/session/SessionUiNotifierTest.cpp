// The session's notification target across threads: a page that clears its registration while a call is
// under way (and that call waits for the page's thread) is waited for without a deadlock and never called
// again afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "engine/session/SessionUiNotifier.h"
#include "tests/common/PollUntil.h"

namespace {

struct Page {
    HWND window = nullptr;
    HANDLE inCall = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};
    ~Page() { CloseHandle(inCall); }

    // Reaches the page's window the way the run page's callback does: a message sent to its thread.
    static void Callback(void* context, int, const wchar_t*, int, int, float)
    {
        auto* p = static_cast<Page*>(context);
        ++p->calls;
        p->returned = false;
        SetEvent(p->inCall);
        SendMessageW(p->window, WM_NULL, 0, 0);
        Sleep(20);
        p->returned = true;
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

}  // namespace

TEST(SessionUiNotifier, ClearWaitsForACallUnderWayAndStopsAllLaterCalls)
{
    CSessionUiNotifier notifier;
    Page page;
    page.window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, page.window);
    notifier.Set(&Page::Callback, &page);

    Worker worker{&notifier};
    HANDLE thread = CreateThread(nullptr, 0, &Worker::Run, &worker, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.inCall, 10000));

    // The call under way waits for this thread; Clear handles its message and waits for it to return.
    notifier.Clear();
    EXPECT_TRUE(page.returned);
    const int callsAtClear = page.calls;
    const int notifiesAtClear = worker.notifies;
    ASSERT_TRUE(PollUntil([&] { return worker.notifies >= notifiesAtClear + 1000; })) << "the worker goes on notifying";
    EXPECT_EQ(callsAtClear, page.calls.load()) << "no call after Clear returned";
    EXPECT_FALSE(notifier.IsSet());

    worker.stop = true;
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    DestroyWindow(page.window);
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
