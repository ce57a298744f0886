// The end of the log-on while a manual voltage test or a voltage optimization run goes on, in this process:
// the main window's handler of WM_ENDSESSION (here a window of the test's own that calls the application's
// end of the log-on as the main window does) has ended the test before it returns: the stress test stopped,
// every core asked for the table's FID/VID of the state it ran before, the power-scheme guard stopped with
// the saved values back in the scheme, the resume record gone and the governor off. It returns within its
// bound (timed: 2 s and a multiple of its work) also when a stress worker or the run's worker does not stop,
// or the worker hangs in a power call of the power-scheme guard, and such a worker changes none of that when
// it goes on afterwards: no record, no manual state, no guard call, no stress test. When the dialog closes
// afterwards, nothing more is done and nothing counts as passed; after the handler nothing starts again,
// and no edit of the table reaches a core.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "app/voltage/ManualVoltageTest.h"
#include "app/voltage/VoltageWizard.h"
#include "driver/DeviceProtocol.h"
#include "engine/config/ConfigStore.h"
#include "engine/config/Registry.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/core/CpuEngine.h"
#include "engine/session/VoltageTestSession.h"
#include "engine/stress/TortureTest.h"
#include "platform/stress/StressWords.h"
#include "platform/virtual/VirtualPowerScheme.h"
#include "platform/wait/SentMessageWait.h"
#include "resources/resource.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/voltage/VoltageDialogRig.h"

namespace {

constexpr const wchar_t* kCaption = L"Processor Voltage Testing";
constexpr int kTopFid = 12;  // core2duo-mobile's highest ratio
constexpr UINT kEndSessionMessage = WM_APP + 1;
// A stress worker's report that it was asked to stop, sent to the end-of-session window.
constexpr UINT kStopReportMessage = WM_APP + 2;

std::function<void()> g_endSession;
// While the end of the log-on runs on the end-of-session window's thread (that thread's only).
bool g_inTheHandler = false;
// The stop reports that window's thread answered while the handler ran: inside one of its waits.
std::atomic<int> g_stopReportsInTheHandler{0};

// The bound of the handler's waits, all together: 2 s, what the end of the log-on is given (Windows offers to
// end a program a few seconds after WM_ENDSESSION). Written out here, not read from the program's
// kLogOffWaitMs: a limit that followed the program's constant would pass a raised one.
constexpr DWORD kHandlerBoundMs = 2000;
// With something hung, the handler takes that bound and its work that is no wait: the cores' checked
// writes, the threads it starts and their wake-ups, the configuration's registry writes. A loaded machine
// stretches the work, not the bound, so the work is measured in the same test, as the same handler's time
// with nothing hung in the test's own setting, and this many times that is allowed beyond the bound.
// Measured with nothing hung: 11 to 86 ms quiet, 20 to 213 ms beside a busy loop per core and other test
// runs, 130 ms to 4.5 s beside four per core. Beyond the bound with something hung the handler took at most
// 0.4 times that quiet and beside a busy loop per core, 0.9 times beside three, 1.3 times beside four, and
// once more than four times while other test runs drove the load to about 40. A quiet handler whose bound
// was raised by half (3 s) takes 1000 ms more than the bound: over ten times its time with nothing hung.
constexpr DWORD kHandlerWorkFactor = 6;

// How long an action took on this thread, in milliseconds.
DWORD TimedMs(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The most the handler may take in a setting where it took nothingHungMs with nothing hung.
DWORD HandlerLimitMs(DWORD nothingHungMs)
{
    return kHandlerBoundMs + kHandlerWorkFactor * nothingHungMs;
}

LRESULT CALLBACK EndSessionProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kEndSessionMessage && g_endSession) {
        g_endSession();
        return 0;
    }
    if (msg == kStopReportMessage) {
        if (g_inTheHandler)
            ++g_stopReportsInTheHandler;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// A message-only window of this thread that runs the end of the log-on when sent kEndSessionMessage.
HWND MakeEndSessionWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = EndSessionProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarnwickTestEndSession";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// A message-only window of this thread on which kEndSessionMessage runs the application's end of the log-on,
// as the main window's handler of WM_ENDSESSION does, timed.
class TimedEndSession {
public:
    explicit TimedEndSession(CVelthorncascadeApp& app) : window(MakeEndSessionWindow())
    {
        g_endSession = [this, &app] {
            g_inTheHandler = true;
            handlerMs = TimedMs([&] { app.EndForLogOff(); });
            g_inTheHandler = false;
        };
    }
    ~TimedEndSession()
    {
        g_endSession = nullptr;
        DestroyWindow(window);
    }
    TimedEndSession(const TimedEndSession&) = delete;
    TimedEndSession& operator=(const TimedEndSession&) = delete;

    HWND window;
    DWORD handlerMs = 0;
};

// Empty when every core asks for the table's FID/VID of the state given for it; else the first that does not.
std::string CoresOffStates(VoltageDialogRig& rig, const std::vector<int>& states)
{
    const VirtualLaptopState s = rig.rig.State();
    for (uint32_t c = 0; c < s.coreCount && c < states.size(); ++c) {
        const PStateRecord record = rig.engine->PState(static_cast<size_t>(states[c]));
        if (s.cores[c].requestedFid != static_cast<uint32_t>(record.fid) ||
            s.cores[c].requestedVid != static_cast<uint32_t>(record.vid))
            return "core " + std::to_string(c) + " asks FID " + std::to_string(s.cores[c].requestedFid) + " VID " +
                   std::to_string(s.cores[c].requestedVid);
    }
    return s.coreCount > 0 ? std::string() : "no cores";
}

// The processor settings of the active scheme (the laptop's Balanced), as the guard pins them: maximum AC
// and battery, minimum AC and battery.
std::vector<DWORD> ActiveSchemeValues()
{
    PowerSchemeFunctions f{};
    GUID* active = nullptr;
    if (!Machine().BindPowerScheme(&f) || f.PowerGetActiveScheme(nullptr, &active) != ERROR_SUCCESS || active == nullptr)
        return {};
    const GUID scheme = *active;
    LocalFree(active);
    std::vector<DWORD> values;
    for (const GUID* setting : {&GUID_PROCESSOR_THROTTLE_MAXIMUM, &GUID_PROCESSOR_THROTTLE_MINIMUM}) {
        for (const bool ac : {true, false}) {
            DWORD value = 0xFFFF;
            DWORD size = sizeof value;
            const auto read = ac ? f.PowerReadACValue : f.PowerReadDCValue;
            read(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, setting, nullptr,
                 reinterpret_cast<UCHAR*>(&value), &size);
            values.push_back(value);
        }
    }
    return values;
}

// The writes of IA32_PERF_CTL so far, core by core.
std::vector<uint32_t> PerfCtlWrites(VoltageDialogRig& rig)
{
    const VirtualLaptopState s = rig.rig.State();
    std::vector<uint32_t> writes;
    for (uint32_t c = 0; c < s.coreCount; ++c)
        writes.push_back(s.cores[c].perfCtlWrites);
    return writes;
}

bool RecordExists(VoltageDialogRig& rig)
{
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    return r.SetKey(rig.key.Path(), 0) && r.ValueExists(kVoltageTestingDataValue);
}

// Releases a held worker once `released` is set, or at the bound; `late` tells that the bound came first.
class Releaser {
public:
    Releaser(HANDLE release) : m_release(release)
    {
        m_thread = std::thread([this] {
            if (WaitForSingleObject(m_released, kDialogBoundMs) != WAIT_OBJECT_0)
                late.store(true);
            SetEvent(m_release);
        });
    }
    ~Releaser() { Now(); }
    void Now()
    {
        SetEvent(m_released);
        if (m_thread.joinable())
            m_thread.join();
        CloseHandle(m_released);
        m_released = nullptr;
    }
    std::atomic<bool> late{false};

private:
    HANDLE m_release;
    HANDLE m_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread m_thread;
};

// A thread of the test that is joined when it goes, also when a failed check ends the test early: made before
// the releaser of what the thread waits for, it is joined after the release.
struct JoinedThread {
    std::thread thread;
    ~JoinedThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

// The stress tests started: every launch record allocated (each start allocates one before anything
// runs, also a start that a stop overtakes before its workers begin).
std::atomic<int> g_stressStarts{0};

void* CountedAllocate(size_t bytes)
{
    ++g_stressStarts;
    return std::malloc(bytes);
}

int ShortTorture(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int, int,
                 StressResultCallback callback, void* context)
{
    return RunTortureTest(memoryMb, workerNumber, minutes, workerCount, 8, 8, callback, context);
}

// The program's torture routine held to its shortest length, with every stress start counted (the rig
// puts the launch's defaults back at its end).
void CountStressStarts()
{
    StressLaunchSeams seams{};
    seams.allocate = CountedAllocate;
    seams.torture = ShortTorture;
    SetStressLaunchSeams(seams);
}

size_t Occurrences(const wchar_t* text, const wchar_t* part)
{
    size_t n = 0;
    for (const wchar_t* at = std::wcsstr(text, part); at != nullptr; at = std::wcsstr(at + 1, part))
        ++n;
    return n;
}

// The run page's handler of the session's notifications that does `act` on the run's worker, once, at the
// first notification `at` picks; the worker goes on when act returns.
struct WorkerStep {
    std::function<bool(int code, const wchar_t* text, int b)> at;
    std::function<void()> act;
    bool done = false;
    static void Callback(void* context, int code, const wchar_t* text, int, int b, float)
    {
        auto* step = static_cast<WorkerStep*>(context);
        if (step->done || !step->at(code, text, b))
            return;
        step->done = true;
        step->act();
    }
};

// The n-th "Setting CPU to FID" line of the log: the worker is about to set the n-th test state.
std::function<bool(int, const wchar_t*, int)> AtSettingLine(size_t n)
{
    return [n](int code, const wchar_t* text, int) {
        return code == kUiLogChanged && text != nullptr && Occurrences(text, L"Setting CPU to FID") >= n;
    };
}

// This thread's test dialog once its Start has been pressed and the stress test runs; null when it did not
// come to that.
HWND DialogWithTheTestRunning()
{
    HWND dialog = wintest::WaitForDialog(kCaption, kDialogBoundMs);
    if (dialog == nullptr)
        return nullptr;
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0);
    if (!PollUntil([&] { return TextOf(dialog, IDC_VTEST_START) == L"&Stop Test"; }, kDialogBoundMs) ||
        g_stressWorkersActive.load() == 0)
        return nullptr;
    return dialog;
}

}  // namespace

TEST(ManualTestLogOff, TheTestEndsBeforeTheHandlerReturnsAndItsOwnEndDoesNothingMore)
{
    VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
    const std::vector<DWORD> original = ActiveSchemeValues();
    ASSERT_EQ(original, (std::vector<DWORD>{100, 100, 5, 5}));
    ASSERT_TRUE(rig.app.SetManagement(true));
    const int lowest = 0;
    ASSERT_TRUE(PollUntil([&] { return CoresOffStates(rig, std::vector<int>(8, lowest)).empty(); }, kDialogBoundMs))
        << "idle under management: the lowest state";
    // The engine notes what each core runs at its next tick: the test starts from there.
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    ASSERT_TRUE(rig.app.m_pPowerSchemeGuard->IsRunning());
    ASSERT_TRUE(PollUntil([&] { return ActiveSchemeValues() == std::vector<DWORD>{100, 100, 100, 100}; },
                          kDialogBoundMs)) << "the guard pins the scheme";
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;  // a test there runs on

    TimedEndSession end(rig.app);
    ASSERT_NE(end.window, nullptr);
    wintest::ModalScript script(
        [&] {
            HWND dialog = DialogWithTheTestRunning();
            ASSERT_NE(dialog, nullptr) << "the test dialog with its stress test running";
            ::SendMessageW(end.window, kEndSessionMessage, 0, 0);
            // What the handler has done by the time it returns.
            EXPECT_EQ(0, g_stressWorkersActive.load()) << "the stress test has stopped";
            EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "") << "the state each core ran before";
            EXPECT_FALSE(rig.engine->ManualMode());
            EXPECT_EQ(0, rig.engine->IsGovernorOn());
            EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
            EXPECT_EQ(ActiveSchemeValues(), original) << "the saved power-scheme values are back";
            // The dialog's Start, handled before this returns, starts nothing again.
            DWORD_PTR handled = 0;
            ASSERT_NE(0, ::SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0,
                                               SMTO_NORMAL, kDialogBoundMs, &handled));
            EXPECT_EQ(0, g_stressWorkersActive.load()) << "Start after the end of the log-on";
            EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
            EXPECT_EQ(ActiveSchemeValues(), original);
            EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "");
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        60000);
    const int passed = RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
    script.Join();
    EXPECT_EQ(0, passed);
    EXPECT_EQ(0, rig.engine->IsGovernorOn()) << "the test's own end started nothing again";
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    EXPECT_EQ(ActiveSchemeValues(), original);
    EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, lowest)), "");
}

namespace {

HANDLE g_tortureRelease = nullptr;

// A stress worker that does not stop when asked: it runs until the test releases it.
int StuckTorture(int, uint32_t, int, uint32_t, int, int, StressResultCallback, void*)
{
    WaitForSingleObject(g_tortureRelease, INFINITE);
    return 0;
}

HWND g_stopReportWindow = nullptr;

// A stress worker that, once asked to stop, reports it to g_stopReportWindow and ends when the report has been
// answered. The handler's thread answers it inside a wait of the handler's only while that wait has time
// left: the stress test's stop handles what is sent to the thread meanwhile.
int StopReportingTorture(int, uint32_t workerNumber, int, uint32_t, int, int, StressResultCallback, void*)
{
    if (PollUntil([&] { return StressStopCheck(workerNumber) != 0; }, kDialogBoundMs)) {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(g_stopReportWindow, kStopReportMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs, &ignored);
    }
    return 0;
}

// Management on, the governor at the lowest state on every core, the guard's 100 in the scheme.
void ManageIdle(VoltageDialogRig& rig)
{
    ASSERT_TRUE(rig.app.SetManagement(true));
    ASSERT_TRUE(PollUntil([&] { return CoresOffStates(rig, std::vector<int>(8, 0)).empty(); }, kDialogBoundMs));
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    ASSERT_TRUE(PollUntil([&] { return ActiveSchemeValues() == std::vector<DWORD>{100, 100, 100, 100}; },
                          kDialogBoundMs)) << "the guard pins the scheme";
}

// The handler timed with nothing hung, in the settings of the tests below; each on a rig of its own, made
// before the test's (one engine on the laptop at a time).

// A manual test under management with its stress test running, whose workers stop when asked.
void TimeTheEndOfAManualTestWithNothingHung(DWORD* handlerMs)
{
    VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
    ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;
    TimedEndSession end(rig.app);
    ASSERT_NE(end.window, nullptr);
    bool handled = false;
    wintest::ModalScript script(
        [&] {
            HWND dialog = DialogWithTheTestRunning();
            if (dialog == nullptr)
                return;
            DWORD_PTR ignored = 0;
            handled = ::SendMessageTimeoutW(end.window, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs,
                                            &ignored) != 0;
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        kDialogBoundMs * 2);
    RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
    script.Join();
    ASSERT_TRUE(handled) << "the end of a manual test with nothing hung";
    *handlerMs = end.handlerMs;
}

// At the run's time scale, under management or not; with a run whose worker goes on from the first
// notification runFrom picks (none: no run), its entries all done or not.
void TimeTheEndWithNothingHung(DWORD* handlerMs, bool managed = false,
                               const std::function<bool(int, const wchar_t*, int)>& runFrom = nullptr,
                               bool nothingToTest = false)
{
    VoltageDialogRig rig("core2duo-mobile", 1200);
    if (managed) {
        ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    }
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    if (!runFrom) {
        *handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
        return;
    }
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    if (nothingToTest)
        for (VoltageTestEntry& e : session.m_entries)
            e.done = true;
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WorkerStep page{runFrom, [&] { SetEvent(reached); }};
    session.SetUiCallback(&WorkerStep::Callback, &page);
    session.OpenLogFile();
    const bool started = session.StartWorker();
    const bool there = started && WaitForSingleObject(reached, kDialogBoundMs) == WAIT_OBJECT_0;
    *handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
    const bool ended = PollUntil([&] { return !session.IsWorkerRunning(); }, kDialogBoundMs);
    session.ClearUiCallback();
    CloseHandle(reached);
    ASSERT_TRUE(there) << "the run came to its point";
    ASSERT_TRUE(ended) << "the run ended";
}

}  // namespace

TEST(ManualTestLogOff, StressWorkersThatDoNotStopLeaveTheHandlerWithinItsBound)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndOfAManualTestWithNothingHung(&nothingHungMs));
    VoltageDialogRig rig("core2duo-mobile", 1);
    const std::vector<DWORD> original = ActiveSchemeValues();
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_tortureRelease = release;
    rig.UseTorture(&StuckTorture);
    ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;

    TimedEndSession end(rig.app);
    ASSERT_NE(end.window, nullptr);
    wintest::ModalScript script(
        [&] {
            Releaser releaser(release);
            HWND dialog = DialogWithTheTestRunning();
            ASSERT_NE(dialog, nullptr) << "the test dialog with its stress test running";
            DWORD_PTR handled = 0;
            EXPECT_NE(0, ::SendMessageTimeoutW(end.window, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs * 2,
                                               &handled));
            EXPECT_FALSE(releaser.late.load()) << "the handler returned while the stress workers still ran";
            EXPECT_LE(end.handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
            EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, 0)), "") << "the state each core ran before";
            EXPECT_EQ(ActiveSchemeValues(), original) << "the saved power-scheme values are back";
            EXPECT_EQ(0, rig.engine->IsGovernorOn());
            releaser.Now();
            ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        },
        kDialogBoundMs * 4);
    const int passed = RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
    script.Join();
    EXPECT_EQ(0, passed);
    EXPECT_EQ(0, g_stressWorkersActive.load());
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return CoresOffStates(rig, std::vector<int>(8, 0)).empty(); }));
    EXPECT_EQ(ActiveSchemeValues(), original);
    g_tortureRelease = nullptr;
    CloseHandle(release);
}

// A run whose worker does not stop, held on its way to its third test state while the cores run its second
// (a VID below the table's): the handler returns within its bound all the same, with every core on the table
// state it ran before the run, no record and the saved values back; released, the worker does nothing more:
// no test state, no record, no guard call, no stress test, no management.
TEST(ManualTestLogOff, ARunWhoseWorkerDoesNotStopIsEndedWithinTheBoundAndChangesNothingAfterwards)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs, true, AtSettingLine(3)));
    VoltageDialogRig rig("core2duo-mobile", 1200);
    CountStressStarts();
    const std::vector<DWORD> original = ActiveSchemeValues();
    ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WorkerStep page{AtSettingLine(3), [&] {
                        SetEvent(held);
                        WaitForSingleObject(release, INFINITE);
                    }};
    session.SetUiCallback(&WorkerStep::Callback, &page);
    session.OpenLogFile();
    // Made before the worker can be held: a failed check below still releases it.
    Releaser releaser(release);
    ASSERT_TRUE(session.StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, kDialogBoundMs));
    ASSERT_TRUE(RecordExists(rig)) << "written before the test";
    ASSERT_NE(CoresOffStates(rig, std::vector<int>(8, 0)), "") << "the cores run a test state off the table";
    uint32_t powerCalls = 0;
    int stressStarts = 0;
    std::vector<uint32_t> writes;
    {
        const DWORD handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
        stressStarts = g_stressStarts.load();
        EXPECT_LE(handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
        EXPECT_FALSE(releaser.late.load()) << "the handler returned while the worker was held";
        EXPECT_TRUE(session.IsWorkerRunning());
        EXPECT_EQ(CoresOffStates(rig, std::vector<int>(8, 0)), "") << "the state each core ran before the run";
        EXPECT_FALSE(RecordExists(rig));
        EXPECT_EQ(ActiveSchemeValues(), original) << "the saved power-scheme values are back";
        EXPECT_EQ(0, rig.engine->IsGovernorOn());
        EXPECT_FALSE(rig.engine->ManualMode());
        powerCalls = VirtualPowerSchemeCalls();  // the test's own reads of the scheme above count too
        writes = PerfCtlWrites(rig);
        releaser.Now();
    }
    // Released, the worker would set its third test state, and a run that went on would write its record,
    // start a stress test and restore management as it was.
    ASSERT_TRUE(PollUntil([&] { return !session.IsWorkerRunning(); }, kDialogBoundMs));
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] {
        return CoresOffStates(rig, std::vector<int>(8, 0)).empty() && !rig.engine->ManualMode() &&
               rig.engine->IsGovernorOn() == 0 && !StressWorkersRunning();
    }));
    EXPECT_FALSE(RecordExists(rig));
    EXPECT_EQ(PerfCtlWrites(rig), writes) << "no core written after the handler (the worker's own restore)";
    EXPECT_EQ(VirtualPowerSchemeCalls(), powerCalls) << "no power-scheme call after the handler";
    EXPECT_EQ(g_stressStarts.load(), stressStarts) << "no stress test after the handler";
    EXPECT_EQ(ActiveSchemeValues(), original);
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    session.ClearUiCallback();
    CloseHandle(held);
    CloseHandle(release);
}

// A guard call that the run's worker asks for hangs in a power call (a write of the scheme that does not
// return): its Enforce before its first stress test (management off), its Stop after that test, or the
// Start with which it gives management back at the end of a run (management on). The worker does not wait
// for it (the guard's thread makes the call), and the handler waits for it only within its bound: it
// returns in time with every core on the table state it ran before the run and no record; once the call
// returns, the worker starts nothing and the guard stays stopped.
TEST(ManualTestLogOff, AWorkerHungInAGuardCallLeavesTheHandlerWithinItsBound)
{
    struct Case {
        const char* guardCall;
        bool managed;        // management on before the run
        bool nothingToTest;  // every entry done: the run ends at once and gives management back
        std::function<bool(int, const wchar_t*, int)> holdFrom;
    };
    const Case cases[] = {
        {"Enforce", false, false, AtSettingLine(1)},
        {"Stop", false, false, [](int code, const wchar_t*, int) { return code == kUiTestBegins; }},
        {"Start", true, true, [](int code, const wchar_t*, int) { return code == kUiFinished; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guardCall);
        DWORD nothingHungMs = 0;
        ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs, c.managed, c.holdFrom, c.nothingToTest));
        VoltageDialogRig rig("core2duo-mobile", 1200);
        CountStressStarts();
        const std::vector<DWORD> original = ActiveSchemeValues();
        if (c.managed) {
            ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
        }
        ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
        const std::vector<int> before = rig.engine->RunningStateIndices();
        CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
        if (c.nothingToTest)
            for (VoltageTestEntry& e : session.m_entries)
                e.done = true;
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WorkerStep page{c.holdFrom, [&] { HoldVirtualPowerSchemeWrites(entered, release); }};
        session.SetUiCallback(&WorkerStep::Callback, &page);
        session.OpenLogFile();
        // Made before the worker can hold the writes: a failed check below still releases them.
        Releaser releaser(release);
        ASSERT_TRUE(session.StartWorker());
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, kDialogBoundMs)) << "the write hangs";
        int stressStarts = 0;
        {
            const DWORD handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
            stressStarts = g_stressStarts.load();
            EXPECT_LE(handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
            EXPECT_FALSE(releaser.late.load()) << "the handler returned only once the power call did";
            EXPECT_EQ(CoresOffStates(rig, before), "") << "the state each core ran before the run";
            EXPECT_FALSE(RecordExists(rig));
            EXPECT_EQ(0, rig.engine->IsGovernorOn());
            HoldVirtualPowerSchemeWrites(nullptr, nullptr);
            releaser.Now();
        }
        ASSERT_TRUE(PollUntil([&] { return !session.IsWorkerRunning(); }, kDialogBoundMs));
        EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] {
            return CoresOffStates(rig, before).empty() && !rig.engine->ManualMode() &&
                   rig.engine->IsGovernorOn() == 0 && !StressWorkersRunning();
        }));
        EXPECT_FALSE(RecordExists(rig));
        EXPECT_EQ(g_stressStarts.load(), stressStarts) << "no stress test after the handler";
        EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
        EXPECT_EQ(ActiveSchemeValues(), original) << "the call that returned late pinned nothing for good";
        session.ClearUiCallback();
        CloseHandle(entered);
        CloseHandle(release);
    }
}

namespace {

// Windows, another program or the user sets the active scheme's minimum processor state on AC, as the
// guard's next tick finds it.
bool SetActiveMinimumAc(DWORD percent)
{
    PowerSchemeFunctions f{};
    GUID* active = nullptr;
    if (!Machine().BindPowerScheme(&f) || f.PowerGetActiveScheme(nullptr, &active) != ERROR_SUCCESS || active == nullptr)
        return false;
    const GUID scheme = *active;
    LocalFree(active);
    return f.PowerWriteACValueIndex(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                    &GUID_PROCESSOR_THROTTLE_MINIMUM, percent) == ERROR_SUCCESS;
}

}  // namespace

// A manual test holds a VID below the table's under management, and a power call on the handler's way
// hangs: the guard's write-back of the saved values (the handler's own call), or the guard's own tick,
// which the guard's stop waits for. The cores come first: they run the table's state before the hung call
// is made, the handler returns within its bound with the stress test stopped, and once the call returns
// the saved values go back by themselves.
TEST(ManualTestLogOff, APowerCallThatHangsComesAfterTheCoresAndLeavesTheHandlerWithinItsBound)
{
    struct Case {
        const char* hangs;
        bool beforeTheHandler;  // the guard's tick hangs before the handler runs
    };
    for (const Case c : {Case{"the handler's write-back", false}, Case{"the guard's tick", true}}) {
        SCOPED_TRACE(c.hangs);
        DWORD nothingHungMs = 0;
        ASSERT_NO_FATAL_FAILURE(TimeTheEndOfAManualTestWithNothingHung(&nothingHungMs));
        VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
        const std::vector<DWORD> original = ActiveSchemeValues();
        ASSERT_EQ(original, (std::vector<DWORD>{100, 100, 5, 5}));
        ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
        const std::vector<int> lowest(8, 0);
        const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
        const int vid = rig.Threshold(kTopFid) + 2;  // below the table's VID; a test there runs on
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

        TimedEndSession end(rig.app);
        ASSERT_NE(end.window, nullptr);
        wintest::ModalScript script(
            [&] {
                Releaser releaser(release);
                HWND dialog = DialogWithTheTestRunning();
                ASSERT_NE(dialog, nullptr) << "the test dialog with its stress test running";
                ASSERT_NE(CoresOffStates(rig, lowest), "") << "the tested VID is held";
                if (c.beforeTheHandler) {
                    ASSERT_TRUE(SetActiveMinimumAc(5));
                }
                HoldVirtualPowerSchemeWrites(entered, release);
                if (c.beforeTheHandler) {
                    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, kDialogBoundMs)) << "the guard's pin hangs";
                }
                // What the cores run when the hung write begins.
                std::string coresAtTheCall = "no write";
                std::thread watcher([&] {
                    if (WaitForSingleObject(entered, kDialogBoundMs) == WAIT_OBJECT_0)
                        coresAtTheCall = CoresOffStates(rig, lowest);
                });
                DWORD_PTR handled = 0;
                EXPECT_NE(0, ::SendMessageTimeoutW(end.window, kEndSessionMessage, 0, 0, SMTO_NORMAL,
                                                   kDialogBoundMs * 2, &handled));
                EXPECT_FALSE(releaser.late.load()) << "the handler returned only once the power call did";
                EXPECT_LE(end.handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
                EXPECT_EQ(CoresOffStates(rig, lowest), "") << "the state each core ran before";
                EXPECT_EQ(0, g_stressWorkersActive.load()) << "the stress test has stopped";
                EXPECT_EQ(0, rig.engine->IsGovernorOn());
                EXPECT_FALSE(rig.engine->ManualMode());
                EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
                watcher.join();
                if (!c.beforeTheHandler) {
                    EXPECT_EQ(coresAtTheCall, "") << "the cores before the handler's power call";
                }
                HoldVirtualPowerSchemeWrites(nullptr, nullptr);
                releaser.Now();
                EXPECT_TRUE(PollUntil([&] { return ActiveSchemeValues() == original; }, kDialogBoundMs))
                    << "the saved values go back once the call has returned";
                ::PostMessageW(dialog, WM_CLOSE, 0, 0);
            },
            kDialogBoundMs * 6);
        const int passed = RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
        script.Join();
        EXPECT_EQ(0, passed);
        EXPECT_EQ(CoresOffStates(rig, lowest), "");
        EXPECT_EQ(ActiveSchemeValues(), original);
        EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
        CloseHandle(entered);
        CloseHandle(release);
    }
}

// A manual test holds a VID below the table's, and the driver stops answering a core's write of it: the
// core's worker hangs in the call with its lock held, so the engine's end and the cores' restore, which
// take every engine lock, wait for it. The handler waits for them only within half its bound, which leaves
// the stress test's stop the other half: its workers, which end only once the handler's thread has answered
// their report of the stop, all end before the handler returns. Once the driver answers again, the cores
// get the table's state all the same.
TEST(ManualTestLogOff, ACoreWorkerHungInADriverCallLeavesTheHandlerWithinItsBound)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndOfAManualTestWithNothingHung(&nothingHungMs));
    VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
    const std::vector<int> lowest(8, 0);
    rig.UseTorture(&StopReportingTorture);
    ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    TimedEndSession end(rig.app);
    ASSERT_NE(end.window, nullptr);
    g_stopReportWindow = end.window;
    g_stopReportsInTheHandler = 0;
    wintest::ModalScript script([&] {
        Releaser releaser(release);
        HWND dialog = DialogWithTheTestRunning();
        ASSERT_NE(dialog, nullptr) << "the test dialog with its stress test running";
        // The manual state is written at every tick of a core's worker, under the core's lock.
        rig.rig.laptop.HoldDeviceControls(IOCTL_CPU_SET_FIDVID, entered, release);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, kDialogBoundMs)) << "a worker's write hangs";
        DWORD_PTR handled = 0;
        EXPECT_NE(0, ::SendMessageTimeoutW(end.window, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs * 2,
                                           &handled));
        EXPECT_FALSE(releaser.late.load()) << "the handler returned only once the driver answered";
        EXPECT_LE(end.handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
        EXPECT_EQ(g_stopReportsInTheHandler.load(), static_cast<int>(rig.engine->CoreCount()))
            << "every stress worker's stop answered while the cores' restore still hung";
        EXPECT_EQ(0, g_stressWorkersActive.load()) << "the stress test has stopped";
        rig.rig.laptop.HoldDeviceControls(0, nullptr, nullptr);
        releaser.Now();
        EXPECT_TRUE(PollUntil([&] { return CoresOffStates(rig, lowest).empty() && !rig.engine->ManualMode(); },
                              kDialogBoundMs))
            << "the cores' restore, once the driver answers";
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    const int passed = RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
    script.Join();
    EXPECT_EQ(0, passed);
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] {
        return CoresOffStates(rig, lowest).empty() && rig.engine->IsGovernorOn() == 0 && !rig.engine->ManualMode();
    }));
    g_stopReportWindow = nullptr;
    CloseHandle(entered);
    CloseHandle(release);
}

// The run's worker pins the scheme and then starts the guard's thread; the end of the log-on between the two
// finds no thread: the handler writes the pin back all the same.
TEST(ManualTestLogOff, AnEndBetweenThePinAndTheGuardsStartWritesThePinBack)
{
    VoltageDialogRig rig("core2duo-mobile", 1200);
    const std::vector<DWORD> original = ActiveSchemeValues();
    ASSERT_EQ(original, (std::vector<DWORD>{100, 100, 5, 5}));
    rig.app.m_pPowerSchemeGuard->Enforce();
    ASSERT_TRUE(rig.app.m_pPowerSchemeGuard->WaitForRequests(kDialogBoundMs));
    ASSERT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    ASSERT_EQ(ActiveSchemeValues(), (std::vector<DWORD>{100, 100, 100, 100}));
    rig.app.EndForLogOff();
    EXPECT_EQ(ActiveSchemeValues(), original) << "the saved values are back";
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->Start()) << "nothing starts again";
}

// The management switch on the window's thread pins the scheme while another thread's pin hangs in a power
// call (holding the power lock): the switch gives its pin up after the guard's bound, so the window's thread
// comes back to its messages and handles the end of the log-on, which returns within its bound while the
// call still hangs. Management ends with it, and the saved values go back once the call returns.
TEST(ManualTestLogOff, TheManagementSwitchGivesUpOnAHungPowerCallAndTheEndIsHandled)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs));
    VoltageDialogRig rig("core2duo-mobile", 1200);
    const std::vector<DWORD> original = ActiveSchemeValues();
    ASSERT_EQ(original, (std::vector<DWORD>{100, 100, 5, 5}));
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE sent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Made before the hold, in this order: however the test ends, the call is released, then the thread joined.
    JoinedThread pinner;
    Releaser releaser(release);
    HoldVirtualPowerSchemeWrites(entered, release);
    pinner.thread = std::thread([&] { rig.app.m_pPowerSchemeGuard->Enforce(); });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, kDialogBoundMs)) << "the other thread's pin hangs";

    TimedEndSession end(rig.app);
    ASSERT_NE(end.window, nullptr);
    {
        std::atomic<bool> handled{false};
        std::thread windows([&] {
            DWORD_PTR ignored = 0;
            handled.store(::SendMessageTimeoutW(end.window, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs,
                                                &ignored) != 0);
            SetEvent(sent);
        });
        rig.app.SetManagement(true);
        EXPECT_EQ(WAIT_OBJECT_0, WaitDispatchingSentMessages(sent, kDialogBoundMs * 2));
        windows.join();
        EXPECT_TRUE(handled.load()) << "the end was handled";
        EXPECT_FALSE(releaser.late.load()) << "the switch returned only once the power call did";
        EXPECT_LE(end.handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
        HoldVirtualPowerSchemeWrites(nullptr, nullptr);
        releaser.Now();
    }
    pinner.thread.join();
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return rig.engine->IsGovernorOn() == 0; }));
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    EXPECT_TRUE(PollUntil([&] { return ActiveSchemeValues() == original; }, kDialogBoundMs))
        << "the saved values go back once the call has returned";
    CloseHandle(entered);
    CloseHandle(release);
    CloseHandle(sent);
}

// The worker's own restore of the cores did not take (its writes failed) and the run has ended by itself:
// the handler writes the table states again all the same, whoever restored before it, and tries again
// within its bound when its own first writes fail too.
TEST(ManualTestLogOff, TheHandlerWritesTheTableStatesAlsoAfterTheWorkersOwnRestore)
{
    // Reads of IA32_PERF_CTL that fail once the handler runs: none (the handler then has nothing to try again:
    // its time is the other case's time with nothing hung), or every try of both cores' first checked writes
    // (three each).
    DWORD nothingHungMs = 0;
    for (const uint32_t failingForTheHandler : {0u, 6u}) {
        SCOPED_TRACE(failingForTheHandler);
        VoltageDialogRig rig("core2duo-mobile", 1200);
        ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
        const std::vector<int> before = rig.engine->RunningStateIndices();
        CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
        // At the second test's state every write of a P-state fails from then on, and the run is cancelled:
        // the worker's restore cannot set the cores.
        WorkerStep page{[](int code, const wchar_t*, int b) { return code == kUiTestBegins && b >= 2; }, [&] {
                            ASSERT_TRUE(rig.rig.control.FailMsrReads(MSR_IA32_PERF_CTL, 1000000));
                            SetEvent(session.m_cancelEvent);
                        }};
        session.SetUiCallback(&WorkerStep::Callback, &page);
        session.OpenLogFile();
        ASSERT_TRUE(session.StartWorker());
        ASSERT_TRUE(PollUntil([&] { return !session.IsWorkerRunning(); }, kDialogBoundMs));
        ASSERT_TRUE(page.done);
        ASSERT_NE(CoresOffStates(rig, before), "") << "the worker's restore did not take";
        ASSERT_TRUE(rig.rig.control.FailMsrReads(MSR_IA32_PERF_CTL, failingForTheHandler));

        const DWORD handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
        if (failingForTheHandler == 0) {
            nothingHungMs = handlerMs;
        } else {
            EXPECT_LE(handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
        }
        EXPECT_EQ(CoresOffStates(rig, before), "") << "the handler's own restore";
        EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return CoresOffStates(rig, before).empty(); }));
        EXPECT_FALSE(RecordExists(rig));
        session.ClearUiCallback();
    }
}

// Removing the driver service waits (the engine still holds the device while the driver unloads): the
// handler waits for it only with what is left of its bound.
TEST(ManualTestLogOff, ADriverServiceRemovalThatWaitsLeavesTheHandlerWithinItsBound)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs));
    VoltageDialogRig rig("core2duo-mobile", 1200);
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    rig.rig.laptop.HoldServiceRemovals(entered, release);
    {
        Releaser releaser(release);
        const DWORD handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
        EXPECT_LE(handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
        EXPECT_FALSE(releaser.late.load()) << "the handler returned only once the removal did";
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 0)) << "the removal was begun";
        rig.rig.laptop.HoldServiceRemovals(nullptr, nullptr);
    }
    CloseHandle(entered);
    CloseHandle(release);
}

namespace {

class StopShown : public IStopDialog {
public:
    void Show(HWND) override { SetEvent(shown); }
    void Close() override {}
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~StopShown() override { CloseHandle(shown); }
};

}  // namespace

// The end of the log-on comes while the wizard's own Stop waits for a worker that does not end: the handler
// returns within its bound, and the Stop then ends as it would have.
TEST(ManualTestLogOff, ALogOffWhileTheWizardsStopWaitsReturnsWithinTheBound)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs, false, AtSettingLine(1)));
    VoltageDialogRig rig("core2duo-mobile", 1200);
    CVoltageTestSession& session = *rig.app.m_pVoltageTestSession;
    ASSERT_TRUE(WaitForEngineTicks(rig.rig.control, 2));
    const std::vector<int> before = rig.engine->RunningStateIndices();
    RunWorkerHeld page;
    session.SetUiCallback(&RunWorkerHeld::Callback, &page);
    session.OpenLogFile();
    StopShown stopDialog;
    session.SetStopDialog(&stopDialog);
    // The worker is released below; this releases it also when a failed check ends the test first.
    Releaser releaser(page.release);
    ASSERT_TRUE(session.StartWorker());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(page.held, kDialogBoundMs));

    TimedEndSession end(rig.app);
    ASSERT_NE(end.window, nullptr);
    std::atomic<bool> handled{false};
    std::thread windows([&] {
        if (WaitForSingleObject(stopDialog.shown, kDialogBoundMs) == WAIT_OBJECT_0) {
            DWORD_PTR ignored = 0;
            handled.store(::SendMessageTimeoutW(end.window, kEndSessionMessage, 0, 0, SMTO_NORMAL, kDialogBoundMs,
                                                &ignored) != 0);
        }
        SetEvent(page.release);
    });
    const bool ended = session.Stop(end.window);
    windows.join();
    session.SetStopDialog(nullptr);
    EXPECT_TRUE(handled.load()) << "the handler returned while the worker was held";
    EXPECT_LE(end.handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
    EXPECT_TRUE(ended) << "the Stop saw the worker end";
    EXPECT_FALSE(session.IsWorkerRunning());
    EXPECT_FALSE(RecordExists(rig));
    EXPECT_FALSE(rig.engine->ManualMode());
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] { return CoresOffStates(rig, before).empty(); }));
    session.ClearUiCallback();
}

namespace {

// Runs an action on this thread; true when a window of the caption showed meanwhile (it is closed).
bool WindowShowed(const wchar_t* caption, const std::function<void()>& action)
{
    bool showed = false;
    std::atomic<bool> returned{false};
    wintest::ModalScript script([&] {
        HWND window = nullptr;
        PollUntil([&] {
            window = ::FindWindowW(nullptr, caption);
            return (window != nullptr && ::IsWindowVisible(window)) || returned.load();
        }, kDialogBoundMs);
        showed = window != nullptr;
        if (window != nullptr)
            ::PostMessageW(window, WM_CLOSE, 0, 0);
    }, kDialogBoundMs * 2);
    action();
    returned.store(true);
    script.Join();
    return showed;
}

}  // namespace

TEST(ManualTestLogOff, AfterTheHandlerNothingStartsAgain)
{
    VoltageDialogRig rig("core2duo-mobile", 1200);
    const std::vector<DWORD> original = ActiveSchemeValues();
    const AppServices services = rig.app.Services();
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int topVid = rig.engine->PState(static_cast<size_t>(top)).vid;
    rig.app.EndForLogOff();

    EXPECT_FALSE(rig.app.SetManagement(true)) << "the management switch";
    int passed = -1;
    EXPECT_FALSE(WindowShowed(kCaption, [&] { passed = RunManualVoltageTest(services, nullptr, topVid, top); }))
        << "the manual test";
    EXPECT_EQ(0, passed);
    EXPECT_FALSE(WindowShowed(L"Power Optimization Wizard", [&] { RunVoltageOptimizationWizard(nullptr, services); }))
        << "the wizard";
    EXPECT_FALSE(rig.app.m_pVoltageTestSession->StartWorker()) << "the wizard's run";
    EXPECT_FALSE(rig.app.m_pVoltageTestSession->IsWorkerRunning());
    EXPECT_TRUE(HoldsForTicks(rig.rig.control, [&] {
        return rig.engine->IsGovernorOn() == 0 && !rig.engine->ManualMode() && g_stressWorkersActive.load() == 0;
    }));
    EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
    EXPECT_EQ(ActiveSchemeValues(), original);
}

namespace {

// Empty when every core asks for the FID/VID of an entry of the table; else the first core that does not.
std::string CoresOffTheTable(VoltageDialogRig& rig)
{
    const VirtualLaptopState s = rig.rig.State();
    for (uint32_t c = 0; c < s.coreCount; ++c) {
        bool onTable = false;
        for (size_t i = 0; i < rig.engine->PStateCount() && !onTable; ++i) {
            const PStateRecord record = rig.engine->PState(i);
            onTable = s.cores[c].requestedFid == static_cast<uint32_t>(record.fid) &&
                      s.cores[c].requestedVid == static_cast<uint32_t>(record.vid);
        }
        if (!onTable)
            return "core " + std::to_string(c) + " asks FID " + std::to_string(s.cores[c].requestedFid) + " VID " +
                   std::to_string(s.cores[c].requestedVid);
    }
    return s.coreCount > 0 ? std::string() : "no cores";
}

// The end of the log-on sent from a thread of its own, as Windows sends it, the moment a power call of the
// guard hangs (the held write begins): the time from the send to the handler's return, as Windows counts
// it, and the cores at that return.
class EndSentOnHungCall {
public:
    EndSentOnHungCall(VoltageDialogRig& rig, HWND endWindow, HANDLE entered)
    {
        m_thread = std::thread([this, &rig, endWindow, entered] {
            if (WaitForSingleObject(entered, kDialogBoundMs) == WAIT_OBJECT_0) {
                DWORD_PTR ignored = 0;
                sentToReturnMs = TimedMs([&] {
                    handled = ::SendMessageTimeoutW(endWindow, kEndSessionMessage, 0, 0, SMTO_NORMAL,
                                                    kDialogBoundMs * 2, &ignored) != 0;
                });
                coresAtTheReturn = CoresOffTheTable(rig);
            }
            SetEvent(m_done);
        });
    }
    ~EndSentOnHungCall()
    {
        Join();
        CloseHandle(m_done);
    }
    EndSentOnHungCall(const EndSentOnHungCall&) = delete;
    EndSentOnHungCall& operator=(const EndSentOnHungCall&) = delete;

    // Waits until the end has been handled (or the bound); the window's thread handles what is sent to it
    // meanwhile, as its message loop would.
    bool Wait(bool onTheWindowsThread)
    {
        const DWORD bound = kDialogBoundMs * 3;
        const DWORD result = onTheWindowsThread ? WaitDispatchingSentMessages(m_done, bound)
                                                : WaitForSingleObject(m_done, bound);
        Join();
        return result == WAIT_OBJECT_0 && handled;
    }

    DWORD sentToReturnMs = 0;
    bool handled = false;
    std::string coresAtTheReturn = "never sent";

private:
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    HANDLE m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread m_thread;
};

// The guard's thread has carried out everything asked of it so far.
bool GuardIdle(VoltageDialogRig& rig) { return rig.app.m_pPowerSchemeGuard->WaitForRequests(kDialogBoundMs); }

}  // namespace

// Windows times the end of the log-on from its send. It is sent while the window's thread is in a step that
// asks the guard for a pin or a write-back, the moment that power call hangs: the window's thread waits for
// none of it, so it handles the end at once, and from the send to the handler's return is within the
// handler's limit, with every core on the table.
TEST(ManualTestLogOff, AnEndSentWhileTheWindowsThreadAsksTheGuardIsHandledInTime)
{
    enum class Step { SwitchOn, SwitchOff, GuardForATest, DialogStart, DialogClose };
    struct Case {
        const char* name;
        Step step;
        bool managed;  // management on before the step
    };
    const Case cases[] = {
        {"the management switch on", Step::SwitchOn, false},
        {"the management switch off", Step::SwitchOff, true},
        {"the guard's start for a manual test", Step::GuardForATest, false},
        {"the test dialog's Start", Step::DialogStart, false},
        {"the test dialog's close after a test", Step::DialogClose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool inTheDialog = c.step == Step::DialogStart || c.step == Step::DialogClose;
        DWORD nothingHungMs = 0;
        if (inTheDialog)
            ASSERT_NO_FATAL_FAILURE(TimeTheEndOfAManualTestWithNothingHung(&nothingHungMs));
        else
            ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs, c.managed));
        VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
        const std::vector<DWORD> original = ActiveSchemeValues();
        ASSERT_EQ(original, (std::vector<DWORD>{100, 100, 5, 5}));
        if (c.managed) {
            ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
        }
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        TimedEndSession end(rig.app);
        ASSERT_NE(end.window, nullptr);
        {
            Releaser releaser(release);
            std::unique_ptr<EndSentOnHungCall> sent;
            // Every power write from here on hangs; the end is sent as the first one begins.
            const auto holdAndSend = [&] {
                ASSERT_TRUE(GuardIdle(rig));
                HoldVirtualPowerSchemeWrites(entered, release);
                sent.reset(new EndSentOnHungCall(rig, end.window, entered));
            };
            switch (c.step) {
            case Step::SwitchOn:
            case Step::SwitchOff:
            case Step::GuardForATest:
                ASSERT_NO_FATAL_FAILURE(holdAndSend());
                if (c.step == Step::GuardForATest)
                    rig.app.StartPowerSchemeGuard();
                else
                    rig.app.SetManagement(c.step == Step::SwitchOn);
                EXPECT_TRUE(sent->Wait(true)) << "the end was handled";
                break;
            case Step::DialogStart:
            case Step::DialogClose: {
                const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
                const int vid = rig.Threshold(kTopFid) + 2;  // below the table's VID; a test there runs on
                wintest::ModalScript script(
                    [&] {
                        HWND dialog = DialogWithTheTestRunning();
                        ASSERT_NE(dialog, nullptr) << "the test dialog with its stress test running";
                        if (c.step == Step::DialogClose) {
                            ASSERT_NO_FATAL_FAILURE(holdAndSend());
                            ::PostMessageW(dialog, WM_CLOSE, 0, 0);  // the end is waited for below
                            return;
                        }
                        // A test stopped by the user stops the guard (management is off); the next Start pins
                        // and starts it again.
                        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0);
                        ASSERT_TRUE(PollUntil([&] { return TextOf(dialog, IDC_VTEST_START) == L"&Start Test"; },
                                              kDialogBoundMs));
                        ASSERT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
                        ASSERT_NO_FATAL_FAILURE(holdAndSend());
                        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VTEST_START, BN_CLICKED), 0);
                        EXPECT_TRUE(sent->Wait(false)) << "the end was handled";
                        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
                    },
                    kDialogBoundMs * 6);
                RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
                if (c.step == Step::DialogClose && sent != nullptr) {
                    EXPECT_TRUE(sent->Wait(true)) << "the end was handled";
                }
                script.Join();
                break;
            }
            }
            ASSERT_NE(sent, nullptr);
            EXPECT_LE(sent->sentToReturnMs, HandlerLimitMs(nothingHungMs)) << "from the send to the handler's return";
            EXPECT_EQ(sent->coresAtTheReturn, "") << "the cores at the handler's return";
            EXPECT_FALSE(releaser.late.load()) << "the end was handled only once the power call returned";
            HoldVirtualPowerSchemeWrites(nullptr, nullptr);
        }
        EXPECT_TRUE(PollUntil([&] { return ActiveSchemeValues() == original; }, kDialogBoundMs))
            << "the saved values go back once the call has returned";
        EXPECT_FALSE(rig.app.m_pPowerSchemeGuard->IsRunning());
        CloseHandle(entered);
        CloseHandle(release);
    }
}

// The manual test's own end with a power call hung: when the dialog closes, the cores get the states they ran
// before the test first, before the guard's write-back of the saved values begins (which hangs here), and
// without waiting for it.
TEST(ManualTestLogOff, TheManualTestsOwnEndPutsTheCoresBackBeforeTheGuard)
{
    VoltageDialogRig rig("core2duo-mobile", 1);  // the short test runs for minutes
    ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    const std::vector<int> lowest(8, 0);
    const int top = static_cast<int>(rig.engine->PStateCount()) - 1;
    const int vid = rig.Threshold(kTopFid) + 2;  // below the table's VID; a test there runs on
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::string coresAtTheWriteBack = "no write";
    DWORD closeToCoresBackMs = 0;
    {
        Releaser releaser(release);
        std::thread watcher;
        wintest::ModalScript script(
            [&] {
                HWND dialog = DialogWithTheTestRunning();
                ASSERT_NE(dialog, nullptr) << "the test dialog with its stress test running";
                ASSERT_NE(CoresOffStates(rig, lowest), "") << "the tested VID is held";
                ASSERT_TRUE(GuardIdle(rig));
                HoldVirtualPowerSchemeWrites(entered, release);
                watcher = std::thread([&] {
                    if (WaitForSingleObject(entered, kDialogBoundMs) == WAIT_OBJECT_0)
                        coresAtTheWriteBack = CoresOffStates(rig, lowest);
                });
                closeToCoresBackMs = TimedMs([&] {
                    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
                    PollUntil([&] { return CoresOffStates(rig, lowest).empty(); }, kDialogBoundMs);
                });
            },
            kDialogBoundMs * 4);
        RunManualVoltageTest(rig.app.Services(), nullptr, vid, top);
        script.Join();
        if (watcher.joinable())
            watcher.join();
        EXPECT_EQ(coresAtTheWriteBack, "") << "the cores when the guard's write-back began";
        EXPECT_EQ(CoresOffStates(rig, lowest), "") << "the state each core ran before, while the call hangs";
        EXPECT_FALSE(releaser.late.load()) << "the test's end waited for the hung call";
        HoldVirtualPowerSchemeWrites(nullptr, nullptr);
    }
    std::printf("from the close to the cores back: %lu ms\n", static_cast<unsigned long>(closeToCoresBackMs));
    EXPECT_TRUE(PollUntil([&] { return rig.engine->IsGovernorOn() == 1; }, kDialogBoundMs)) << "management again";
    EXPECT_TRUE(PollUntil([&] { return ActiveSchemeValues() == std::vector<DWORD>{100, 100, 100, 100}; },
                          kDialogBoundMs)) << "the guard pins again under management";
    CloseHandle(entered);
    CloseHandle(release);
}

// The configuration's registry writes hang at the end of the log-on: the handler waits for them only within
// its bound, with the cores on the table; the writes are made once the registry answers.
TEST(ManualTestLogOff, RegistryWritesThatHangLeaveTheHandlerWithinItsBound)
{
    DWORD nothingHungMs = 0;
    ASSERT_NO_FATAL_FAILURE(TimeTheEndWithNothingHung(&nothingHungMs, true));
    VoltageDialogRig rig("core2duo-mobile", 1200);
    ASSERT_NO_FATAL_FAILURE(ManageIdle(rig));
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.SetKey(rig.key.Path(), 0));
    r.DeleteValue(kSessionCloseTokenValue);
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        Releaser releaser(release);
        rig.app.m_configStore.SetBeforeCloseWrites([entered, release] {
            SetEvent(entered);
            WaitForSingleObject(release, INFINITE);
        });
        const DWORD handlerMs = TimedMs([&] { rig.app.EndForLogOff(); });
        EXPECT_LE(handlerMs, HandlerLimitMs(nothingHungMs)) << "the handler's time";
        EXPECT_FALSE(releaser.late.load()) << "the handler returned only once the writes did";
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 0)) << "the writes were begun";
        EXPECT_EQ(CoresOffTheTable(rig), "") << "the cores at the handler's return";
        EXPECT_FALSE(r.ValueExists(kSessionCloseTokenValue)) << "held";
    }
    EXPECT_TRUE(PollUntil([&] { return r.ValueExists(kSessionCloseTokenValue) != 0; }, kDialogBoundMs))
        << "the session's close is written once the registry answers";
    rig.app.m_configStore.SetBeforeCloseWrites(nullptr);
    CloseHandle(entered);
    CloseHandle(release);
}
