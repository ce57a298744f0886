// Decides which profile the engine follows: the user's battery and AC choice, overridden by the first
// running application of the per-application list, and keeps the running-process list that the monitor
// thread updates once a second (also the rows of the power monitor's process list). A process snapshot
// costs several milliseconds: while only the attached list needs it and that list cannot be seen (another
// page of the monitor is shown, or the monitor is hidden or minimised), the monitor takes none, and the
// list catches up at once when it comes into view again.
//
// Locking: m_lock guards the application list, both process lists and the attached list's link. No thread
// sends a window message while holding it: the monitor collects a tick's row changes under the lock and,
// after releasing it, hands them to the list's thread in one message, where they are applied to the list
// in one go; so the user-interface thread may take m_lock at any time (a sort of the attached list reads
// the records under it).
#ifndef TARNWICK_ENGINE_POLICY_POLICYMANAGER_H
#define TARNWICK_ENGINE_POLICY_POLICYMANAGER_H

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/policy/ProcessListRows.h"
#include "engine/policy/ProcessRecord.h"
#include "engine/policy/SpeedPolicies.h"
#include "engine/policy/ThreadHandover.h"

class CCpuEngine;
struct CpuManagementSettings;

struct AppPolicyEntry {
    std::wstring path;          // full path of the executable as the user chose it
    std::wstring resolvedPath;  // its DOS-device target when QueryDosDeviceW accepts it, else the path
    int batteryProfile = kBalancedProfile;
    int acProfile = kBalancedProfile;
};

constexpr int kPowerSourceAc = 1;  // ApplyProfile's source: 1 AC, anything else battery

class CPolicyManager {
public:
    CPolicyManager(CCpuEngine* engine, bool isVistaOrLater);
    ~CPolicyManager();
    CPolicyManager(const CPolicyManager&) = delete;
    CPolicyManager& operator=(const CPolicyManager&) = delete;

    // Hands the profile in force for a power source (1 AC, anything else battery) to the engine.
    void ApplyProfile(int source);
    // The settings ApplyProfile would hand to the engine.
    void BuildSettings(int source, CpuManagementSettings* settings);
    // 1 AC unless the engine runs on battery.
    int CurrentPowerSource() const;

    int AddApplication(const std::wstring& path, int batteryProfile, int acProfile);
    void RemoveApplication(int index);
    void SetApplicationPolicy(const std::wstring& path, int index, int batteryProfile, int acProfile);
    void SwapApplications(int first, int second);
    int HasApplication(const std::wstring& path);
    static int IsApplicationRunning(const std::wstring& path, const ProcessList& processes);

    // ---- The application monitor -----------------------------------------------------------------------
    void StartMonitor();
    // Stops the monitor thread and waits for it, handling messages sent to this thread meanwhile; safe to
    // call more than once.
    void StopMonitor();
    // Appends one record per running process; 1 on success. A process found in known (same id, image name
    // and creation time) takes its full path from there instead of being opened.
    int SnapshotProcesses(ProcessList* list, const ProcessList* known = nullptr);

    // The process list view of the power monitor (owned by the user-interface thread, which calls this);
    // the list is emptied first, to be filled by FillAppList and kept by the monitor, whose row changes
    // are applied on this thread.
    void AttachAppList(HWND listView);
    // Detaching: m_appListPaused := 1, then DetachAppList, on a thread of the page's own.
    void DetachAppList();
    void FillAppList();
    // The attached list may just have come into view: when the monitor skipped ticks while it could not
    // be seen, its next tick comes now (the period stays one second from there). Any thread.
    void AppListShown();
    int InsertProcessRow(CProcessRecord* record);
    int FindProcessRow(const CProcessRecord* record);
    CRITICAL_SECTION* Lock() { return &m_lock; }

    std::atomic<uint8_t> m_perAppEnabled{0};
    std::atomic<uint8_t> m_voltagesUnlocked{0};
    std::atomic<uint8_t> m_appListPaused{0};
    // The monitor's ticks so far, counted as each begins (whether it has work or not).
    std::atomic<uint32_t> m_monitorTicks{0};
    int m_batteryProfile = kBalancedProfile;
    int m_acProfile = kBalancedProfile;
    PowerProfileList m_profiles;
    SpeedPolicyList m_speedPolicies;
    CCpuEngine* m_pEngine;
    std::vector<AppPolicyEntry*> m_applications;
    CRITICAL_SECTION m_lock;
    HWND m_pAppList = nullptr;
    int m_appListAttached = 0;
    ProcessList m_processes;
    ProcessList m_newProcesses;

private:
    static DWORD WINAPI MonitorThread(LPVOID param);
    void MonitorTick();
    // With m_lock held: applies the snapshot in m_newProcesses to m_processes, collecting the row changes
    // for the attached list (null: none). True when a listed application started or ended.
    bool TakeSnapshotLocked(HWND list, ProcessRowChanges* changes);
    // Without the lock, on the monitor's thread: one hand-over of the tick's changes to the list's thread.
    void HandOverRowChanges(HWND list, HWND handover, const ProcessRowChanges& changes);
    // On the list's thread: applies the changes with the list's redrawing held off; records whose rows
    // went are freed or retired.
    void ApplyRowChanges(HWND list, const ProcessRowChanges& changes);
    static void ApplyRowBatch(void* batch);
    // A record whose row could not be removed: freed when no row can point at it any more (the list is
    // gone), else kept until the list is emptied at the next attach.
    void RetireRecord(HWND list, CProcessRecord* record);
    int HasApplicationLocked(const std::wstring& path) const;

    bool m_isVistaOrLater;
    std::atomic<int> m_monitorRunning{0};
    // The monitor skipped a tick because the attached list could not be seen.
    std::atomic<bool> m_appListBehind{false};
    HANDLE m_hMonitorThread = nullptr;
    DWORD m_monitorThreadId = 0;
    HANDLE m_hMonitorTimer = nullptr;
    HANDLE m_hMonitorStop = nullptr;
    // Records whose rows could not be removed (the list was being detached); freed once no row can
    // point at them any more.
    ProcessList m_retired;
    // Carries the monitor's row changes to the thread that attached the list (guarded by m_lock).
    CThreadHandover m_rowHandover;
};

#endif
