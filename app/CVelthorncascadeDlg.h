// The program's main window: a modal dialog (template 102) that runs for the whole time the program is in
// use. It hides to its notification-area icon instead of closing, starts hidden when the start-minimized
// setting is on, passes the engine's power-source messages to the policy manager, and closes the
// configuration session itself when Windows ends the log-on. The main property sheet fills the area
// between the logo band and the 50-pixel status band.
#ifndef TARNWICK_APP_CVELTHORNCASCADEDLG_H
#define TARNWICK_APP_CVELTHORNCASCADEDLG_H

#include <windows.h>
#include <shellapi.h>

#include "controls/labels/CBackgroundLogo.h"
#include "controls/labels/CStaticST.h"
#include "controls/glass/AeroSubclass.h"
#include "platform/afx/afx.h"

class CPowerMonitorSheet;
class CVelthorncascadeApp;
class MainPropertySheet;

// The icon's callback message (also sent by a second copy of the program) and the icon's id.
constexpr UINT WM_TRAYICON = WM_USER + 2;
constexpr UINT IDC_TRAYICON = 188;
// The modal result when Windows ended the log-on: the configuration session is then already closed.
constexpr int IDENDSESSION = 8888;

// Commands of the notification-area menu and the system menu's About item.
constexpr UINT ID_TRAY_SHOW = 32774;
constexpr UINT ID_TRAY_HIDE = 32775;
constexpr UINT ID_TRAY_EXIT = 32776;
constexpr UINT ID_TRAY_POWERMONITOR = 32779;
constexpr UINT IDM_ABOUTBOX = 16;

// Height of the status band at the bottom, in pixels.
constexpr int kStatusBandHeight = 50;
// A help text too long for the status band's lines is shown smaller, down to this height in pixels.
constexpr int kSmallestStatusFontHeight = 9;
// The window user data with which the glass subclassing passes a window over.
constexpr LONG_PTR kGlassPassOverTag = kAeroPassOverTag;

class CVelthorncascadeDlg : public CDialog {
public:
    explicit CVelthorncascadeDlg(CVelthorncascadeApp& app, CWnd* parent = nullptr);
    ~CVelthorncascadeDlg() override;

    // Shows a text in the status band (the editor pages' help texts reach it through the application).
    void SetStatusBanner(const wchar_t* text);
    // Opens the power monitor, or brings the open one (hidden or not) to the front ("Launch Power Monitor"
    // on the Overview page and the notification-area menu's "Power Monitor").
    void ShowPowerMonitor();
    // Adds (NIM_ADD) or removes (NIM_DELETE) the notification-area icon; false when the shell refused,
    // as it does where there is no notification area.
    bool NotifyIcon(DWORD message);
    // Re-probes the theme and desktop composition and sets up the glass band.
    void UpdateThemeAndGlass();
    // Brings the window out of the notification area: in front, with the focus.
    void ShowFromTray();
    // The notification-area menu at the cursor; its command comes back through OnCommand.
    void ShowTrayMenu();
    // Fills an empty popup menu with the notification-area menu's items.
    static void BuildTrayMenu(CMenu* menu, bool windowVisible);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    void OnDestroy() override;
    // Enter ends nothing: the main window is left only through Exit (or the end of the log-on).
    void OnOK() override;
    // Esc hides the window to the notification area, as the close box does.
    void OnCancel() override;

    // The window may become visible; while 0 every attempt to show it is suppressed.
    int m_mayBeShown = 0;
    // The children were tagged and the window handed to the glass subclassing.
    int m_glassTagged = 0;
    HICON m_hIcon = nullptr;
    CMFCVisualManager* m_pVisualManager = nullptr;
    // The main property sheet, made in OnInitDialog; deleted with this object.
    MainPropertySheet* m_pSheet = nullptr;
    // The power monitor, made with the sheet and deleted before it (its pages read the engine and hold the
    // policy manager's process list, which outlive the main window); its window exists only while the
    // monitor is open (shown, or hidden by "Exit Power Monitor").
    CPowerMonitorSheet* m_pPowerMonitor = nullptr;
    CBackgroundLogo m_logo;
    CStaticST m_statusText;
    CStaticST m_statusIcon;
    // The status text's fonts: the dialog's usual one, and a smaller one for a help text that would not
    // fit the band's lines in the usual one.
    CFont m_statusFont;
    CFont m_compactStatusFont;
    void FitStatusText(const wchar_t* text);
    // Where the main property sheet goes: the client area between the logo band and the status band.
    CRect m_sheetArea;
    // The icon is in the notification area now.
    bool m_iconShown = false;

    // The shell call behind NotifyIcon (tests count the icon's additions through it).
    using ShellNotifyIconFn = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
    static ShellNotifyIconFn s_shellNotifyIcon;
    // The message a new taskbar broadcasts ("TaskbarCreated"): the icons of the old one are gone.
    static UINT TaskbarCreatedMessage();

private:
    void HideToTray();
    void TagChildrenForGlass();
    void RefreshStatusLabels();
    void CloseSessionForLogOff();

    void CreateMainSheet();
    // The engine's WM_COREOFFTABLE: one warning naming every core that does not run what it was given.
    void WarnOfCoresOffTable();

    CVelthorncascadeApp& m_app;
    bool m_sessionClosed = false;
    // The cores' warning is up; a report came while it was, so it is shown again when closed.
    bool m_warningOffTable = false;
    bool m_offTableAgain = false;
};

#endif
