// The power monitor from outside, on the virtual laptop: opened from the notification-area menu and from
// the Overview page's "Launch Power Monitor" (one window, brought to the front by every launch), its four
// pages photographed under changing load, "Always On Top", the history that keeps scrolling while the
// window is hidden, the P-state export (and its refusal of a path it cannot write), and many openings and
// closings while processes start and end, with a watchdog and a bound on the process's handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <winternl.h>

#include <vector>

#include "app/CVelthorncascadeDlg.h"
#include "resources/resource.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/EngineTicks.h"
#include "tests/common/PollUntil.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/ScreenArea.h"

using namespace e2e;

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kWindowTimeoutMs = kPollBoundMs;  // only stops a hang
// Openings and closings of the window; each also changes the laptop's load (a process that starts and
// ends) and pings the main window with a bounded send.
constexpr int kOpenCloseRounds = 100;
// What a hundred rounds may leave behind: a few handles and GDI objects of lazily made system objects, no
// more (one object lost per round would be a hundred).
constexpr DWORD kHandleGrowthBound = 40;
constexpr int kGdiGrowthBound = 40;
constexpr int kDialogClassAtom = 0x8002;

std::wstring ToolPath(const wchar_t* name)
{
    return ExecutableDirectory() + L"..\\..\\bin\\" + name;
}

// VirtualLaptopCtl against the program's laptop; true when it ended with 0.
bool LaptopCtl(DWORD pid, const std::wstring& arguments)
{
    ChildProcess ctl;
    if (!ctl.Start(ToolPath(L"VirtualLaptopCtl.exe"), L"--pid " + std::to_wstring(pid) + L" " + arguments, {}))
        return false;
    DWORD code = 1;
    return ctl.WaitForExit(kWindowTimeoutMs, &code) && code == 0;
}

HWND WaitForMonitor(DWORD pid, bool visible = true)
{
    HWND w = nullptr;
    const bool found = PollUntil(
        [&] {
            w = FindTopLevel(pid, L"#32770", L"Power Monitor");
            return w != nullptr && (!visible || ::IsWindowVisible(w));
        },
        kWindowTimeoutMs, kPollMs);
    return found ? w : nullptr;
}

bool WaitForGone(HWND window)
{
    return PollUntil([&] { return !::IsWindow(window); }, kWindowTimeoutMs, kPollMs);
}

HWND CurrentPage(HWND sheet)
{
    LRESULT page = 0;
    Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0, &page);
    return reinterpret_cast<HWND>(page);
}

HWND SelectPage(HWND sheet, int index)
{
    Send(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    Settle(sheet);
    return CurrentPage(sheet);
}

// A top-level dialog of the process with this caption.
HWND WaitForDialogOf(DWORD pid, const wchar_t* caption)
{
    HWND w = nullptr;
    const bool found = PollUntil(
        [&] { return (w = FindTopLevel(pid, L"#32770", caption)) != nullptr && ::IsWindowVisible(w); },
        kWindowTimeoutMs, kPollMs);
    return found ? w : nullptr;
}

struct ChildText {
    const wchar_t* text;
    bool found;
};

BOOL CALLBACK FindStaticText(HWND child, LPARAM param)
{
    auto* s = reinterpret_cast<ChildText*>(param);
    wchar_t text[512] = {};
    ::GetWindowTextW(child, text, 511);
    if (std::wstring(text).find(s->text) != std::wstring::npos)
        s->found = true;
    return !s->found;
}

bool DialogShows(HWND dialog, const wchar_t* text)
{
    ChildText s{text, false};
    ::EnumChildWindows(dialog, FindStaticText, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Types a name into the save dialog of the process and presses Save.
bool SaveAs(DWORD pid, const std::wstring& windowsPath)
{
    HWND dialog = WaitForDialogOf(pid, L"Save As");
    if (!dialog)
        return false;
    constexpr int kFileNameCombo = 0x47C;  // the name field of the common file dialog
    constexpr int kFileNameEdit = 0x480;
    HWND field = ::GetDlgItem(dialog, kFileNameCombo);
    if (!field)
        field = ::GetDlgItem(dialog, kFileNameEdit);
    if (!field)
        return false;
    Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(windowsPath.c_str()));
    return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK))) != FALSE;
}

// A signature of a reading of the screen (every other column of every fourth row), to see whether what is
// drawn there changed.
uint64_t PlotSignature(const ScreenArea& shown)
{
    const RECT& r = shown.Area();
    uint64_t h = 1469598103934665603ull;
    for (int y = r.top; y < r.bottom; y += 4)
        for (int x = r.left; x < r.right; x += 2) {
            h ^= shown.At(x, y);
            h *= 1099511628211ull;
        }
    return h;
}

// The process's open handles as the system's process list reports them (Wine answers 0 to
// GetProcessHandleCount, but its process list carries the server's count); 0 when it cannot be read.
DWORD HandleCount(DWORD processId)
{
    using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<QueryFn>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation"));
    if (!query)
        return 0;
    std::vector<uint8_t> buffer(1 << 20);
    ULONG returned = 0;
    if (query(SystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &returned) < 0)
        return 0;
    size_t offset = 0;
    for (;;) {
        const auto* p = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
        if (reinterpret_cast<uintptr_t>(p->UniqueProcessId) == processId)
            return p->HandleCount;
        if (p->NextEntryOffset == 0)
            return 0;
        offset += p->NextEntryOffset;
    }
}

// The process's power monitor windows, shown or hidden.
int MonitorWindowCount(DWORD processId)
{
    int count = 0;
    for (HWND window : TopLevelWindows(processId)) {
        wchar_t caption[32] = {};
        ::GetWindowTextW(window, caption, 32);
        if (std::wstring(caption) == L"Power Monitor")
            ++count;
    }
    return count;
}

bool WaitForForeground(HWND window)
{
    return PollUntil([&] { return ::GetForegroundWindow() == window; }, kWindowTimeoutMs, kPollMs);
}

// The process's GDI objects, counted in its GDI handle table (Wine answers 0 to GetGuiResources). The table's
// address is in the process environment block (GdiSharedHandleTable, at 0xF8 in a 64-bit one); each entry is
// 24 bytes, with the owner's process id at 8 and the object type at 14, which is 0 in a free entry.
// -1 when the table cannot be read.
int GdiObjectCount(DWORD processId)
{
    using QueryFn = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<QueryFn>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess"));
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!query || !process)
        return -1;
    constexpr size_t kTableOffset = 0xF8;
    constexpr size_t kEntries = 0x10000;
    struct Entry {
        uint64_t object;
        uint16_t processId, count, unique;
        uint8_t type, flags;
        uint64_t user;
    };
    static_assert(sizeof(Entry) == 24, "a handle table entry");
    int count = -1;
    PROCESS_BASIC_INFORMATION basic = {};
    uint64_t table = 0;
    std::vector<Entry> entries(kEntries);
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 &&
        ::ReadProcessMemory(process, reinterpret_cast<uint8_t*>(basic.PebBaseAddress) + kTableOffset, &table,
                            sizeof table, nullptr) &&
        table != 0 &&
        ::ReadProcessMemory(process, reinterpret_cast<void*>(table), entries.data(), kEntries * sizeof(Entry), nullptr)) {
        count = 0;
        for (const Entry& e : entries)
            if (e.type != 0 && (e.processId == 0 || e.processId == static_cast<uint16_t>(processId)))
                ++count;
    }
    ::CloseHandle(process);
    return count;
}

BOOL CALLBACK CountWindow(HWND, LPARAM param)
{
    ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// The process's windows, top-level ones and all their descendants.
int WindowCount(DWORD processId)
{
    int count = 0;
    for (HWND window : TopLevelWindows(processId)) {
        ++count;
        ::EnumChildWindows(window, CountWindow, reinterpret_cast<LPARAM>(&count));
    }
    return count;
}

// Memory in the program's process for the list and header messages that carry pointers.
class RemoteBuffer {
public:
    RemoteBuffer(DWORD pid, size_t size) : m_size(size)
    {
        m_process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process)
            m_address = ::VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        if (m_address)
            ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
        if (m_process)
            ::CloseHandle(m_process);
    }
    uint8_t* At(size_t offset) const { return static_cast<uint8_t*>(m_address) + offset; }
    bool Write(size_t offset, const void* data, size_t size) const
    {
        return m_address && ::WriteProcessMemory(m_process, At(offset), data, size, nullptr);
    }
    bool Read(size_t offset, void* data, size_t size) const
    {
        return m_address && ::ReadProcessMemory(m_process, At(offset), data, size, nullptr);
    }

private:
    HANDLE m_process = nullptr;
    void* m_address = nullptr;
    size_t m_size;
};

// The texts of one column of a list view in the program's process.
std::vector<std::wstring> ColumnTexts(DWORD pid, HWND list, int column)
{
    std::vector<std::wstring> texts;
    RemoteBuffer remote(pid, 4096);
    LRESULT rows = 0;
    Send(list, LVM_GETITEMCOUNT, 0, 0, &rows);
    for (int row = 0; row < rows; ++row) {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = reinterpret_cast<wchar_t*>(remote.At(1024));
        item.cchTextMax = 256;
        wchar_t text[256] = {};
        if (!remote.Write(0, &item, sizeof item) ||
            !Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.At(0))) ||
            !remote.Read(1024, text, sizeof text - sizeof(wchar_t)))
            break;
        texts.push_back(text);
    }
    return texts;
}

// Clicks a list's column heading with the mouse messages a user's click makes, and returns once the
// program has handled them. Sent messages are handled before posted ones, so no send tells that a posted
// click was taken (a send may be answered between the button's press and its release). A marker is
// therefore posted behind the click: the list's hover time, which this list never uses (no hot tracking).
// A thread's posted messages are handled in the order they were posted; once the list reports the marker,
// the click and its sort are done. The hover time is then put back.
bool ClickHeading(DWORD pid, HWND list, int column)
{
    LRESULT header = 0;
    Send(list, LVM_GETHEADER, 0, 0, &header);
    if (!header)
        return false;
    RemoteBuffer remote(pid, sizeof(RECT));
    RECT r = {};
    LRESULT hoverTime = 0;
    if (!Send(reinterpret_cast<HWND>(header), HDM_GETITEMRECT, static_cast<WPARAM>(column),
              reinterpret_cast<LPARAM>(remote.At(0))) ||
        !remote.Read(0, &r, sizeof r) || !Send(list, LVM_GETHOVERTIME, 0, 0, &hoverTime))
        return false;
    const DWORD marker = static_cast<DWORD>(hoverTime) + 1;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (!::PostMessageW(reinterpret_cast<HWND>(header), WM_LBUTTONDOWN, MK_LBUTTON, at) ||
        !::PostMessageW(reinterpret_cast<HWND>(header), WM_LBUTTONUP, 0, at) ||
        !::PostMessageW(list, LVM_SETHOVERTIME, 0, static_cast<LPARAM>(marker)))
        return false;
    const bool handled = PollUntil(
        [&] {
            LRESULT now = 0;
            return Send(list, LVM_GETHOVERTIME, 0, 0, &now) && static_cast<DWORD>(now) == marker;
        },
        kWindowTimeoutMs, kPollMs);
    return Send(list, LVM_SETHOVERTIME, 0, hoverTime) && handled;
}

std::vector<unsigned long> Numbers(const std::vector<std::wstring>& texts)
{
    std::vector<unsigned long> n;
    for (const std::wstring& t : texts)
        n.push_back(std::wcstoul(t.c_str(), nullptr, 10));
    return n;
}

class PowerMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteProductKey();
        ASSERT_TRUE(run.Start());
        main = run.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitForVisibility(main, true));
        ASSERT_TRUE(laptop.Open(run.Id())) << "the program's virtual laptop";
        // Idle cores until the test sets a load: nothing the monitor shows follows the host's load.
        for (uint32_t core = 0; core < laptop.Block()->coreCount; ++core)
            ASSERT_TRUE(laptop.SetCoreLoad(core, 0));
    }
    void TearDown() override
    {
        if (main && run.Running()) {
            Command(main, ID_TRAY_EXIT);
            DWORD code = 0;
            run.WaitForExit(&code);
        }
        run.Kill();
        DeleteProductKey();
    }
    HWND Open()
    {
        if (!Command(main, ID_TRAY_POWERMONITOR))
            return nullptr;
        return WaitForMonitor(run.Id());
    }

    ProgramRun run;
    HWND main = nullptr;
    CVirtualLaptopControl laptop;  // for the engine's ticks
};

}  // namespace

TEST_F(PowerMonitor, FourPagesUnderChangingLoadAreShownAndPhotographed)
{
    ASSERT_TRUE(LaptopCtl(run.Id(), L"load all 10"));
    HWND sheet = Open();
    ASSERT_NE(sheet, nullptr) << "the tray's Power Monitor opens the window";
    EXPECT_NE(::GetMenu(sheet), nullptr) << "with its menu";
    ::SetWindowPos(sheet, HWND_TOP, 40, 30, 0, 0, SWP_NOSIZE);
    // A few seconds of load changes, so that the graphs show movement: each load for some engine ticks.
    const int loads[] = {90, 30, 100, 60, 5, 75};
    for (int load : loads) {
        ASSERT_TRUE(LaptopCtl(run.Id(), L"load 0 " + std::to_wstring(load)));
        ASSERT_TRUE(LaptopCtl(run.Id(), L"load 1 " + std::to_wstring(100 - load)));
        ASSERT_TRUE(WaitForEngineTicks(laptop, 7));
    }
    HWND cpu = CurrentPage(sheet);
    ASSERT_NE(cpu, nullptr);
    LRESULT tabs = 0;
    Send(::FindWindowExW(sheet, nullptr, WC_TABCONTROLW, nullptr), TCM_GETITEMCOUNT, 0, 0, &tabs);
    EXPECT_EQ(tabs, 4) << "one tab per page";
    RECT area;
    ::GetWindowRect(sheet, &area);
    Settle(sheet);
    EXPECT_FALSE(SaveScreenshot("power-monitor-cpu", sheet, &area).empty());

    HWND apps = SelectPage(sheet, 1);
    ASSERT_NE(apps, nullptr);
    HWND list = ::GetDlgItem(apps, IDC_PROCESS_LIST);
    ASSERT_NE(list, nullptr);
    LRESULT rows = 0;
    Send(list, LVM_GETITEMCOUNT, 0, 0, &rows);
    EXPECT_GT(rows, 3) << "every process at once";
    // The monitor appends the row of a process it sees for the first time (the laptop's tool started a few):
    // the sort is checked once the rows have stayed the same through a monitor tick (a second, more than ten
    // engine ticks).
    std::vector<std::wstring> seen = ColumnTexts(run.Id(), list, 1);
    ASSERT_TRUE(PollUntil(
        [&] {
            if (!WaitForEngineTicks(laptop, 15))
                return false;
            const std::vector<std::wstring> now = ColumnTexts(run.Id(), list, 1);
            const bool same = now == seen;
            seen = now;
            return same;
        },
        kTicksBoundMs))
        << "the process list settles";
    // A heading click sorts by that column, ascending first, then descending; each column on its own. A
    // process that starts after the list settled gets its row appended unsorted until the next click: the
    // order is checked on the rows of the settled processes (leaving rows out keeps a sorted list sorted).
    // The rows are read one message each while the monitor's tick may delete or append rows between two of
    // them: a list is taken when two readings in a row agree.
    const std::vector<unsigned long> settledPids = Numbers(seen);
    const std::set<unsigned long> settled(settledPids.begin(), settledPids.end());
    std::vector<unsigned long> pids;
    std::vector<std::wstring> names;
    auto readSettledRows = [&] {
        std::vector<unsigned long> lastPids;
        std::vector<std::wstring> lastNames;
        bool first = true;
        return PollUntil(
            [&] {
                const std::vector<unsigned long> all = Numbers(ColumnTexts(run.Id(), list, 1));
                const std::vector<std::wstring> allNames = ColumnTexts(run.Id(), list, 0);
                pids.clear();
                names.clear();
                for (size_t i = 0; i < all.size() && i < allNames.size(); ++i) {
                    if (settled.count(all[i]) == 0)
                        continue;
                    pids.push_back(all[i]);
                    names.push_back(allNames[i]);
                }
                const bool agree = !first && pids == lastPids && names == lastNames && all.size() == allNames.size();
                first = false;
                lastPids = pids;
                lastNames = names;
                return agree;
            },
            kWindowTimeoutMs, kPollMs);
    };
    auto listed = [&] {
        std::string text;
        for (unsigned long pid : pids)
            text += std::to_string(pid) + " ";
        return text;
    };
    // Strictly ordered: a row shown twice fails as much as a row out of order.
    ASSERT_TRUE(ClickHeading(run.Id(), list, 1));
    ASSERT_TRUE(readSettledRows()) << "the rows read the same twice";
    ASSERT_GT(pids.size(), 3u);
    EXPECT_EQ(std::adjacent_find(pids.begin(), pids.end(), std::greater_equal<unsigned long>()), pids.end())
        << "PID ascending after one click: " << listed();
    ASSERT_TRUE(ClickHeading(run.Id(), list, 1));
    ASSERT_TRUE(readSettledRows()) << "the rows read the same twice";
    EXPECT_EQ(std::adjacent_find(pids.begin(), pids.end(), std::less_equal<unsigned long>()), pids.end())
        << "PID descending after the second click: " << listed();
    ASSERT_TRUE(ClickHeading(run.Id(), list, 0));
    ASSERT_TRUE(readSettledRows()) << "the rows read the same twice";
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
    })) << "names ascending at their first click";
    ASSERT_TRUE(WaitForEngineTicks(laptop, 15));  // for the picture: the monitor's tick (a second) writes the shares
    Settle(sheet);
    EXPECT_FALSE(SaveScreenshot("power-monitor-apps", sheet, &area).empty());

    HWND states = SelectPage(sheet, 2);
    ASSERT_NE(states, nullptr);
    LRESULT stateRows = 0;
    Send(::GetDlgItem(states, IDC_PSTATE_LIST), LVM_GETITEMCOUNT, 0, 0, &stateRows);
    EXPECT_EQ(static_cast<size_t>(stateRows), kMobileCore2DuoPStates);
    ASSERT_TRUE(WaitForEngineTicks(laptop, 12));  // for the picture: the times in state move on
    Settle(sheet);
    EXPECT_FALSE(SaveScreenshot("power-monitor-pstates", sheet, &area).empty());

    HWND acpi = SelectPage(sheet, 3);
    ASSERT_NE(acpi, nullptr);
    LRESULT acpiRows = 0;
    Send(::GetDlgItem(acpi, IDC_ACPI_LIST), LVM_GETITEMCOUNT, 0, 0, &acpiRows);
    EXPECT_GT(acpiRows, 0) << "the firmware's states";
    Settle(sheet);
    EXPECT_FALSE(SaveScreenshot("power-monitor-acpi", sheet, &area).empty());

    Send(sheet, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForGone(sheet));
}

TEST_F(PowerMonitor, EveryLaunchBringsTheOneWindowToTheFront)
{
    // "Launch Power Monitor" on the Overview page opens it.
    HWND link = FindDescendant(main, IDC_LAUNCH_POWER_MONITOR);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(ClickButton(::GetParent(link), IDC_LAUNCH_POWER_MONITOR));
    HWND sheet = WaitForMonitor(run.Id());
    ASSERT_NE(sheet, nullptr) << "the Overview page's link opens the window";
    EXPECT_TRUE(WaitForForeground(sheet)) << "in front";

    // With the main window in front, the tray's "Power Monitor" brings the same window forward.
    ASSERT_TRUE(Command(main, ID_TRAY_SHOW));
    ASSERT_TRUE(WaitForForeground(main));
    ASSERT_TRUE(Command(main, ID_TRAY_POWERMONITOR));
    EXPECT_TRUE(WaitForForeground(sheet)) << "the tray's Power Monitor brings it to the front";
    EXPECT_EQ(MonitorWindowCount(run.Id()), 1) << "no second window";

    // Minimised, then launched from the Overview page again: restored and in front.
    ::ShowWindow(sheet, SW_MINIMIZE);
    ASSERT_TRUE(Settle(sheet));
    ASSERT_TRUE(::IsIconic(sheet));
    ASSERT_TRUE(Command(main, ID_TRAY_SHOW));
    ASSERT_TRUE(WaitForForeground(main));
    ASSERT_TRUE(ClickButton(::GetParent(link), IDC_LAUNCH_POWER_MONITOR));
    EXPECT_TRUE(WaitForForeground(sheet)) << "a launch restores the minimised window";
    EXPECT_FALSE(::IsIconic(sheet));

    // Hidden by "Exit Power Monitor", launched again: the same window.
    ASSERT_TRUE(Command(sheet, ID_EXIT_POWER_MONITOR));
    ASSERT_TRUE(WaitForVisibility(sheet, false));
    ASSERT_TRUE(ClickButton(::GetParent(link), IDC_LAUNCH_POWER_MONITOR));
    EXPECT_EQ(WaitForMonitor(run.Id()), sheet);
    EXPECT_EQ(MonitorWindowCount(run.Id()), 1);
    Send(sheet, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForGone(sheet));
}

TEST_F(PowerMonitor, AlwaysOnTopTogglesAndExitOnlyHidesWhileTheHistoryKeepsScrolling)
{
    ASSERT_TRUE(LaptopCtl(run.Id(), L"load all 50"));
    HWND sheet = Open();
    ASSERT_NE(sheet, nullptr);
    ::SetWindowPos(sheet, HWND_TOP, 40, 30, 0, 0, SWP_NOSIZE);

    ASSERT_TRUE(Command(sheet, ID_ALWAYS_ON_TOP));
    EXPECT_NE(::GetWindowLongW(sheet, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ASSERT_TRUE(Command(sheet, ID_ALWAYS_ON_TOP));
    EXPECT_EQ(::GetWindowLongW(sheet, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // The item's check mark cannot be read from here: Wine keeps a menu in its own process, and
    // GetMenuState of another process's menu answers -1.

    // The load history's plot, read from the screen before hiding and after showing again.
    HWND page = CurrentPage(sheet);
    HWND frame = ::FindWindowExW(page, nullptr, nullptr, L"GraphWnd");
    ASSERT_NE(frame, nullptr);
    RECT plot;
    ::GetWindowRect(frame, &plot);
    ::InflateRect(&plot, -24, -24);
    // A reading of the plot counts once the screen shows the graphs' panel itself at the plot's centre,
    // painted, with the green load line in it: before that it can show black, or the plot half drawn.
    const POINT centre{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
    const COLORREF loadLine = RGB(0, 255, 0);
    auto drawn = [&](const ScreenArea& s) { return PaintedAt(frame, centre) && s.Shows(loadLine); };
    const ScreenArea shownBefore = ReadScreenUntil(plot, drawn);
    ASSERT_TRUE(drawn(shownBefore)) << "the graphs' panel shows its load line";
    const uint64_t before = PlotSignature(shownBefore);

    ASSERT_TRUE(Command(sheet, ID_EXIT_POWER_MONITOR));
    EXPECT_TRUE(WaitForVisibility(sheet, false)) << "Exit only hides";
    ASSERT_TRUE(LaptopCtl(run.Id(), L"load all 100"));
    ASSERT_TRUE(WaitForEngineTicks(laptop, 30));
    ASSERT_TRUE(LaptopCtl(run.Id(), L"load all 0"));
    ASSERT_TRUE(WaitForEngineTicks(laptop, 15));
    HWND again = Open();
    EXPECT_EQ(again, sheet) << "the same window comes back";
    ::SetWindowPos(sheet, HWND_TOP, 40, 30, 0, 0, SWP_NOSIZE);
    // A busy machine may take a while to paint the window again; what it then shows has moved on.
    const ScreenArea after =
        ReadScreenUntil(plot, [&](const ScreenArea& s) { return drawn(s) && PlotSignature(s) != before; });
    EXPECT_TRUE(drawn(after) && PlotSignature(after) != before) << "the history moved on while hidden";
    Send(sheet, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForGone(sheet));
}

TEST_F(PowerMonitor, ExportWritesTheTimeTableAndRefusesAPathItCannotWrite)
{
    HWND sheet = Open();
    ASSERT_NE(sheet, nullptr);
    HWND states = SelectPage(sheet, 2);
    ASSERT_NE(states, nullptr);
    ASSERT_TRUE(WaitForEngineTicks(laptop, 12));  // some time in state to export

    char tempDir[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, tempDir);
    const std::string target = std::string(tempDir) + "pstate-times";  // no extension: used as typed
    ::DeleteFileA(target.c_str());
    ASSERT_TRUE(ClickButton(states, IDC_EXPORT));
    ASSERT_TRUE(SaveAs(run.Id(), std::wstring(target.begin(), target.end())));
    std::string text;
    PollUntil(
        [&] {
            std::ifstream in(target, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            return std::count(text.begin(), text.end(), '\n') == static_cast<long>(kMobileCore2DuoPStates + 1);
        },
        kWindowTimeoutMs, kPollMs * 5);
    EXPECT_EQ(text.rfind("Index\t\tFrequency\t\tMultiplier\t\tVoltage\t\tTotal Time Spent\r\n", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(kMobileCore2DuoPStates + 1));
    EXPECT_NE(text.find("0\t\t"), std::string::npos);
    ::DeleteFileA(target.c_str());

    // A folder that exists but takes no files.
    ASSERT_TRUE(ClickButton(states, IDC_EXPORT));
    ASSERT_TRUE(SaveAs(run.Id(), L"Z:\\proc\\pstate-times.txt"));
    HWND error = WaitForDialogOf(run.Id(), L"File Save Error");
    ASSERT_NE(error, nullptr) << "a clear message";
    EXPECT_TRUE(DialogShows(error, L"Error during file save operation"));
    ::PostMessageW(error, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(WaitForGone(error));
    Send(sheet, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForGone(sheet));
}

TEST_F(PowerMonitor, OpensAndClosesManyTimesWithoutGrowthOrHang)
{
    // One round first: what the first opening makes once (classes, fonts, the list's image lists) is
    // not growth.
    HWND sheet = Open();
    ASSERT_NE(sheet, nullptr);
    for (int page = 1; page < 4; ++page)
        SelectPage(sheet, page);
    Send(sheet, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitForGone(sheet));
    Settle(main);
    const DWORD handlesBefore = HandleCount(run.Id());
    const int windowsBefore = WindowCount(run.Id());
    const int gdiBefore = GdiObjectCount(run.Id());

    const ULONGLONG started = ::GetTickCount64();
    for (int round = 0; round < kOpenCloseRounds; ++round) {
        sheet = Open();
        ASSERT_NE(sheet, nullptr) << "round " << round;
        for (int page : {1, 2, 3, 0})
            ASSERT_NE(SelectPage(sheet, page), nullptr) << "round " << round << " page " << page;
        // A process starts and ends (and the load changes) while the process list is attached.
        ASSERT_TRUE(LaptopCtl(run.Id(), L"load all " + std::to_wstring(round % 101)));
        ASSERT_TRUE(Send(sheet, WM_CLOSE, 0, 0)) << "the window answers (round " << round << ")";
        ASSERT_TRUE(WaitForGone(sheet)) << "round " << round;
        ASSERT_TRUE(Send(main, WM_NULL, 0, 0)) << "the main window answers (round " << round << ")";
    }
    const ULONGLONG elapsed = ::GetTickCount64() - started;
    Settle(main);
    const DWORD handlesAfter = HandleCount(run.Id());
    const int windowsAfter = WindowCount(run.Id());
    const int gdiAfter = GdiObjectCount(run.Id());
    std::printf("%d rounds in %llu ms; process handles %lu before, %lu after; windows %d before, %d after; GDI "
                "objects %d before, %d after\n",
                kOpenCloseRounds, static_cast<unsigned long long>(elapsed), handlesBefore, handlesAfter, windowsBefore,
                windowsAfter, gdiBefore, gdiAfter);
    EXPECT_EQ(windowsAfter, windowsBefore) << "every window of the monitor is gone";
    EXPECT_GT(handlesBefore, 0u) << "the handle count can be read";
    EXPECT_LE(handlesAfter, handlesBefore + kHandleGrowthBound);
    EXPECT_GT(gdiBefore, 0) << "the GDI objects can be counted";
    EXPECT_LE(gdiAfter, gdiBefore + kGdiGrowthBound);
}
