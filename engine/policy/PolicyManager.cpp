#include "engine/policy/PolicyManager.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>

#include "engine/core/CpuEngine.h"
#include "engine/core/CpuManagementSettings.h"
#include "engine/core/ScopedHandle.h"
#include "platform/sync/ScopedLock.h"
#include "engine/machine/Machine.h"
#include "engine/policy/ProcessSnapshot.h"
#include "platform/wait/SentMessageWait.h"

namespace {

constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
constexpr DWORD kMonitorPeriodMs = 1000;
constexpr DWORD kMonitorStopWaitMs = 2000;

// Full path of a process's executable: its device path turned into a drive-letter path, or the image name
// when the file name cannot be read; empty when the process cannot be opened.
std::wstring ProcessFullPath(int pid, const std::wstring& imageName)
{
    const ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process.Valid())
        return std::wstring();
    wchar_t buffer[2048];
    std::wstring path;
    const DWORD n = GetProcessImageFileNameW(process.Get(), buffer, 2047);
    if (n > 0) {
        path.assign(buffer, n);
        DevicePathToDosPath(&path);
    } else {
        path = imageName;
    }
    return path;
}

// Whether anyone can see the list: it and its ancestors are shown, and its top-level window is not
// minimised. (Neither call sends a message, so the monitor thread may ask under the lock.)
bool CanBeSeen(HWND list)
{
    return IsWindowVisible(list) && !IsIconic(GetAncestor(list, GA_ROOT));
}

}  // namespace

CPolicyManager::CPolicyManager(CCpuEngine* engine, bool isVistaOrLater)
    : m_pEngine(engine), m_isVistaOrLater(isVistaOrLater)
{
    InitializeCriticalSection(&m_lock);
    BuildSpeedPolicies(&m_speedPolicies);
    BuildProfiles(&m_profiles, m_pEngine->DefaultPStates().size());
    m_hMonitorTimer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    m_hMonitorStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    StartMonitor();
    ProcessList first;
    if (SnapshotProcesses(&first)) {
        ScopedLock hold(m_lock);
        m_processes.insert(m_processes.end(), first.begin(), first.end());
    } else {
        ClearProcessList(&first);
    }
    ApplyProfile(CurrentPowerSource());
}

CPolicyManager::~CPolicyManager()
{
    StopMonitor();
    m_rowHandover.Close();
    for (AppPolicyEntry* e : m_applications)
        delete e;
    m_applications.clear();
    ClearProcessList(&m_processes);
    ClearProcessList(&m_newProcesses);
    ClearProcessList(&m_retired);
    if (m_hMonitorTimer != nullptr)
        CloseHandle(m_hMonitorTimer);
    if (m_hMonitorStop != nullptr)
        CloseHandle(m_hMonitorStop);
    DeleteCriticalSection(&m_lock);
}

int CPolicyManager::CurrentPowerSource() const
{
    return m_pEngine->OnBattery() ? 0 : kPowerSourceAc;
}

void CPolicyManager::BuildSettings(int source, CpuManagementSettings* settings)
{
    const bool ac = source == kPowerSourceAc;
    int index = ac ? m_acProfile : m_batteryProfile;
    if (!IsProfileIndex(index))
        index = kBalancedProfile;
    if (m_perAppEnabled) {
        // From the last entry to the first: the running entry nearest the top of the list decides.
        ScopedLock hold(m_lock);
        for (size_t i = m_applications.size(); i-- > 0;) {
            const AppPolicyEntry* e = m_applications[i];
            const int chosen = ac ? e->acProfile : e->batteryProfile;
            if (IsProfileIndex(chosen) && IsApplicationRunning(e->path, m_processes))
                index = chosen;
        }
    }
    const PowerProfile& profile = *m_profiles[static_cast<size_t>(index)];
    settings->transitionsOn = ac ? profile.acTransitions : profile.batteryTransitions;
    settings->throttlingOn = ac ? profile.acThrottling : profile.batteryThrottling;
    const std::vector<bool>& states = ac ? profile.acStates : profile.batteryStates;
    const size_t n = std::min(states.size(), sizeof settings->stateEnabled);
    for (size_t i = 0; i < n; ++i)
        settings->stateEnabled[i] = states[i] ? 1 : 0;

    const int policyIndex = SpeedPolicyInForce(ac ? profile.acSpeedPolicy : profile.batterySpeedPolicy);
    const SpeedPolicy& policy = *m_speedPolicies[static_cast<size_t>(policyIndex)];
    settings->tunables = ac ? policy.ac : policy.battery;
    settings->tunables.upDownPolicy = UpDownPolicyRowOf(settings->tunables.upDownPolicy).policy;
}

void CPolicyManager::ApplyProfile(int source)
{
    CpuManagementSettings settings;
    BuildSettings(source, &settings);
    m_pEngine->ApplySettings(settings);
}

int CPolicyManager::AddApplication(const std::wstring& path, int batteryProfile, int acProfile)
{
    auto* entry = new AppPolicyEntry;
    entry->path = path;
    wchar_t target[MAX_PATH];
    entry->resolvedPath = QueryDosDeviceW(path.c_str(), target, MAX_PATH) ? std::wstring(target) : path;
    entry->batteryProfile = batteryProfile;
    entry->acProfile = acProfile;
    int index;
    {
        ScopedLock hold(m_lock);
        m_applications.push_back(entry);
        index = static_cast<int>(m_applications.size()) - 1;
    }
    ApplyProfile(CurrentPowerSource());
    return index;
}

void CPolicyManager::RemoveApplication(int index)
{
    {
        ScopedLock hold(m_lock);
        if (index >= 0 && static_cast<size_t>(index) < m_applications.size()) {
            delete m_applications[static_cast<size_t>(index)];
            m_applications.erase(m_applications.begin() + index);
        }
    }
    ApplyProfile(CurrentPowerSource());
}

void CPolicyManager::SetApplicationPolicy(const std::wstring& path, int index, int batteryProfile, int acProfile)
{
    ScopedLock hold(m_lock);
    if (index >= 0 && static_cast<size_t>(index) < m_applications.size()) {
        AppPolicyEntry* e = m_applications[static_cast<size_t>(index)];
        e->path = path;
        e->batteryProfile = batteryProfile;
        e->acProfile = acProfile;
    }
}

void CPolicyManager::SwapApplications(int first, int second)
{
    ScopedLock hold(m_lock);
    const int n = static_cast<int>(m_applications.size());
    if (first >= 0 && first < n && second >= 0 && second < n)
        std::swap(m_applications[static_cast<size_t>(first)], m_applications[static_cast<size_t>(second)]);
}

int CPolicyManager::HasApplication(const std::wstring& path)
{
    ScopedLock hold(m_lock);
    return HasApplicationLocked(path);
}

int CPolicyManager::HasApplicationLocked(const std::wstring& path) const
{
    const std::u16string p(reinterpret_cast<const char16_t*>(path.c_str()), path.size());
    for (const AppPolicyEntry* e : m_applications)
        if (SamePathIgnoringCase(std::u16string(reinterpret_cast<const char16_t*>(e->path.c_str()), e->path.size()), p))
            return 1;
    return 0;
}

int CPolicyManager::IsApplicationRunning(const std::wstring& path, const ProcessList& processes)
{
    const std::u16string p(reinterpret_cast<const char16_t*>(path.c_str()), path.size());
    for (const CProcessRecord* r : processes) {
        const std::u16string full(reinterpret_cast<const char16_t*>(r->fullPath.c_str()), r->fullPath.size());
        if (SamePathIgnoringCase(full, p))
            return 1;
    }
    return 0;
}

int CPolicyManager::SnapshotProcesses(ProcessList* list, const ProcessList* known)
{
    ULONG needed = 0;
    LONG status = Machine().QuerySystemInformation(kSystemProcessInformation, nullptr, 0, &needed);
    if (needed == 0 && status != kStatusInfoLengthMismatch)
        return 0;
    if (needed == 0)
        return 0;
    // Room for processes that start between the two queries.
    std::vector<uint8_t> buffer(needed + 64 * 1024);
    ULONG returned = 0;
    status = Machine().QuerySystemInformation(kSystemProcessInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &returned);
    if (status < 0)
        return 0;
    std::vector<ProcessSample> samples;
    if (!ParseProcessSnapshot(buffer.data(), std::min<size_t>(buffer.size(), returned ? returned : buffer.size()),
                              reinterpret_cast<uintptr_t>(buffer.data()), sizeof(void*), &samples))
        return 0;
    for (const ProcessSample& s : samples) {
        auto* r = new CProcessRecord;
        r->pid = static_cast<int>(s.pid);
        r->createTime = s.createTime;
        r->userTime = s.userTime;
        r->kernelTime = s.kernelTime;
        r->imageName.assign(reinterpret_cast<const wchar_t*>(s.imageName.data()), s.imageName.size());
        const CProcessRecord* seen = nullptr;
        if (known != nullptr)
            for (const CProcessRecord* k : *known)
                if (k->pid == r->pid && k->createTime == r->createTime && k->imageName == r->imageName) {
                    seen = k;
                    break;
                }
        if (r->pid == 0)
            r->imageName = L"Idle Time";
        else if (seen != nullptr)
            r->fullPath = seen->fullPath;  // a process keeps its executable
        else
            r->fullPath = ProcessFullPath(r->pid, r->imageName);
        if (r->pid == 0)
            r->fullPath = r->imageName;
        r->pidText = std::to_wstring(r->pid);
        r->UpdateTimeTexts();
        list->push_back(r);
    }
    return 1;
}

void CPolicyManager::StartMonitor()
{
    if (m_monitorRunning)
        StopMonitor();
    ResetEvent(m_hMonitorStop);
    LARGE_INTEGER due;
    due.QuadPart = -100000;  // first tick after 10 ms
    SetWaitableTimer(m_hMonitorTimer, &due, kMonitorPeriodMs, nullptr, nullptr, FALSE);
    m_hMonitorThread = CreateThread(nullptr, 0, MonitorThread, this, 0, &m_monitorThreadId);
    m_monitorRunning = m_hMonitorThread != nullptr ? 1 : 0;
}

void CPolicyManager::StopMonitor()
{
    if (!m_monitorRunning)
        return;
    SetEvent(m_hMonitorStop);
    // The thread may be sending row changes to a list of this thread: keep handling sent messages. It ends
    // at its next wait; the lists stay until it has, however long the current tick takes.
    if (WaitDispatchingSentMessages(m_hMonitorThread, kMonitorStopWaitMs) != WAIT_OBJECT_0)
        WaitDispatchingSentMessages(m_hMonitorThread, INFINITE);
    CloseHandle(m_hMonitorThread);
    m_hMonitorThread = nullptr;
    CancelWaitableTimer(m_hMonitorTimer);
    ResetEvent(m_hMonitorStop);
    m_monitorRunning = 0;
}

DWORD WINAPI CPolicyManager::MonitorThread(LPVOID param)
{
    auto* self = static_cast<CPolicyManager*>(param);
    self->m_appListPaused = 1;
    const HANDLE handles[2] = {self->m_hMonitorTimer, self->m_hMonitorStop};
    for (;;) {
        const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0)
            return 0;
        self->MonitorTick();
    }
}

void CPolicyManager::MonitorTick()
{
    ++m_monitorTicks;
    bool work;
    {
        ScopedLock hold(m_lock);
        const bool perApp = m_perAppEnabled && !m_applications.empty();
        const bool listSeen = m_appListAttached && m_pAppList != nullptr && CanBeSeen(m_pAppList);
        work = perApp || listSeen;
        // The rows of a list nobody sees are left as they are (each still points at a live record) and
        // brought up to date by the first tick after it comes into view.
        m_appListBehind = m_appListAttached && !work;
    }
    if (!work)
        return;

    // The snapshot is taken outside the lock: opening every process can take a while, so only processes
    // not seen before are opened; the others keep the path they had (copied under the lock).
    ProcessList known;
    {
        ScopedLock hold(m_lock);
        for (const CProcessRecord* r : m_processes) {
            auto* k = new CProcessRecord;
            k->pid = r->pid;
            k->createTime = r->createTime;
            k->imageName = r->imageName;
            k->fullPath = r->fullPath;
            known.push_back(k);
        }
    }
    ProcessList snapshot;
    const int taken = SnapshotProcesses(&snapshot, &known);
    ClearProcessList(&known);
    if (!taken) {
        // A failed snapshot says nothing about which processes ended: skip the tick.
        ClearProcessList(&snapshot);
        return;
    }

    ProcessRowChanges changes;
    HWND list;
    HWND handover;
    bool appsChanged;
    {
        ScopedLock hold(m_lock);
        ClearProcessList(&m_newProcesses);
        m_newProcesses.swap(snapshot);
        list = m_appListAttached ? m_pAppList : nullptr;
        handover = m_rowHandover.Window();
        appsChanged = TakeSnapshotLocked(list, &changes);
    }

    if (list != nullptr && !changes.empty())
        HandOverRowChanges(list, handover, changes);
    if (appsChanged)
        ApplyProfile(CurrentPowerSource());
}

bool CPolicyManager::TakeSnapshotLocked(HWND list, ProcessRowChanges* changes)
{
    const bool perApp = m_perAppEnabled != 0;
    const bool listUsable = list != nullptr && IsWindow(list);
    const ProcessListChanges c = CompareProcessLists(ProcessViews(m_processes), ProcessViews(m_newProcesses));
    bool appsChanged = false;

    // Ended processes: their rows go, and with them the records (without a list at once).
    for (size_t i : c.ended) {
        CProcessRecord* r = m_processes[i];
        if (perApp && HasApplicationLocked(r->fullPath))
            appsChanged = true;
        if (list != nullptr)
            changes->push_back(ProcessRowChange::DeleteRow(r));
        else
            delete r;
        m_processes[i] = nullptr;
    }

    // Running processes whose times changed.
    for (const auto& [kept, now] : c.changed) {
        CProcessRecord* r = m_processes[kept];
        r->userTime = m_newProcesses[now]->userTime;
        r->kernelTime = m_newProcesses[now]->kernelTime;
        r->UpdateTimeTexts();
        if (listUsable && !m_appListPaused)
            AddTimeChanges(r, changes);
    }
    m_processes.erase(std::remove(m_processes.begin(), m_processes.end(), nullptr), m_processes.end());

    // New processes.
    for (size_t n : c.started) {
        const CProcessRecord* s = m_newProcesses[n];
        if (perApp && HasApplicationLocked(s->fullPath))
            appsChanged = true;
        auto* copy = new CProcessRecord;
        copy->CopyFrom(*s);
        m_processes.push_back(copy);
        if (listUsable)
            changes->push_back(ProcessRowChange::InsertRow(copy));
    }

    // Shares of all processor time, one per record now listed.
    for (size_t i = 0; i < m_processes.size(); ++i) {
        CProcessRecord* r = m_processes[i];
        const int share = c.shares[i];
        if (share == r->cpuRank || list == nullptr)
            continue;
        r->cpuRank = share;
        if (listUsable && !m_appListPaused)
            AddShareChange(r, share, changes);
    }
    return appsChanged;
}

namespace {

// One tick's row changes on their way to the list's thread.
struct RowBatch {
    CPolicyManager* manager;
    HWND list;
    const ProcessRowChanges* changes;
};

}  // namespace

void CPolicyManager::HandOverRowChanges(HWND list, HWND handover, const ProcessRowChanges& changes)
{
    RowBatch batch{this, list, &changes};
    if (CThreadHandover::Run(handover, ApplyRowBatch, &batch))
        return;
    // Nothing reached the list's thread (it has gone, or never attached through a hand-over): no row was
    // touched, so the records whose rows were to go are kept or freed as if the list were being detached.
    for (const ProcessRowChange& c : changes)
        if (c.kind == ProcessRowChange::Delete)
            RetireRecord(list, c.record);
}

void CPolicyManager::ApplyRowBatch(void* batch)
{
    const auto* b = static_cast<const RowBatch*>(batch);
    b->manager->ApplyRowChanges(b->list, *b->changes);
}

void CPolicyManager::RetireRecord(HWND list, CProcessRecord* record)
{
    if (!IsWindow(list)) {
        delete record;  // no row can point at it any more
        return;
    }
    // The list is being detached: a row may still carry this record until the list is emptied.
    ScopedLock hold(m_lock);
    m_retired.push_back(record);
}

void CPolicyManager::ApplyRowChanges(HWND list, const ProcessRowChanges& changes)
{
    if (!IsWindow(list)) {
        for (const ProcessRowChange& c : changes)
            if (c.kind == ProcessRowChange::Delete)
                delete c.record;
        return;
    }
    const CProcessListRows rows(list, m_isVistaOrLater);
    // The whole tick is one update of the list, painted after it. Rows that come or go would each scroll
    // the rows below them and adjust the scroll bar: the list's redrawing is held off around those.
    const bool rowsComeOrGo = std::any_of(changes.begin(), changes.end(), [](const ProcessRowChange& c) {
        return c.kind != ProcessRowChange::SetText;
    });
    if (rowsComeOrGo)
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    bool repaint = false;
    for (const ProcessRowChange& c : changes) {
        // The page may begin to detach at any time: from then on rows are neither looked up nor written.
        const bool usable = !m_appListPaused;
        switch (c.kind) {
        case ProcessRowChange::Delete: {
            const int row = usable ? rows.Find(c.record) : -1;
            if (row >= 0) {
                repaint = rows.Visible(row) || repaint;
                rows.Delete(row);
                delete c.record;
            } else {
                RetireRecord(list, c.record);
            }
            break;
        }
        case ProcessRowChange::Insert:
            // The page may have filled the list between this tick's changes and their coming here: a
            // record it already shows keeps its one row (a second would outlive the record once the
            // first is deleted with it).
            if (usable && rows.Find(c.record) < 0) {
                const int row = rows.Append(c.record);
                repaint = (row >= 0 && rows.Visible(row)) || repaint;
            }
            break;
        case ProcessRowChange::SetText: {
            const int row = usable ? rows.Find(c.record) : -1;
            if (row >= 0) {
                rows.SetText(row, c.column, c.text);
                repaint = rows.Visible(row) || repaint;
            }
            break;
        }
        }
    }
    if (rowsComeOrGo)
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    if (repaint)
        InvalidateRect(list, nullptr, FALSE);
}

void CPolicyManager::AttachAppList(HWND listView)
{
    // The rows are the monitor's to write and are filled anew after every attach: a list attached again
    // may still hold rows of processes that ended while it was being detached, whose records go below.
    if (listView != nullptr && IsWindow(listView))
        SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0);
    {
        ScopedLock hold(m_lock);
        m_rowHandover.Open();
        m_pAppList = listView;
        m_appListAttached = 1;
        for (CProcessRecord* r : m_processes)
            r->cpuRank = 0;
        // The list has no rows now: no row can point at a retired record.
        ClearProcessList(&m_retired);
    }
    m_appListPaused = 0;
}

void CPolicyManager::DetachAppList()
{
    ScopedLock hold(m_lock);
    m_appListAttached = 0;
    m_pAppList = nullptr;
}

void CPolicyManager::FillAppList()
{
    ScopedLock hold(m_lock);
    for (CProcessRecord* r : m_processes)
        InsertProcessRow(r);
}

void CPolicyManager::AppListShown()
{
    if (!m_monitorRunning || !m_appListBehind.exchange(false))
        return;
    LARGE_INTEGER due;
    due.QuadPart = -1;  // at once
    SetWaitableTimer(m_hMonitorTimer, &due, kMonitorPeriodMs, nullptr, nullptr, FALSE);
}

int CPolicyManager::InsertProcessRow(CProcessRecord* record)
{
    const HWND list = m_pAppList;
    if (!m_appListAttached || list == nullptr)
        return 0;
    const CProcessListRows rows(list, m_isVistaOrLater);
    const int row = rows.Append(record);
    return row >= 0 && rows.Visible(row) ? 1 : 0;
}

int CPolicyManager::FindProcessRow(const CProcessRecord* record)
{
    if (m_appListPaused || m_pAppList == nullptr)
        return -1;
    return CProcessListRows(m_pAppList, m_isVistaOrLater).Find(record);
}
