// Decides which profile the engine follows: the user's battery and AC choice, overridden by the first
// running application of the per-application list, and keeps the running-process list that the monitor
// thread updates once a second (also the rows of the power monitor's process list).
//
// Locking: m_lock guards the application list, both process lists and the attached list's link. No thread
// sends a window message while holding it: the monitor collects its row changes under the lock and sends
// them after releasing it, so the user-interface thread may take m_lock at any time (a sort of the
// attached list reads the records under it).
#ifndef TARNWICK_ENGINE_POLICY_POLICYMANAGER_H
#define TARNWICK_ENGINE_POLICY_POLICYMANAGER_H

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/policy/ProcessRecord.h"
#include "engine/policy/SpeedPolicies.h"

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
    // Appends one record per running process; 1 on success.
    int SnapshotProcesses(ProcessList* list);

    // The process list view of the power monitor (owned by the user-interface thread, which calls this);
    // the list is emptied first, to be filled by FillAppList and kept by the monitor.
    void AttachAppList(HWND listView);
    // Detaching: m_appListPaused := 1, then DetachAppList, on a thread of the page's own.
    void DetachAppList();
    void FillAppList();
    int InsertProcessRow(CProcessRecord* record);
    int FindProcessRow(const CProcessRecord* record);
    CRITICAL_SECTION* Lock() { return &m_lock; }

    std::atomic<uint8_t> m_perAppEnabled{0};
    std::atomic<uint8_t> m_voltagesUnlocked{0};
    std::atomic<uint8_t> m_appListPaused{0};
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
    struct RowChange;
    static DWORD WINAPI MonitorThread(LPVOID param);
    void MonitorTick();
    void SendRowChanges(HWND list, std::vector<RowChange>& changes, bool* repaint);
    int HasApplicationLocked(const std::wstring& path) const;
    bool RowVisible(HWND list, int row) const;

    bool m_isVistaOrLater;
    std::atomic<int> m_monitorRunning{0};
    HANDLE m_hMonitorThread = nullptr;
    DWORD m_monitorThreadId = 0;
    HANDLE m_hMonitorTimer = nullptr;
    HANDLE m_hMonitorStop = nullptr;
    // Records whose rows could not be removed (the list was being detached); freed once no row can
    // point at them any more.
    ProcessList m_retired;
};

#endif
