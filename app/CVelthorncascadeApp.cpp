#include "app/CVelthorncascadeApp.h"

#include <commctrl.h>

#include <algorithm>

#include "controls/SharedFonts.h"
#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"
#include "app/autorun/Autorun.h"
#include "app/autorun/AutorunRules.h"
#include "app/autorun/ProgramLocation.h"
#include "app/firstrun/CFirstRunPrompts.h"
#include "app/DesktopComposition.h"
#include "app/SingleInstance.h"
#include "app/StartupRules.h"
#include "app/sheet/MainPropertySheet.h"
#include "app/sheet/OverviewStatus.h"
#include "app/voltage/ManualVoltageTest.h"
#include "app/voltage/VoltageRunGate.h"
#include "controls/dialogs/COurTaskDlg.h"
#include "controls/charts/CBarChart.h"
#include "controls/COurVisualManager.h"
#include "controls/glass/CGdiplusSession.h"
#include "engine/machine/AcpiWmi.h"
#include "engine/core/CpuEngine.h"
#include "driver/DeviceProtocol.h"
#include "engine/machine/DriverClient.h"
#include "engine/policy/PolicyManager.h"
#include "engine/config/PowerSchemeGuard.h"
#include "engine/stress/StressLaunch.h"
#include "engine/session/VoltageTestSession.h"
#include "platform/virtual/VirtualLaptopStartup.h"
#include "platform/system/SystemLibrary.h"
#include "platform/wait/SentMessageWait.h"
#include "platform/wait/WaitBudget.h"

namespace {

// The common controls the program's windows use.
constexpr DWORD kProgramControlClasses = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                         ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_USEREX_CLASSES |
                                         ICC_STANDARD_CLASSES | ICC_LINK_CLASS;

void RegisterControlClasses(DWORD classes)
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = classes;
    ::InitCommonControlsEx(&controls);
}

}  // namespace

CVelthorncascadeApp::CVelthorncascadeApp(const CSingleInstanceMutex* instanceMutex, std::wstring keyPath)
    : CWinAppEx(TRUE), m_configStore(std::move(keyPath)), m_pInstanceMutex(instanceMutex)
{
    RegisterControlClasses(kProgramControlClasses);
    CMFCVisualManager::SetDefaultManager<COurVisualManager>();
    COurTaskDlg::SetRememberedAnswers(&m_rememberedAnswers);
    CBarChart::SetTemperatureUnitSource(&m_configStore.m_temperatureUnit);
}

CVelthorncascadeApp::~CVelthorncascadeApp()
{
    // The end of the log-on's calls that outlasted its bound (the rig of a test, which takes nothing down, may
    // leave them to here) have ended first.
    WaitForLogOffCalls();
    // Process exit: the saved power-scheme values go back first, then the managers go.
    if (m_pPowerSchemeGuard != nullptr)
        m_pPowerSchemeGuard->Stop();
    delete m_pPolicyManager;
    m_pPolicyManager = nullptr;
    delete m_pVoltageTestSession;  // ends a run still in progress
    m_pVoltageTestSession = nullptr;
    delete m_pPowerSchemeGuard;
    m_pPowerSchemeGuard = nullptr;
    COurTaskDlg::SetRememberedAnswers(nullptr);
}

BOOL CVelthorncascadeApp::InitInstance()
{
    RegisterControlClasses(ICC_WIN95_CLASSES);
    CheckWindowsVersion();
    m_restoreDefaultsAtExit = 0;
    CWinAppEx::InitInstance();

    if (!LoadRichEdit())
        return FALSE;
    if (m_pInstanceMutex != nullptr && m_pInstanceMutex->AlreadyExisted()) {
        // The running copy shows its window; when it is still starting there is no window and nothing
        // is shown. Either way this copy ends without touching the configuration.
        HandOverToRunningInstance();
        return FALSE;
    }

    // The machine is chosen before anything uses it: the virtual laptop that TARNWICK_VIRTUAL_LAPTOP
    // names, otherwise the real computer. A start by the log-on entry runs elevated with the environment
    // of whoever logs on, which that user may set without an administrator: it always runs on the real
    // computer and reads none of the virtual laptop's variables.
    const bool logonStart = IsLogonStart(m_lpCmdLine);
    std::wstring machineError;
    if (!logonStart && !InstallVirtualLaptopFromEnvironment(&machineError)) {
        ::MessageBoxW(nullptr, machineError.c_str(), kMainWindowTitle, MB_OK | MB_ICONERROR);
        m_exitCode = 1;
        return FALSE;
    }
    // A start by the log-on entry runs elevated for whoever logs on: only from a place that no one but an
    // administrator can change (the check the entry was made under, made again now).
    if (logonStart) {
        const LocationVerdict location = JudgeProgramLocation(OwnProgramPath());
        if (location != LocationVerdict::Protected) {
            const std::wstring text = LogonLocationRefusedText(location);
            ::MessageBoxW(nullptr, text.c_str(), kLogonLocationRefusedCaption, MB_OK | MB_ICONERROR);
            return FALSE;
        }
    }
    if (!m_isVistaOrLater)
        m_configStore.WaitStartupDelay();
    // The single-instance check above makes any driver service still there the leftover of a run that
    // did not end in order: it goes before the driver file is checked and installed afresh.
    UninstallDriverService();
    if (!OpenDriverWithRetries())
        return FALSE;

    InitStressEngine();
    ProbeThemeAndComposition();
    CreateEngine();
    m_pPolicyManager = new CPolicyManager(m_pCpuEngine, m_isVistaOrLater != 0);
    CreateVoltageTestSession();
    OpenConfigurationSession();
    m_pPowerSchemeGuard = new CPowerSchemeGuard(m_configStore, m_isVistaOrLater);
    m_pVoltageTestSession->SetPowerSchemeGuard(m_pPowerSchemeGuard);
    CreateAppFonts(::GetDesktopWindow());

    // The glass band of the main window draws with GDI+.
    CGdiplusSession gdiplus;
    // The agreement and then the notice, each until it has been accepted; the main window runs only when
    // neither was declined, and a decline ends the program in the same order as an Exit.
    CFirstRunPrompts firstRun(m_configStore);
    const int result = ConfirmAgreements(firstRun) ? RunMainWindow() : IDCANCEL;

    // After the end of the log-on the main window has closed the session itself.
    if (result != IDENDSESSION)
        m_configStore.CloseSession(m_restoreDefaultsAtExit);
    TakeDownEngine();
    return FALSE;
}

void CVelthorncascadeApp::CheckWindowsVersion()
{
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
    m_isVistaOrLater = IsVistaOrLater(version.dwMajorVersion) ? 1 : 0;
    if (IsBeforeWindowsXp(version.dwMajorVersion, version.dwMinorVersion)) {
        // A warning only: whatever the user presses, start-up goes on.
        ::MessageBoxW(::GetDesktopWindow(), kOldWindowsText, kOldWindowsCaption, MB_OKCANCEL | MB_ICONERROR);
    }
}

bool CVelthorncascadeApp::LoadRichEdit()
{
    // The library stays loaded for the life of the process.
    if (LoadSystemLibrary(kRichEditLibrary) != nullptr)
        return true;
    AfxMessageBox(kRichEditMissingText, MB_ICONEXCLAMATION);
    return false;
}

bool CVelthorncascadeApp::OpenDriverWithRetries()
{
    // A refused driver file is not tried again: nothing about it changes between tries.
    DriverOpen last = DriverOpen::NotYet;
    OpenWithRetries(
        kDriverOpenTries,
        [&last] {
            last = OpenDriver();
            return last != DriverOpen::NotYet;
        },
        [] { ::Sleep(kDriverRetryPauseMs); });
    if (last == DriverOpen::Opened)
        return true;
    // A try may have installed the service without its device ever opening.
    UninstallDriverService();
    if (last == DriverOpen::NotYet) {
        ::MessageBoxW(nullptr, kDriverLoadErrorText, kDriverLoadErrorCaption, MB_ICONERROR);
        return false;
    }
    std::wstring path;
    if (!DriverFilePath(&path))
        path = KESTRAMIL_DRIVER_FILE;
    const std::wstring text = DriverFileRefusedText(last == DriverOpen::MissingFile, path);
    ::MessageBoxW(nullptr, text.c_str(), kDriverLoadErrorCaption, MB_ICONERROR);
    return false;
}

void CVelthorncascadeApp::CreateEngine()
{
    // The engine's fatal conditions end the process inside Initialize.
    m_pCpuEngine = new CCpuEngine();
    m_pCpuEngine->Initialize();
}

void CVelthorncascadeApp::CreateVoltageTestSession()
{
    m_pVoltageTestSession = new CVoltageTestSession(&m_configStore, m_pCpuEngine);
}

void CVelthorncascadeApp::OpenConfigurationSession()
{
    m_engineConfig.reset(new CEngineConfigAdapter(m_pCpuEngine));
    m_policyConfig.reset(new CPolicyConfigAdapter(m_pPolicyManager));
    ConfigParticipants participants;
    participants.engine = m_engineConfig.get();
    participants.policies = m_policyConfig.get();
    participants.session = &m_pVoltageTestSession->ConfigState();
    participants.prompts = &m_prompts;
    const bool vistaOrLater = m_isVistaOrLater != 0;
    participants.autorunRegistered = [vistaOrLater] { return IsAutorunRegistered(vistaOrLater); };
    m_configStore.Attach(participants);
    m_configStore.OpenSession();
}

int CVelthorncascadeApp::RunMainWindow()
{
    CVelthorncascadeDlg dialog(*this);
    dialog.m_mayBeShown = m_configStore.m_startMinimized == 1 ? 0 : 1;
    m_pMainWnd = &dialog;
    const INT_PTR result = dialog.DoModal();
    m_pMainWnd = nullptr;
    return static_cast<int>(result);
}

void CVelthorncascadeApp::TakeDownEngine()
{
    // Every thread that calls into the engine ends before it: the policy manager's monitor (it applies
    // profiles), a voltage test still running, then the engine's own threads in its destructor. Only
    // then is the driver stopped under it, and the ACPI table, which the engine reads, freed.
    if (m_pPolicyManager != nullptr)
        m_pPolicyManager->StopMonitor();
    // A worker that outlasts Stop's wait still calls the engine: it is waited for to its end.
    if (m_pVoltageTestSession != nullptr)
        m_pVoltageTestSession->StopAndWait();
    // The end of the log-on's calls that still run have ended first: its restore of the cores uses the
    // engine, and one removal of the service at a time.
    WaitForLogOffCalls();
    AcpiPssTable* acpi = m_pCpuEngine != nullptr ? m_pCpuEngine->AcpiTableToFree() : nullptr;
    delete m_pCpuEngine;
    m_pCpuEngine = nullptr;
    UninstallDriverService();
    FreeAcpiPssTable(acpi);
}

void CVelthorncascadeApp::EndForLogOff()
{
    const WaitBudget budget(kLogOffWaitMs);
    // What waits for nothing first: from here on the run's worker writes no record, starts no stress test
    // and does not restore management, the manual test's own end does nothing more, and the guard neither
    // pins nor starts again. Each tells the table states its cores ran before it.
    std::vector<std::vector<int>> statesBefore;
    if (m_pVoltageTestSession != nullptr)
        statesBefore.push_back(m_pVoltageTestSession->EndSession());
    statesBefore.push_back(ManualVoltageTestStatesForLogOff());
    if (m_pPowerSchemeGuard != nullptr)
        m_pPowerSchemeGuard->End();
    // Then the cores, before any power call, record delete or wait: the engine ends (from then on no thread
    // starts the governor or sets a test state, so nothing that still runs after the bounded waits below
    // can undo this), and every core of a test gets its table state back. Both wait for the engine's
    // locks, which a core's worker holds across a driver call: on a thread of their own, waited for within
    // half of the bound, so that a restore that hangs leaves the stress tests' stop the other half (it
    // goes on trying within the whole bound meanwhile).
    if (m_pCpuEngine != nullptr && m_engineEnd == nullptr) {
        CCpuEngine* engine = m_pCpuEngine;
        m_engineEnd.reset(new CBoundedCall([engine, statesBefore, budget] {
            engine->EndSession();
            RestoreTableStates(*engine, statesBefore, budget);
        }));
    }
    if (m_engineEnd != nullptr)
        m_engineEnd->WaitWithin(std::min(budget.LeftMs(), kLogOffWaitMs / 2));
    // The driver service's removal begins now, beside the rest, and is waited for last: stopping the service
    // may wait for the driver to unload while the engine still holds its device (whose handle goes on
    // working meanwhile), and removing its driver copy is tried again for a while. What is left at the end
    // of the bound goes at the end of the program, or with the next start (the service, and the copy by
    // its sweep).
    if (m_driverRemoval == nullptr)
        m_driverRemoval.reset(new CBoundedCall([] { UninstallDriverService(); }));
    // The configuration session's close and the resume record's delete begin now too: built here, in memory
    // (the save reads the engine's and the policies' tables, which this thread edits), and written on a
    // thread of their own, since a registry call may hang. A record write of the run's worker that finishes
    // after this deletes the record again itself.
    if (m_registryWrites == nullptr) {
        SessionCloseWrites writes = m_configStore.BuildSessionClose(m_restoreDefaultsAtExit);
        writes.deleteResumeRecord = true;
        m_registryWrites.reset(new CBoundedCall([writes] { CConfigStore::WriteSessionClose(writes); }));
    }
    // The saved Windows values go back on the guard's thread, while the run's and the manual test's stress
    // tests stop; then it is waited for within what is left.
    ScopedHandle guardStop;
    if (m_pPowerSchemeGuard != nullptr)
        guardStop = m_pPowerSchemeGuard->BeginStop();
    if (m_pVoltageTestSession != nullptr)
        m_pVoltageTestSession->EndForLogOff(budget.LeftMs());
    EndManualVoltageTestForLogOff(budget.LeftMs());
    if (guardStop.Valid())
        WaitDispatchingSentMessages(guardStop.Get(), budget.LeftMs());
    m_registryWrites->WaitWithin(budget.LeftMs());
    m_driverRemoval->WaitWithin(budget.LeftMs());
}

void CVelthorncascadeApp::RestoreTableStates(ICpuEngine& engine, const std::vector<std::vector<int>>& statesBefore,
                                             const WaitBudget& budget)
{
    // The governor, which would make a failed write again, has ended: the restore is tried again here.
    for (;;) {
        bool all = true;
        for (const std::vector<int>& states : statesBefore)
            if (!states.empty())
                all = engine.SetTableStates(states) && all;
        if (all || budget.LeftMs() == 0)
            return;
        ::Sleep(std::min(kRestoreRetryPauseMs, budget.LeftMs()));
    }
}

void CVelthorncascadeApp::WaitForLogOffCalls()
{
    if (m_engineEnd != nullptr)
        m_engineEnd->WaitWithin(INFINITE);
    if (m_driverRemoval != nullptr)
        m_driverRemoval->WaitWithin(INFINITE);
    m_driverRemoval.reset();
    if (m_registryWrites != nullptr)
        m_registryWrites->WaitWithin(INFINITE);
}

void CVelthorncascadeApp::ProbeThemeAndComposition()
{
    m_themeActive = 0;
    m_compositionEnabled = FALSE;
    if (m_isVistaOrLater)
        m_compositionEnabled = QueryCompositionEnabled();
    if (!IsThemeActiveForButtons()) {
        // No glass without a theme.
        m_compositionEnabled = FALSE;
        return;
    }
    m_themeActive = 1;
}

void CVelthorncascadeApp::UpdateStatusDisplay()
{
    CVelthorncascadeDlg* dialog = MainDialog();
    if (dialog == nullptr || dialog->m_pSheet == nullptr || m_pCpuEngine == nullptr)
        return;
    CStartPropertyPage& overview = dialog->m_pSheet->OverviewPage();
    if (overview.m_hWnd == nullptr)
        return;
    OverviewStatusInputs inputs;
    inputs.governorOn = m_pCpuEngine->IsGovernorOn() == 1;
    inputs.throttlingOn = m_pCpuEngine->ThrottlingOn();
    inputs.undervolted = AnyStateUndervolted(m_pCpuEngine->PStates(), m_pCpuEngine->DefaultPStates());
    if (m_pPolicyManager != nullptr) {
        inputs.perAppEnabled = m_pPolicyManager->m_perAppEnabled == 1;
        // The list is changed on this thread only; its lock keeps the monitor's reads consistent.
        EnterCriticalSection(m_pPolicyManager->Lock());
        inputs.applicationCount = m_pPolicyManager->m_applications.size();
        LeaveCriticalSection(m_pPolicyManager->Lock());
    }
    overview.ShowStatus(DescribeOverviewStatus(inputs));
}

void CVelthorncascadeApp::RefreshProfilePages()
{
    CVelthorncascadeDlg* dialog = MainDialog();
    if (dialog != nullptr && dialog->m_pSheet != nullptr)
        dialog->m_pSheet->RefreshProfilePages();
}

void CVelthorncascadeApp::StartPowerSchemeGuard()
{
    if (m_pPowerSchemeGuard == nullptr)
        return;
    if (m_isVistaOrLater && m_pPowerSchemeGuard->CanEnforce())
        m_pPowerSchemeGuard->Enforce();
    m_pPowerSchemeGuard->Start();
}

AppServices CVelthorncascadeApp::Services()
{
    AppServices services;
    services.engine = m_pCpuEngine;
    services.policies = m_pPolicyManager;
    services.config = &m_configStore;
    services.voltageTest = m_pVoltageTestSession;
    services.powerSchemeGuard = m_pPowerSchemeGuard;
    services.shell = this;
    return services;
}

void CVelthorncascadeApp::ResumeManagement()
{
    if (m_pPolicyManager != nullptr)
        m_pPolicyManager->ApplyProfile(m_pPolicyManager->CurrentPowerSource());
    if (m_pCpuEngine != nullptr && m_configStore.m_cpuManagementEnabled == 1) {
        StartPowerSchemeGuard();
        m_pCpuEngine->StartGovernor();
    }
}

bool CVelthorncascadeApp::SetManagement(bool on)
{
    // After the end of the log-on nothing starts again.
    if (m_pCpuEngine == nullptr || m_pCpuEngine->SessionEnded())
        return false;
    // The run's worker restores management as it was before the run at its end, and drives the guard
    // until then.
    if (RefuseWhileRunEnds(Services()))
        return false;
    if (!on) {
        m_pCpuEngine->StopGovernor();
        m_configStore.m_cpuManagementEnabled = 0;
        if (m_pPowerSchemeGuard != nullptr)
            m_pPowerSchemeGuard->Stop();  // writes the saved Windows values back
        UpdateStatusDisplay();
        return true;
    }
    if (m_pPolicyManager != nullptr)
        m_pPolicyManager->ApplyProfile(m_pPolicyManager->CurrentPowerSource());
    StartPowerSchemeGuard();
    m_configStore.m_cpuManagementEnabled = 1;
    m_pCpuEngine->StartGovernor();
    UpdateStatusDisplay();
    return true;
}

void CVelthorncascadeApp::SwitchThrottling()
{
    if (m_pCpuEngine == nullptr || m_pPolicyManager == nullptr)
        return;
    const bool onBattery = m_pCpuEngine->OnBattery();
    const int profileIndex = onBattery ? m_pPolicyManager->m_batteryProfile : m_pPolicyManager->m_acProfile;
    PowerProfile* profile =
        profileIndex >= 0 && static_cast<size_t>(profileIndex) < m_pPolicyManager->m_profiles.size()
            ? m_pPolicyManager->m_profiles[static_cast<size_t>(profileIndex)].get()
            : nullptr;
    const uint8_t switchedOn = m_pCpuEngine->ThrottlingOn() ? 0 : 1;
    if (switchedOn)
        m_pCpuEngine->EnableThrottling();
    else
        m_pCpuEngine->DisableThrottling();
    // The active profile remembers the switch; it is not applied again now.
    if (profile) {
        if (onBattery)
            profile->batteryThrottling = switchedOn;
        else
            profile->acThrottling = switchedOn;
    }
    UpdateStatusDisplay();
    RefreshProfilePages();
}

void CVelthorncascadeApp::ShowPowerMonitor()
{
    if (CVelthorncascadeDlg* dialog = MainDialog())
        dialog->ShowPowerMonitor();
}

void CVelthorncascadeApp::SetMainWindowStatus(const wchar_t* text)
{
    CVelthorncascadeDlg* dialog = MainDialog();
    if (dialog != nullptr && dialog->m_hWnd != nullptr)
        dialog->SetStatusBanner(text);
}

CVelthorncascadeDlg* CVelthorncascadeApp::MainDialog() const
{
    return dynamic_cast<CVelthorncascadeDlg*>(m_pMainWnd);
}
