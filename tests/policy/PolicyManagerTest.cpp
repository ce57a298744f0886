#include "engine/policy/PolicyManager.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/CpuEngine.h"
#include "engine/core/CpuManagementSettings.h"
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
        EnterCriticalSection(manager->Lock());
        ClearProcessList(&manager->m_processes);
        for (const std::wstring& p : paths)
            manager->m_processes.push_back(Running(p));
        LeaveCriticalSection(manager->Lock());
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
        EXPECT_EQ(engine.m_increaseTimeMs, c.increaseTime) << c.source;
        EXPECT_EQ(engine.m_decreaseTimeMs, c.decreaseTime) << c.source;
        EXPECT_EQ(engine.m_increaseThreshold, c.increaseThreshold) << c.source;
        EXPECT_EQ(engine.m_decreaseThreshold, c.decreaseThreshold) << c.source;
        EXPECT_EQ(engine.m_transitionsOn, 1) << c.source;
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
    EXPECT_EQ(s.increaseThreshold, 40) << "B's High Performance policy";

    manager->SwapApplications(0, 1);
    manager->m_perAppEnabled = 0;
    manager->BuildSettings(1, &s);
    EXPECT_EQ(s.increaseThreshold, 50) << "per-application policies off: the user's Balanced";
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
        EXPECT_EQ(s.increaseThreshold, 50) << source;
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

// A user-interface thread of the test's own: a window with a list view, pumping messages.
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

bool ChildRunning(const wchar_t* commandLine, PROCESS_INFORMATION* pi)
{
    STARTUPINFOW si = {sizeof si};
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
            if (!SendMessageTimeoutW(window.frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result))
                ++hangs;
            Sleep(50);
        }
    });

    auto pumpUntil = [&](auto done, DWORD limitMs) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        while (GetTickCount64() < end) {
            manager.ApplyProfile(manager.CurrentPowerSource());
            Pump();
            if (done())
                return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    };

    const int rowsBefore = static_cast<int>(SendMessageW(window.list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_GT(rowsBefore, 0);
    EXPECT_TRUE(pumpUntil([&] { return engine.m_transitionsOn == 1; }, 3000));

    PROCESS_INFORMATION pi = {};
    const std::wstring cmdLine = L"\"" + child + L"\" /c ping -n 30 127.0.0.1 > nul";
    ASSERT_TRUE(ChildRunning(cmdLine.c_str(), &pi));
    EXPECT_TRUE(pumpUntil([&] { return engine.m_transitionsOn == 0; }, 15000)) << "listed program started";
    EXPECT_GT(static_cast<int>(SendMessageW(window.list, LVM_GETITEMCOUNT, 0, 0)), 0);

    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_TRUE(pumpUntil([&] { return engine.m_transitionsOn == 1; }, 15000)) << "listed program ended";

    // Detach as the page does: paused first, then the link cleared, on a thread of its own.
    manager.m_appListPaused = 1;
    RunPumping([&] { manager.DetachAppList(); });
    manager.StopMonitor();
    stop = true;
    RunPumping([&] { watchdog.join(); });
    EXPECT_EQ(hangs.load(), 0);
}

namespace {

// Messages that reached the batching list from another thread: the row batches, and everything else.
std::atomic<int> g_batchesReceived{0};
std::atomic<int> g_otherCrossThread{0};
WNDPROC g_listProc = nullptr;

LRESULT CALLBACK BatchingListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static int applying = 0;  // the batch's own messages to the list, sent on this thread
    if (msg == CPolicyManager::RowBatchMessage()) {
        ++g_batchesReceived;
        ++applying;
        const LRESULT r = CPolicyManager::ApplyRowBatch(lParam);
        --applying;
        return r;
    }
    if (applying == 0 && InSendMessage())
        ++g_otherCrossThread;
    return CallWindowProcW(g_listProc, hwnd, msg, wParam, lParam);
}

int RowOfPid(HWND list, DWORD pid)
{
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
            reinterpret_cast<const CProcessRecord*>(item.lParam)->pid == static_cast<int>(pid))
            return row;
    }
    return -1;
}

}  // namespace

// A list that answers the row batch gets each monitor tick as one message from the monitor's thread and
// applies it on its own: rows of a process that starts appear and go when it ends, and no cell is written
// across threads.
TEST(PolicyManagerRows, ATicksChangesArriveAsOneBatch)
{
    CCpuEngine engine;
    CPolicyManager manager(&engine, true);
    ListWindow window;
    window.Create();
    g_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BatchingListProc)));
    manager.AttachAppList(window.list);
    manager.FillAppList();
    const int rowsBefore = static_cast<int>(SendMessageW(window.list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_GT(rowsBefore, 0);

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring cmdLine = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c ping -n 30 127.0.0.1 > nul";
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(ChildRunning(cmdLine.c_str(), &pi));
    auto pumpUntil = [&](auto done, DWORD limitMs) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        while (GetTickCount64() < end) {
            Pump();
            if (done())
                return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    };
    EXPECT_TRUE(pumpUntil([&] { return RowOfPid(window.list, pi.dwProcessId) >= 0; }, 10000)) << "a row for the new process";
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    EXPECT_TRUE(pumpUntil([&] { return RowOfPid(window.list, pi.dwProcessId) < 0; }, 10000)) << "its row goes";
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    manager.m_appListPaused = 1;
    RunPumping([&] { manager.DetachAppList(); });
    manager.StopMonitor();
    EXPECT_GE(g_batchesReceived.load(), 2);
    EXPECT_EQ(g_otherCrossThread.load(), 0) << "no cell written from the monitor's thread";
}
