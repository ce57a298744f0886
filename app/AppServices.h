// What the main sheet, its pages and the windows they open use, handed to them when they are made: the
// engine through its interface, ICpuEngine (read in copies, changed through setters), the policy manager,
// the configuration store, the voltage-test session, the power-scheme guard, and the application's side
// (IAppShell): the status shown on the Overview page, the switch of CPU management, the power monitor's
// launch.
// Only the application object, the main window and the sheet's creation reach the application itself.
#ifndef TARNWICK_APP_APPSERVICES_H
#define TARNWICK_APP_APPSERVICES_H

class CConfigStore;
class CPolicyManager;
class CPowerSchemeGuard;
class CProfileListDlg;
class CVoltageTestSession;
class ICpuEngine;

// The application's side, the one place the pages tell of a change and ask for what spans windows.
class IAppShell {
public:
    virtual ~IAppShell() = default;

    // Shows on the Overview page what the engine and the policy manager now do.
    virtual void UpdateStatusDisplay() = 0;
    // Each profile page shows its profile anew.
    virtual void RefreshProfilePages() = 0;
    // Shows a text in the main window's status band, while the main window exists.
    virtual void SetMainWindowStatus(const wchar_t* text) = 0;
    // On Windows Vista and later with the power-scheme functions bound: enforce once, then start the guard.
    virtual void StartPowerSchemeGuard() = 0;
    // CPU management as at the last exit: the loaded profile always, the guard and the governor only when
    // management was on then.
    virtual void ResumeManagement() = 0;
    // Switches CPU management on (the profile in force, the guard, the governor) or off (the governor
    // stopped, the saved Windows power values back), remembers it and refreshes the status. False, after
    // telling the user why, while a voltage optimization run is still ending (nothing is changed).
    virtual bool SetManagement(bool on) = 0;
    // Switches clock modulation over; the active profile remembers the switch.
    virtual void SwitchThrottling() = 0;
    // Opens the power monitor, or brings the open one to the front.
    virtual void ShowPowerMonitor() = 0;
    // The configuration goes back to its defaults when the program ends.
    virtual void RestoreDefaultsAtExit() = 0;
    // The Profiles page's P-state list while it exists (null otherwise); it tells when it comes and goes.
    virtual void SetProfileList(CProfileListDlg* list) = 0;
    virtual CProfileListDlg* ProfileList() const = 0;
    virtual bool OnVistaOrLater() const = 0;
    virtual bool ThemeActive() const = 0;
};

struct AppServices {
    ICpuEngine* engine = nullptr;
    CPolicyManager* policies = nullptr;
    CConfigStore* config = nullptr;
    CVoltageTestSession* voltageTest = nullptr;
    CPowerSchemeGuard* powerSchemeGuard = nullptr;
    IAppShell* shell = nullptr;
};

#endif
