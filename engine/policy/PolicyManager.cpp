#include "engine/policy/PolicyManager.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>

#include "engine/core/CpuEngine.h"
#include "engine/core/CpuManagementSettings.h"
#include "engine/machine/Machine.h"
#include "engine/policy/ProcessSnapshot.h"
#include "platform/wait/SentMessageWait.h"

namespace {

constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
constexpr DWORD kMonitorPeriodMs = 1000;
constexpr DWORD kMonitorStopWaitMs = 2000;
constexpr int kFallbackSpeedPolicy = 1;  // "Balanced"

// A list column the monitor writes.
enum Column { kColumnShare = 2, kColumnTotal = 3, kColumnKernel = 4, kColumnUser = 5 };

std::wstring ShareText(int share)
{
    return std::to_wstring(share) + L" %";
}

void SetCellText(HWND list, int row, int column, const std::wstring& text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int RowOfItemData(HWND list, const void* data)
{
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
            item.lParam == reinterpret_cast<LPARAM>(data))
            return row;
    }
    return -1;
}

// Full path of a process's executable: its device path turned into a drive-letter path, or the image name
// when the file name cannot be read; empty when the process cannot be opened.
std::wstring ProcessFullPath(int pid, const std::wstring& imageName)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return std::wstring();
    wchar_t buffer[2048];
    std::wstring path;
    const DWORD n = GetProcessImageFileNameW(process, buffer, 2047);
    if (n > 0) {
        path.assign(buffer, n);
        DevicePathToDosPath(&path);
    } else {
        path = imageName;
    }
    CloseHandle(process);
    return path;
}

}  // namespace

// A row change the monitor collected under the lock and sends after releasing it. Texts are copies: the
// records may change again once the lock is released.
struct CPolicyManager::RowChange {
    enum Kind { Insert, Delete, SetText } kind;
    CProcessRecord* record;
    int column;
    std::wstring text;
};

CPolicyManager::CPolicyManager(CCpuEngine* engine, bool isVistaOrLater)
    : m_pEngine(engine), m_isVistaOrLater(isVistaOrLater)
{
    InitializeCriticalSection(&m_lock);
    BuildSpeedPolicies(&m_speedPolicies);
    BuildProfiles(&m_profiles, m_pEngine->m_defaultPStates.size());
    m_hMonitorTimer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    m_hMonitorStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    StartMonitor();
    ProcessList first;
    if (SnapshotProcesses(&first)) {
        EnterCriticalSection(&m_lock);
        m_processes.insert(m_processes.end(), first.begin(), first.end());
        LeaveCriticalSection(&m_lock);
    } else {
        ClearProcessList(&first);
    }
    ApplyProfile(CurrentPowerSource());
}

CPolicyManager::~CPolicyManager()
{
    StopMonitor();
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
    return m_pEngine->m_onBattery.load() == 1 ? 0 : kPowerSourceAc;
}

void CPolicyManager::BuildSettings(int source, CpuManagementSettings* settings)
{
    const bool ac = source == kPowerSourceAc;
    int index = ac ? m_acProfile : m_batteryProfile;
    if (!IsProfileIndex(index))
        index = kBalancedProfile;
    if (m_perAppEnabled) {
        // From the last entry to the first: the running entry nearest the top of the list decides.
        EnterCriticalSection(&m_lock);
        for (size_t i = m_applications.size(); i-- > 0;) {
            const AppPolicyEntry* e = m_applications[i];
            const int chosen = ac ? e->acProfile : e->batteryProfile;
            if (IsProfileIndex(chosen) && IsApplicationRunning(e->path, m_processes))
                index = chosen;
        }
        LeaveCriticalSection(&m_lock);
    }
    const PowerProfile& profile = *m_profiles[static_cast<size_t>(index)];
    settings->transitionsOn = ac ? profile.acTransitions : profile.batteryTransitions;
    settings->throttlingOn = ac ? profile.acThrottling : profile.batteryThrottling;
    const std::vector<bool>& states = ac ? profile.acStates : profile.batteryStates;
    const size_t n = std::min(states.size(), sizeof settings->stateEnabled);
    for (size_t i = 0; i < n; ++i)
        settings->stateEnabled[i] = states[i] ? 1 : 0;

    int policyIndex = ac ? profile.acSpeedPolicy : profile.batterySpeedPolicy;
    if (!IsSpeedPolicyIndex(policyIndex))
        policyIndex = kFallbackSpeedPolicy;
    const SpeedPolicy& policy = *m_speedPolicies[static_cast<size_t>(policyIndex)];
    const SpeedPolicyParams& p = ac ? policy.ac : policy.battery;
    settings->increaseTimeMs = p.increaseTimeMs;
    settings->decreaseTimeMs = p.decreaseTimeMs;
    settings->increaseThreshold = p.increaseThreshold;
    settings->decreaseThreshold = p.decreaseThreshold;
    settings->scaleBySpeed = p.scaleBySpeed;
    settings->upDownPolicy = IsUpDownPolicy(p.upDownPolicy) ? p.upDownPolicy : UpDownPolicy_Ideal;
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
    EnterCriticalSection(&m_lock);
    m_applications.push_back(entry);
    const int index = static_cast<int>(m_applications.size()) - 1;
    LeaveCriticalSection(&m_lock);
    ApplyProfile(CurrentPowerSource());
    return index;
}

void CPolicyManager::RemoveApplication(int index)
{
    EnterCriticalSection(&m_lock);
    if (index >= 0 && static_cast<size_t>(index) < m_applications.size()) {
        delete m_applications[static_cast<size_t>(index)];
        m_applications.erase(m_applications.begin() + index);
    }
    LeaveCriticalSection(&m_lock);
    ApplyProfile(CurrentPowerSource());
}

void CPolicyManager::SetApplicationPolicy(const std::wstring& path, int index, int batteryProfile, int acProfile)
{
    EnterCriticalSection(&m_lock);
    if (index >= 0 && static_cast<size_t>(index) < m_applications.size()) {
        AppPolicyEntry* e = m_applications[static_cast<size_t>(index)];
        e->path = path;
        e->batteryProfile = batteryProfile;
        e->acProfile = acProfile;
    }
    LeaveCriticalSection(&m_lock);
}

void CPolicyManager::SwapApplications(int first, int second)
{
    EnterCriticalSection(&m_lock);
    const int n = static_cast<int>(m_applications.size());
    if (first >= 0 && first < n && second >= 0 && second < n)
        std::swap(m_applications[static_cast<size_t>(first)], m_applications[static_cast<size_t>(second)]);
    LeaveCriticalSection(&m_lock);
}

int CPolicyManager::HasApplication(const std::wstring& path)
{
    EnterCriticalSection(&m_lock);
    const int found = HasApplicationLocked(path);
    LeaveCriticalSection(&m_lock);
    return found;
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

int CPolicyManager::SnapshotProcesses(ProcessList* list)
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
        if (r->pid == 0)
            r->imageName = L"Idle Time";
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

bool CPolicyManager::RowVisible(HWND list, int row) const
{
    if (!m_isVistaOrLater)
        return true;
    return SendMessageW(list, LVM_ISITEMVISIBLE, static_cast<WPARAM>(row), 0) != 0;
}

void CPolicyManager::MonitorTick()
{
    EnterCriticalSection(&m_lock);
    const bool work = (m_perAppEnabled && !m_applications.empty()) || m_appListAttached;
    LeaveCriticalSection(&m_lock);
    if (!work)
        return;

    // The snapshot is taken outside the lock: opening every process can take a while.
    ProcessList snapshot;
    if (!SnapshotProcesses(&snapshot)) {
        // A failed snapshot says nothing about which processes ended: skip the tick.
        ClearProcessList(&snapshot);
        return;
    }

    std::vector<RowChange> changes;
    bool appsChanged = false;
    EnterCriticalSection(&m_lock);
    ClearProcessList(&m_newProcesses);
    m_newProcesses.swap(snapshot);
    const HWND list = m_appListAttached ? m_pAppList : nullptr;
    const bool perApp = m_perAppEnabled != 0;
    const bool listUsable = list != nullptr && IsWindow(list);

    // Ended processes.
    ProcessList kept;
    for (CProcessRecord* r : m_processes) {
        int at = 0;
        if (FindProcessRecord(m_newProcesses, r->pid, r->imageName, &at, r->createTime)) {
            kept.push_back(r);
            continue;
        }
        if (perApp && HasApplicationLocked(r->fullPath))
            appsChanged = true;
        if (list != nullptr)
            changes.push_back({RowChange::Delete, r, 0, {}});
        else
            delete r;
    }
    m_processes.swap(kept);

    // Running processes whose times changed.
    for (CProcessRecord* r : m_processes) {
        int at = 0;
        if (!FindProcessRecord(m_newProcesses, r->pid, r->imageName, &at, r->createTime))
            continue;
        const CProcessRecord* n = m_newProcesses[static_cast<size_t>(at)];
        if (n->userTime == r->userTime && n->kernelTime == r->kernelTime)
            continue;
        r->userTime = n->userTime;
        r->kernelTime = n->kernelTime;
        r->UpdateTimeTexts();
        if (listUsable && !m_appListPaused) {
            changes.push_back({RowChange::SetText, r, kColumnTotal, r->totalTimeText});
            changes.push_back({RowChange::SetText, r, kColumnKernel, r->kernelTimeText});
            changes.push_back({RowChange::SetText, r, kColumnUser, r->userTimeText});
        }
    }

    // New processes.
    for (const CProcessRecord* n : m_newProcesses) {
        int at = 0;
        if (FindProcessRecord(m_processes, n->pid, n->imageName, &at, n->createTime))
            continue;
        if (perApp && HasApplicationLocked(n->fullPath))
            appsChanged = true;
        auto* copy = new CProcessRecord;
        copy->CopyFrom(*n);
        m_processes.push_back(copy);
        if (listUsable)
            changes.push_back({RowChange::Insert, copy, 0, {}});
    }

    // Shares of all processor time.
    uint64_t total = 0;
    for (const CProcessRecord* r : m_processes)
        if (r->pid != 0)
            total += r->kernelTime + r->userTime;
    for (CProcessRecord* r : m_processes) {
        const int share = r->pid == 0 ? 0 : ProcessorTimeShare(r->kernelTime + r->userTime, total);
        if (share == r->cpuRank || list == nullptr)
            continue;
        r->cpuRank = share;
        if (listUsable && !m_appListPaused)
            changes.push_back({RowChange::SetText, r, kColumnShare, ShareText(share)});
    }
    LeaveCriticalSection(&m_lock);

    bool repaint = false;
    if (list != nullptr)
        SendRowChanges(list, changes, &repaint);
    if (repaint && IsWindow(list))
        InvalidateRect(list, nullptr, FALSE);
    if (appsChanged)
        ApplyProfile(CurrentPowerSource());
}

void CPolicyManager::SendRowChanges(HWND list, std::vector<RowChange>& changes, bool* repaint)
{
    for (RowChange& c : changes) {
        const bool usable = IsWindow(list) && !m_appListPaused;
        switch (c.kind) {
        case RowChange::Delete: {
            const int row = usable ? RowOfItemData(list, c.record) : -1;
            if (row >= 0) {
                const bool visible = RowVisible(list, row);
                SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
                *repaint = *repaint || visible;
                delete c.record;
            } else if (!IsWindow(list)) {
                delete c.record;  // no row can point at it any more
            } else {
                // The list is being detached: a row may still carry this record until the list is gone.
                EnterCriticalSection(&m_lock);
                m_retired.push_back(c.record);
                LeaveCriticalSection(&m_lock);
            }
            break;
        }
        case RowChange::Insert:
            if (usable && InsertProcessRow(c.record))
                *repaint = true;
            break;
        case RowChange::SetText: {
            const int row = usable ? RowOfItemData(list, c.record) : -1;
            if (row >= 0) {
                SetCellText(list, row, c.column, c.text);
                *repaint = *repaint || RowVisible(list, row);
            }
            break;
        }
        }
    }
}

void CPolicyManager::AttachAppList(HWND listView)
{
    // The rows are the monitor's to write and are filled anew after every attach: a list attached again
    // may still hold rows of processes that ended while it was being detached, whose records go below.
    if (listView != nullptr && IsWindow(listView))
        SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0);
    EnterCriticalSection(&m_lock);
    m_pAppList = listView;
    m_appListAttached = 1;
    for (CProcessRecord* r : m_processes)
        r->cpuRank = 0;
    // The list has no rows now: no row can point at a retired record.
    ClearProcessList(&m_retired);
    LeaveCriticalSection(&m_lock);
    m_appListPaused = 0;
}

void CPolicyManager::DetachAppList()
{
    EnterCriticalSection(&m_lock);
    m_appListAttached = 0;
    m_pAppList = nullptr;
    LeaveCriticalSection(&m_lock);
}

void CPolicyManager::FillAppList()
{
    EnterCriticalSection(&m_lock);
    for (CProcessRecord* r : m_processes)
        InsertProcessRow(r);
    LeaveCriticalSection(&m_lock);
}

int CPolicyManager::InsertProcessRow(CProcessRecord* record)
{
    const HWND list = m_pAppList;
    if (!m_appListAttached || list == nullptr)
        return 0;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<wchar_t*>(record->imageName.c_str());
    item.lParam = reinterpret_cast<LPARAM>(record);
    const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0)
        return 0;
    record->row = row;
    SetCellText(list, row, 1, record->pidText);
    SetCellText(list, row, kColumnShare, L"0 %");
    SetCellText(list, row, kColumnTotal, record->totalTimeText);
    SetCellText(list, row, kColumnKernel, record->kernelTimeText);
    SetCellText(list, row, kColumnUser, record->userTimeText);
    return RowVisible(list, row) ? 1 : 0;
}

int CPolicyManager::FindProcessRow(const CProcessRecord* record)
{
    if (m_appListPaused || m_pAppList == nullptr)
        return -1;
    return RowOfItemData(m_pAppList, record);
}
