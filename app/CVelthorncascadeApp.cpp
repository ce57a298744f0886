#include "app/CVelthorncascadeApp.h"

#include <commctrl.h>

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
    WaitForDriverRemoval();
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
    AcpiPssTable* acpi = m_pCpuEngine != nullptr ? m_pCpuEngine->AcpiTableToFree() : nullptr;
    delete m_pCpuEngine;
    m_pCpuEngine = nullptr;
    // A removal the end of the log-on began has ended first: one removal at a time.
    WaitForDriverRemoval();
    UninstallDriverService();
    FreeAcpiPssTable(acpi);
}

void CVelthorncascadeApp::EndForLogOff()
{
    const WaitBudget budget(kLogOffWaitMs);
    // The engine first: from here on no thread starts the governor or sets a test state, so whatever still
    // runs after the bounded waits below (a worker that did not stop) cannot undo what they restore.
    if (m_pCpuEngine != nullptr)
        m_pCpuEngine->EndSession();
    // Then the run's worker and the guard, neither of which waits: a worker inside a guard call (which may
    // hang in a power call) holds nothing they take. From here on the worker writes no record and starts no
    // stress test, and the guard neither pins nor starts again; it stops first, before the waits for workers
    // that may not stop. Its thread ends at once unless a power call hangs.
    if (m_pVoltageTestSession != nullptr)
        m_pVoltageTestSession->EndSession();
    if (m_pPowerSchemeGuard != nullptr) {
        m_pPowerSchemeGuard->End();
        m_pPowerSchemeGuard->StopWithin(budget.LeftMs());  // writes the saved Windows values back
    }
    if (m_pVoltageTestSession != nullptr)
        m_pVoltageTestSession->EndForLogOff(budget.LeftMs());
    EndManualVoltageTestForLogOff(budget.LeftMs());
    m_configStore.CloseSession(m_restoreDefaultsAtExit);
    // The driver service goes on a thread of its own, waited for only with what is left of the bound:
    // stopping it may wait for the driver to unload while the engine still holds its device, and removing
    // its driver copy is tried again for a while. What is left then goes at the end of the program, or
    // with the next start (the service, and the copy by its sweep).
    if (m_driverRemoval == nullptr)
        m_driverRemoval = ::CreateThread(nullptr, 0, &RemoveDriverServiceThread, nullptr, 0, nullptr);
    if (m_driverRemoval != nullptr)
        WaitDispatchingSentMessages(m_driverRemoval, budget.LeftMs());
}

DWORD WINAPI CVelthorncascadeApp::RemoveDriverServiceThread(LPVOID)
{
    UninstallDriverService();
    return 0;
}

void CVelthorncascadeApp::WaitForDriverRemoval()
{
    if (m_driverRemoval == nullptr)
        return;
    ::WaitForSingleObject(m_driverRemoval, INFINITE);
    ::CloseHandle(m_driverRemoval);
    m_driverRemoval = nullptr;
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
