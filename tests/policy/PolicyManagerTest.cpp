#include "engine/policy/PolicyManager.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "engine/core/CpuEngine.h"
#include "engine/core/CpuManagementSettings.h"
#include "platform/sync/ScopedLock.h"
#include "tests/common/FakeMachine.h"
#include "tests/common/PollUntil.h"
#include "tests/engine/EngineOnLaptop.h"

namespace {

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

CProcessRecord* Running(const std::wstring& path)
{
    auto* r = new CProcessRecord;
    r->pid = 4000;
    r->fullPath = path;
    return r;
}

// A manager over an engine that was never started: ApplySettings only copies numbers, which the test reads.
class PolicyManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<CPolicyManager>(&engine, true);
        // The decisions below are checked against process lists the test sets itself.
        manager->StopMonitor();
        ClearProcessList(&manager->m_processes);
    }

    void SetRunning(std::initializer_list<std::wstring> paths)
    {
        ScopedLock hold(*manager->Lock());
        ClearProcessList(&manager->m_processes);
        for (const std::wstring& p : paths)
            manager->m_processes.push_back(Running(p));
    }

    CCpuEngine engine;
    std::unique_ptr<CPolicyManager> manager;
};

}  // namespace

TEST_F(PolicyManagerTest, ProfileOfEachPowerSource)
{
    manager->m_batteryProfile = 1;  // Extreme Power Saver: "Cool & Green"
    manager->m_acProfile = 3;       // High Performance: "High Performance"
    struct Case {
        int source;
        int increaseTime, decreaseTime, increaseThreshold, decreaseThreshold;
    } cases[] = {
        {0, 300, 200, 60, 40},
        {255, 300, 200, 60, 40},  // a status Windows cannot tell counts as battery
        {1, 200, 300, 40, 20},
    };
    for (const Case& c : cases) {
        manager->ApplyProfile(c.source);
        EXPECT_EQ(engine.Tunables().increaseTimeMs, c.increaseTime) << c.source;
        EXPECT_EQ(engine.Tunables().decreaseTimeMs, c.decreaseTime) << c.source;
        EXPECT_EQ(engine.Tunables().increaseThreshold, c.increaseThreshold) << c.source;
        EXPECT_EQ(engine.Tunables().decreaseThreshold, c.decreaseThreshold) << c.source;
        EXPECT_TRUE(engine.TransitionsOn()) << c.source;
    }
}

TEST_F(PolicyManagerTest, TopmostRunningApplicationDecides)
{
    manager->m_perAppEnabled = 1;
    manager->AddApplication(L"C:\\Games\\A.exe", 0, 0);  // No Management
    manager->AddApplication(L"C:\\Games\\B.exe", 3, 3);  // High Performance
    SetRunning({L"c:\\games\\b.exe", L"C:\\GAMES\\A.EXE"});

    for (int source : {0, 1}) {
        CpuManagementSettings s;
        manager->BuildSettings(source, &s);
        EXPECT_EQ(s.transitionsOn, 0) << "entry A is nearer the top; source " << source;
    }

    SetRunning({L"C:\\Games\\B.exe"});
    CpuManagementSettings s;
    manager->BuildSettings(1, &s);
    EXPECT_EQ(s.transitionsOn, 1);
    EXPECT_EQ(s.tunables.increaseThreshold, 40) << "B's High Performance policy";

    manager->SwapApplications(0, 1);
    manager->m_perAppEnabled = 0;
    manager->BuildSettings(1, &s);
    EXPECT_EQ(s.tunables.increaseThreshold, 50) << "per-application policies off: the user's Balanced";
}

TEST_F(PolicyManagerTest, StoredIndicesOutsideTheTablesFallBack)
{
    manager->m_acProfile = 9;
    manager->m_batteryProfile = -1;
    manager->m_perAppEnabled = 1;
    manager->AddApplication(OwnPath(), 77, -5);
    SetRunning({OwnPath()});
    manager->m_profiles[kBalancedProfile]->acSpeedPolicy = 12;
    CpuManagementSettings s;
    for (int source : {0, 1}) {
        manager->BuildSettings(source, &s);
        EXPECT_EQ(s.tunables.increaseThreshold, 50) << source;
        EXPECT_EQ(s.transitionsOn, 1) << source;
    }
}

TEST_F(PolicyManagerTest, ApplicationListOperations)
{
    EXPECT_EQ(manager->AddApplication(L"C:\\a.exe", 1, 2), 0);
    EXPECT_EQ(manager->AddApplication(L"C:\\b.exe", 3, 4), 1);
    EXPECT_EQ(manager->HasApplication(L"c:\\A.EXE"), 1);
    EXPECT_EQ(manager->HasApplication(L"c:\\a.ex"), 0);
    manager->SetApplicationPolicy(L"C:\\c.exe", 1, 0, 0);
    EXPECT_EQ(manager->m_applications[1]->path, L"C:\\c.exe");
    manager->RemoveApplication(0);
    manager->RemoveApplication(7);  // no such entry: nothing happens
    ASSERT_EQ(manager->m_applications.size(), 1u);
    EXPECT_EQ(manager->m_applications[0]->path, L"C:\\c.exe");
}

TEST(PolicyManagerSnapshot, SeesThisProcessWithItsDrivePath)
{
    CCpuEngine engine;
    CPolicyManager manager(&engine, true);
    manager.StopMonitor();
    ProcessList list;
    ASSERT_EQ(manager.SnapshotProcesses(&list), 1);
    bool found = false;
    for (const CProcessRecord* r : list) {
        if (r->pid == static_cast<int>(GetCurrentProcessId())) {
            found = true;
            EXPECT_EQ(CPolicyManager::IsApplicationRunning(OwnPath(), list), 1);
            EXPECT_EQ(r->fullPath.substr(1, 2), L":\\") << std::string(r->fullPath.begin(), r->fullPath.end());
        }
    }
    EXPECT_TRUE(found);
    ClearProcessList(&list);
    manager.StopMonitor();  // a second stop is harmless
}

namespace {

// A user-interface thread of the test's own: a shown window with a list view, pumping messages.
struct ListWindow {
    HWND frame = nullptr;
    HWND list = nullptr;

    void Create()
    {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        frame = CreateWindowExW(0, L"STATIC", L"policy test", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
        list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 600, 400, frame,
                               nullptr, nullptr, nullptr);
        for (int c = 0; c < 6; ++c) {
            LVCOLUMNW col = {};
            col.mask = LVCF_WIDTH;
            col.cx = 80;
            SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
        }
        // The monitor writes only rows that can be seen.
        ShowWindow(frame, SW_SHOWNOACTIVATE);
    }
    ~ListWindow()
    {
        if (frame)
            DestroyWindow(frame);
    }
};

void Pump();

// Runs work on a thread of its own and waits for it while this thread keeps pumping its messages.
template <typename Work>
void RunPumping(Work work)
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread t([&] {
        work();
        SetEvent(done);
    });
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        Pump();
    t.join();
    CloseHandle(done);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Whether a row of the list shows this process id in its id column.
bool HasRowOfProcess(HWND list, DWORD pid)
{
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        wchar_t text[32] = {};
        LVITEMW item = {};
        item.iSubItem = 1;
        item.pszText = text;
        item.cchTextMax = 32;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        if (std::to_wstring(pid) == text)
            return true;
    }
    return false;
}

bool ChildRunning(const wchar_t* commandLine, PROCESS_INFORMATION* pi)
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = commandLine;
    return CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != 0;
}

}  // namespace

// The monitor updates a real list view of this thread while this thread applies profiles in a loop; a
// listed program that starts switches the profile within about a second and back when it ends. A watchdog
// thread checks that this thread keeps answering sent messages throughout.
TEST(PolicyManagerLiveness, ListAttachedWhileProfilesApplyAndProgramsComeAndGo)
{
    // The engine runs on the virtual laptop, its workers governing while the profiles change.
    EngineOnLaptop laptop("core2duo-mobile");
    ASSERT_TRUE(laptop.opened);
    CCpuEngine& engine = laptop.Start();
    engine.StartGovernor();
    CPolicyManager manager(&engine, true);
    ListWindow window;
    window.Create();
    manager.AttachAppList(window.list);
    manager.FillAppList();

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring child = std::wstring(system) + L"\\cmd.exe";
    manager.m_perAppEnabled = 1;
    manager.m_acProfile = 2;
    manager.m_batteryProfile = 2;
    manager.AddApplication(child, 0, 0);  // while cmd.exe runs: No Management

    std::atomic<bool> stop{false};
    std::atomic<int> hangs{0};
    std::thread watchdog([&] {
        while (!stop) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(window.frame, WM_NULL, 0, 0, SMTO_NORMAL, kPollBoundMs, &result))
                ++hangs;
            Sleep(50);
        }
    });

    // Polls while this thread applies the profile over and over, as the pages do.
    auto pumpUntil = [&](auto done, DWORD limitMs) {
        return PollUntil(
            [&] {
                manager.ApplyProfile(manager.CurrentPowerSource());
                return done();
            },
            limitMs, 20);
    };

    const int rowsBefore = static_cast<int>(SendMessageW(window.list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_GT(rowsBefore, 0);
    EXPECT_TRUE(pumpUntil([&] { return engine.TransitionsOn(); }, kPollBoundMs));

    PROCESS_INFORMATION pi = {};
    const std::wstring cmdLine = L"\"" + child + L"\" /c ping -n 30 127.0.0.1 > nul";
    ASSERT_TRUE(ChildRunning(cmdLine.c_str(), &pi));
    EXPECT_TRUE(pumpUntil([&] { return !engine.TransitionsOn(); }, kPollBoundMs)) << "listed program started";
    EXPECT_TRUE(pumpUntil([&] { return HasRowOfProcess(window.list, pi.dwProcessId); }, kPollBoundMs))
        << "the started program got its row";

    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, kPollBoundMs);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_TRUE(pumpUntil([&] { return engine.TransitionsOn(); }, kPollBoundMs)) << "listed program ended";
    EXPECT_TRUE(pumpUntil([&] { return !HasRowOfProcess(window.list, pi.dwProcessId); }, kPollBoundMs))
        << "the ended program's row went";

    // Detach as the page does: paused first, then the link cleared, on a thread of its own.
    manager.m_appListPaused = 1;
    RunPumping([&] { manager.DetachAppList(); });
    manager.StopMonitor();
    stop = true;
    RunPumping([&] { watchdog.join(); });
    EXPECT_EQ(hangs.load(), 0);
}

// ---- The rows of the attached process list, over processes the test lists -------------------------------

namespace {

constexpr uint64_t kSecond = 10000000;  // 100 ns units

// A policy manager whose monitor sees the processes of a fake machine, with a list of this thread
// attached and filled as the page does.
class MonitorRows : public ::testing::Test {
protected:
    struct Row {
        std::wstring name, pid, share, total;
        const CProcessRecord* record;
    };

    void SetUp() override
    {
        machine.serveProcesses = true;
        SetProcesses({Idle(), A(), B()});
        manager = std::make_unique<CPolicyManager>(&engine, true);
        // The monitor marks the list paused when its thread begins; the page attaches after that.
        ASSERT_TRUE(PollUntil([&] { return manager->m_appListPaused == 1; }));
        window.Create();
        manager->AttachAppList(window.list);
        manager->FillAppList();
    }
    void TearDown() override
    {
        manager->m_appListPaused = 1;
        RunPumping([&] { manager->DetachAppList(); });
        manager.reset();
    }

    static FakeMachine::Process Idle() { return {0, 0, 0, 500 * kSecond, u""}; }
    static FakeMachine::Process A() { return {101, 11, 4 * kSecond, 6 * kSecond, u"a.exe"}; }
    static FakeMachine::Process B() { return {203, 22, 10 * kSecond, 0, u"b.exe"}; }

    void SetProcesses(std::vector<FakeMachine::Process> processes)
    {
        machine.With([&] { machine.processes = std::move(processes); });
    }
    int Queries()
    {
        int n = 0;
        machine.With([&] { n = machine.processQueries; });
        return n;
    }
    // Until the monitor has finished a tick over the processes as they are now: a snapshot (two queries)
    // taken wholly after this call, and the first query of the next, which comes only once that tick ended.
    void AfterATick()
    {
        const int from = Queries();
        ASSERT_TRUE(PollUntil([&] { return Queries() >= from + 4; }));
    }
    std::wstring Cell(int row, int column)
    {
        wchar_t text[64] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(window.list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        const int count = static_cast<int>(SendMessageW(window.list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            SendMessageW(window.list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            rows.push_back({Cell(i, 0), Cell(i, 1), Cell(i, 2), Cell(i, 3),
                            reinterpret_cast<const CProcessRecord*>(item.lParam)});
        }
        return rows;
    }
    // The manager's records, read under its lock on another thread while this one keeps handling the
    // monitor's messages.
    std::vector<const CProcessRecord*> Records()
    {
        std::vector<const CProcessRecord*> records;
        RunPumping([&] {
            EnterCriticalSection(manager->Lock());
            records.assign(manager->m_processes.begin(), manager->m_processes.end());
            LeaveCriticalSection(manager->Lock());
        });
        return records;
    }
    // Every row stands for a record the manager holds, one row per record.
    void ExpectRowsOfTheRecords()
    {
        const std::vector<const CProcessRecord*> records = Records();
        const std::vector<Row> rows = Rows();
        EXPECT_EQ(rows.size(), records.size());
        for (const Row& r : rows)
            EXPECT_NE(std::find(records.begin(), records.end(), r.record), records.end()) << "row of " << r.pid.c_str();
    }
    static bool HasRow(const std::vector<Row>& rows, const wchar_t* pid)
    {
        return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.pid == pid; });
    }
    static std::wstring ShareOf(const std::vector<Row>& rows, const wchar_t* pid)
    {
        for (const Row& r : rows)
            if (r.pid == pid)
                return r.share;
        return L"(no row)";
    }

    FakeMachine machine;
    ScopedMachine scope{&machine};
    CCpuEngine engine;
    ListWindow window;
    std::unique_ptr<CPolicyManager> manager;
};

}  // namespace

TEST_F(MonitorRows, SharesEndedAndNewProcesses)
{
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u) << "the first snapshot, shown at once";
    for (const Row& r : rows)
        EXPECT_EQ(r.share, L"0 %") << "until the monitor's next second";
    EXPECT_EQ(rows[0].name, L"Idle Time");

    AfterATick();
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(ShareOf(rows, L"0"), L"0 %") << "the idle process";
    EXPECT_EQ(ShareOf(rows, L"101"), L"50 %");
    EXPECT_EQ(ShareOf(rows, L"203"), L"50 %");
    EXPECT_EQ(rows[1].total, L"00:00:10");

    SetProcesses({Idle(), A(), B(), {305, 33, 0, 10 * kSecond, u"c.exe"}});
    AfterATick();
    rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().name, L"c.exe") << "a new process's row comes last";
    for (const wchar_t* pid : {L"101", L"203", L"305"})
        EXPECT_EQ(ShareOf(rows, pid), L"33 %") << "a third, truncated";
    EXPECT_EQ(ShareOf(rows, L"0"), L"0 %");

    SetProcesses({Idle(), A(), {305, 33, 0, 10 * kSecond, u"c.exe"}});
    AfterATick();
    rows = Rows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_FALSE(HasRow(rows, L"203")) << "the ended process's row is gone";
    EXPECT_EQ(ShareOf(rows, L"101"), L"50 %");
    ExpectRowsOfTheRecords();
}

namespace {

// Counts the messages that other threads send to this thread's windows (all but one, whose messages come
// from the system), by a hook on this thread's window procedures, while it lives.
class CrossThreadMessages {
public:
    explicit CrossThreadMessages(HWND ignored)
    {
        s_ignored = ignored;
        s_count = 0;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, Count, nullptr, GetCurrentThreadId());
    }
    ~CrossThreadMessages()
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
    }
    bool Hooked() const { return m_hook != nullptr; }
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Count(int code, WPARAM sentByThisThread, LPARAM message)
    {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(message);
        if (code == HC_ACTION && !sentByThisThread && m->hwnd != s_ignored)
            ++s_count;
        return CallNextHookEx(nullptr, code, sentByThisThread, message);
    }

    static inline HWND s_ignored = nullptr;
    static inline int s_count = 0;
    HHOOK m_hook = nullptr;
};

}  // namespace

// A tick that ends a process, changes another's times and starts forty more (every row and cell of the
// list changes) reaches the list's thread as one message, and the list then shows exactly those rows.
TEST_F(MonitorRows, ATicksChangesReachTheListsThreadInOneMessage)
{
    AfterATick();  // the first shares are written; later ticks change nothing until the processes do
    constexpr uint32_t kStarted = 40;
    std::vector<FakeMachine::Process> now = {Idle(), {203, 22, 12 * kSecond, 3 * kSecond, u"b.exe"}};
    uint64_t total = 15 * kSecond;
    for (uint32_t i = 0; i < kStarted; ++i) {
        const std::string name = "p" + std::to_string(i) + ".exe";
        now.push_back({1000 + i, 500 + i, (i + 1) * kSecond, 0, std::u16string(name.begin(), name.end())});
        total += (i + 1) * kSecond;
    }
    CrossThreadMessages messages(window.frame);
    ASSERT_TRUE(messages.Hooked());
    SetProcesses(now);
    AfterATick();
    EXPECT_EQ(messages.Count(), 1) << "one hand-over for the whole tick";

    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 2 + kStarted);
    EXPECT_EQ(rows[0].name, L"Idle Time");
    EXPECT_EQ(rows[0].share, L"0 %");
    EXPECT_EQ(rows[1].pid, L"203") << "the ended process's row went, the others kept their order";
    EXPECT_EQ(rows[1].total, L"00:00:15");
    EXPECT_EQ(Cell(1, 4), L"00:00:03") << "kernel time";
    EXPECT_EQ(Cell(1, 5), L"00:00:12") << "user time";
    EXPECT_EQ(rows[1].share, std::to_wstring(15 * kSecond * 100 / total) + L" %");
    for (uint32_t i = 0; i < kStarted; ++i) {
        const Row& r = rows[2 + i];
        EXPECT_EQ(r.name, L"p" + std::to_wstring(i) + L".exe");
        EXPECT_EQ(r.pid, std::to_wstring(1000 + i));
        EXPECT_EQ(r.share, std::to_wstring((i + 1) * kSecond * 100 / total) + L" %") << r.name;
        wchar_t user[16];
        swprintf(user, 16, L"00:00:%02u", i + 1);
        EXPECT_EQ(Cell(static_cast<int>(2 + i), 5), user) << r.name;
    }
    ExpectRowsOfTheRecords();
}

// Rows nobody can see are not worth a snapshot: while the list's window is hidden or minimised the
// monitor leaves the machine and the rows alone, unless per-application policies need the processes, and
// the rows catch up once the list can be seen again.
TEST_F(MonitorRows, ListThatCannotBeSeenIsLeftAloneUntilShownAgain)
{
    const struct {
        const char* what;
        int hide;
    } ways[] = {{"hidden", SW_HIDE}, {"minimised", SW_SHOWMINNOACTIVE}};
    std::vector<FakeMachine::Process> processes = {Idle(), A(), B()};
    uint32_t nextPid = 400;
    for (const auto& way : ways) {
        AfterATick();
        ShowWindow(window.frame, way.hide);
        // A tick under way as the window went may still take its snapshot (two queries).
        const int before = Queries();
        processes.push_back({nextPid, 44, kSecond, kSecond, u"new.exe"});
        const std::wstring started = std::to_wstring(nextPid++);
        SetProcesses(processes);
        // Ticks begun after the window went query nothing: two of them are watched.
        const uint32_t ticks = manager->m_monitorTicks;
        ASSERT_TRUE(PollUntil([&] { return manager->m_monitorTicks >= ticks + 2 || Queries() > before + 2; }))
            << way.what;
        EXPECT_LE(Queries(), before + 2) << way.what;

        ShowWindow(window.frame, SW_SHOWNOACTIVATE);
        manager->AppListShown();
        EXPECT_TRUE(PollUntil([&] { return HasRow(Rows(), started.c_str()); })) << way.what;
        ExpectRowsOfTheRecords();
    }

    // Per-application policies need the processes whether the list is seen or not.
    ShowWindow(window.frame, SW_HIDE);
    manager->m_perAppEnabled = 1;
    manager->AddApplication(L"C:\\listed.exe", 0, 0);
    const int before = Queries();
    EXPECT_TRUE(PollUntil([&] { return Queries() >= before + 4; })) << "snapshots while per-application policies are on";
}

TEST_F(MonitorRows, ReusedProcessIdCountsAsEndedAndNew)
{
    AfterATick();
    SetProcesses({Idle(), {101, 99, 1 * kSecond, 2 * kSecond, u"a.exe"}, B()});
    AfterATick();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 3u) << "one row per process id";
    EXPECT_EQ(rows.back().pid, L"101") << "the new process's row is appended";
    EXPECT_EQ(rows.back().record->createTime, 99u);
    EXPECT_EQ(rows.back().total, L"00:00:03");
    ExpectRowsOfTheRecords();
}

TEST_F(MonitorRows, RowThatCouldNotBeRemovedWhileDetachingIsGoneAfterAttachingAgain)
{
    AfterATick();
    // The page begins to detach: rows are no longer looked up, so the row of a process ending now stays.
    manager->m_appListPaused = 1;
    SetProcesses({Idle(), A()});
    AfterATick();
    EXPECT_TRUE(HasRow(Rows(), L"203")) << "the row could not be removed";
    RunPumping([&] { manager->DetachAppList(); });

    manager->AttachAppList(window.list);
    manager->FillAppList();
    EXPECT_FALSE(HasRow(Rows(), L"203"));
    ExpectRowsOfTheRecords();
    AfterATick();
    const std::vector<Row> rows = Rows();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(ShareOf(rows, L"101"), L"100 %");
    ExpectRowsOfTheRecords();
}

// The page attaches the list and fills it with two takes of the lock: a tick in between counts a new process
// and hands its row over, which the list's thread takes only after the fill already showed the process.
// The process still has one row.
TEST_F(MonitorRows, ProcessSeenBetweenAttachingAndFillingHasOneRow)
{
    manager->m_appListPaused = 1;
    RunPumping([&] { manager->DetachAppList(); });
    // The monitor looks at the processes while no list is attached only for per-application policies.
    manager->m_perAppEnabled = 1;
    manager->AddApplication(L"C:\\listed.exe", 0, 0);
    AfterATick();

    manager->AttachAppList(window.list);
    SetProcesses({Idle(), A(), B(), {305, 33, 0, 10 * kSecond, u"c.exe"}});
    // Waited for on another thread, so that this one takes no message meanwhile: the tick's row changes
    // wait for it.
    bool counted = false;
    std::thread watch([&] {
        counted = PollUntil([&] {
            ScopedLock hold(*manager->Lock());
            return std::any_of(manager->m_processes.begin(), manager->m_processes.end(),
                               [](const CProcessRecord* r) { return r->pid == 305; });
        });
    });
    watch.join();
    ASSERT_TRUE(counted) << "the monitor counts the new process";
    manager->FillAppList();

    AfterATick();
    const std::vector<Row> rows = Rows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.pid == L"305"; }), 1);
    ExpectRowsOfTheRecords();

    // Once it ends, no row is left pointing at its record.
    SetProcesses({Idle(), A(), B()});
    AfterATick();
    EXPECT_FALSE(HasRow(Rows(), L"305"));
    ExpectRowsOfTheRecords();
}
