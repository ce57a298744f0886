// The program's one application object. InitInstance is the whole life of the program: it checks the
// environment, hands over to a running copy, opens the driver, creates the engine and the managers, opens
// the configuration session, runs the main window modally and, when that window has ended, closes the
// session and takes everything down again in a safe order. It always returns FALSE, so the main window's
// modal loop is the program's only message loop. What outlives the main window (the policy manager, the
// voltage-test session, the power-scheme guard and the configuration store) goes in the destructor.
#ifndef TARNWICK_APP_CVELTHORNCASCADEAPP_H
#define TARNWICK_APP_CVELTHORNCASCADEAPP_H

#include <memory>
#include <string>
#include <vector>

#include "app/AppPrompts.h"
#include "app/AppServices.h"
#include "app/CConfigStoreAnswers.h"
#include "engine/config/PolicyConfigAdapter.h"
#include "engine/config/ConfigStore.h"
#include "engine/config/EngineConfigAdapter.h"
#include "platform/afx/afx.h"
#include "platform/wait/BoundedCall.h"
#include "platform/wait/WaitBudget.h"

class CCpuEngine;
class ICpuEngine;
class CPolicyManager;
class CPowerSchemeGuard;
class CProfileListDlg;
class CSingleInstanceMutex;
class CVelthorncascadeDlg;
class CVoltageTestSession;

class CVelthorncascadeApp : public CWinAppEx, public IAppShell {
public:
    // The mutex was created at static construction, before this object (null: no other copy is looked
    // for); keyPath is the configuration's registry key.
    explicit CVelthorncascadeApp(const CSingleInstanceMutex* instanceMutex, std::wstring keyPath = ProductKeyPath());
    ~CVelthorncascadeApp() override;

    BOOL InitInstance() override;
    // The process's exit code: 0, or 1 when the machine named by TARNWICK_VIRTUAL_LAPTOP could not be chosen.
    int ExitInstance() override { return m_exitCode; }

    // Sets m_themeActive and m_compositionEnabled.
    void ProbeThemeAndComposition();
    // What the main sheet and its pages are handed when they are made (the pointers as they are now).
    AppServices Services();

    // ---- IAppShell
    void UpdateStatusDisplay() override;
    void RefreshProfilePages() override;
    void SetMainWindowStatus(const wchar_t* text) override;
    void StartPowerSchemeGuard() override;
    void ResumeManagement() override;
    bool SetManagement(bool on) override;
    void SwitchThrottling() override;
    void ShowPowerMonitor() override;
    void RestoreDefaultsAtExit() override { m_restoreDefaultsAtExit = 1; }
    void SetProfileList(CProfileListDlg* list) override { m_pProfileListDlg = list; }
    CProfileListDlg* ProfileList() const override { return m_pProfileListDlg; }
    bool OnVistaOrLater() const override { return m_isVistaOrLater != 0; }
    bool ThemeActive() const override { return m_themeActive != 0; }
    // The main window while it runs, else null.
    CVelthorncascadeDlg* MainDialog() const;
    // The end of the log-on or a shutdown (WM_ENDSESSION): Windows may end the process as soon as the main
    // window's handler has returned, from inside whatever dialog runs, so what the orderly end does to the
    // machine is done now, within kLogOffWaitMs of waiting. First, before anything that can hang, every
    // core of a voltage optimization run or a manual voltage test gets the table FID/VID of the state it
    // ran before (a failed write is tried again within the bound); then the saved power-scheme values go
    // back, the run and the manual test's stress test are stopped, the configuration session is closed (the
    // run's resume record goes with it) and the driver service removed. Every call that can hang (a lock held
    // across a driver call, a power call, a registry write, the service's removal) runs on a thread of its
    // own, waited for
    // only within what is left of the bound, also when a worker does not stop in time; nothing starts again
    // afterwards (the engine and the guard refuse). The windows and the engine stay until the main window
    // has ended.
    void EndForLogOff();
    // The most the end of the log-on waits, for all it waits for together (the run's worker, the stress
    // workers, the power-scheme guard's thread): Windows offers to end a program that has not returned a
    // few seconds after WM_ENDSESSION, and a program ended there restores nothing.
    static constexpr DWORD kLogOffWaitMs = 2000;

    int m_restoreDefaultsAtExit = 0;
    int m_themeActive = 0;
    BOOL m_compositionEnabled = FALSE;
    int m_isVistaOrLater = 0;
    CProfileListDlg* m_pProfileListDlg = nullptr;
    CConfigStore m_configStore;
    CVoltageTestSession* m_pVoltageTestSession = nullptr;
    CPowerSchemeGuard* m_pPowerSchemeGuard = nullptr;
    CCpuEngine* m_pCpuEngine = nullptr;
    CPolicyManager* m_pPolicyManager = nullptr;

private:
    // Start-up steps that end the program early return false.
    void CheckWindowsVersion();
    bool LoadRichEdit();
    bool OpenDriverWithRetries();
    void CreateEngine();
    void CreateVoltageTestSession();
    void OpenConfigurationSession();
    int RunMainWindow();
    // After the main window: every thread that uses the engine ends, the engine goes, and only then the
    // driver service is stopped and the ACPI table freed.
    void TakeDownEngine();
    // The pause before the end of the log-on writes the cores' table states again after a failed write.
    static constexpr DWORD kRestoreRetryPauseMs = 20;
    // Every core of each list set to the table state given for it, tried again after a pause while a write
    // fails, until the budget is spent.
    static void RestoreTableStates(ICpuEngine& engine, const std::vector<std::vector<int>>& statesBefore,
                                   const WaitBudget& budget);
    // The wait for the end of the log-on's calls that outlasted its bound: its end of the engine and
    // restore of the cores (before the engine goes), its removal of the driver service, its registry writes.
    void WaitForLogOffCalls();

    const CSingleInstanceMutex* m_pInstanceMutex;
    int m_exitCode = 0;
    // The end of the log-on's calls on threads of their own, until they have been waited for.
    std::unique_ptr<CBoundedCall> m_engineEnd;
    std::unique_ptr<CBoundedCall> m_driverRemoval;
    std::unique_ptr<CBoundedCall> m_registryWrites;
    std::unique_ptr<CEngineConfigAdapter> m_engineConfig;
    std::unique_ptr<CPolicyConfigAdapter> m_policyConfig;
    CAppPrompts m_prompts;
    // The question dialog's remembered answers, in the configuration store.
    CConfigStoreAnswers m_rememberedAnswers{m_configStore};
};

#endif
