#include "app/CVelthorncascadeDlg.h"

#include <cwchar>

#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "controls/dialogs/ShowTaskMessageBox.h"
#include "app/AppPrompts.h"
#include "app/AppTexts.h"
#include "app/CVelthorncascadeApp.h"
#include "app/DesktopComposition.h"
#include "app/StartupRules.h"
#include "app/monitor/CPowerMonitorSheet.h"
#include "app/sheet/MainPropertySheet.h"
#include "engine/core/ICpuEngine.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif
#ifndef WM_DWMNCRENDERINGCHANGED
#define WM_DWMNCRENDERINGCHANGED 0x031F
#endif

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr size_t kTipLength = 128;  // characters of the tip, terminator included

using ChangeWindowMessageFilterFn = BOOL(WINAPI*)(UINT, DWORD);
constexpr DWORD kMessageFilterAdd = 1;  // MSGFLT_ADD

// The program runs elevated (it loads a driver); from Windows Vista on, messages from the unelevated
// taskbar reach it only when let through.
void AllowMessageFromShell(UINT message)
{
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto allow = user32 ? reinterpret_cast<ChangeWindowMessageFilterFn>(
                              reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter")))
                        : nullptr;
    if (allow != nullptr)
        allow(message, kMessageFilterAdd);
}

// A fresh copy of an icon resource, for a label that owns and destroys its icon.
HICON LoadOwnedIcon(UINT id)
{
    return static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

struct GlassTagging {
    HWND skipped;
};

BOOL CALLBACK TagForGlass(HWND child, LPARAM param)
{
    if (child != reinterpret_cast<GlassTagging*>(param)->skipped)
        ::SetWindowLongPtrW(child, GWLP_USERDATA, kGlassPassOverTag);
    return TRUE;
}

}  // namespace

CVelthorncascadeDlg::ShellNotifyIconFn CVelthorncascadeDlg::s_shellNotifyIcon = ::Shell_NotifyIconW;

UINT CVelthorncascadeDlg::TaskbarCreatedMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

CVelthorncascadeDlg::CVelthorncascadeDlg(CVelthorncascadeApp& app, CWnd* parent)
    : CDialog(IDD_TARNWICK_DIALOG, parent), m_app(app)
{
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_TARNWICK));
}

CVelthorncascadeDlg::~CVelthorncascadeDlg()
{
    delete m_pPowerMonitor;
    delete m_pSheet;
}

void CVelthorncascadeDlg::ShowPowerMonitor()
{
    if (m_pPowerMonitor)
        m_pPowerMonitor->Open();
}

void CVelthorncascadeDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_LOGO, m_logo);
    DDX_Control(exchange, IDC_STATUS_TEXT, m_statusText);
    DDX_Control(exchange, IDC_STATUS_ICON, m_statusIcon);
}

BOOL CVelthorncascadeDlg::OnInitDialog()
{
    m_pVisualManager = CMFCVisualManager::GetInstance();
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        const CString about = LoadAppString(IDS_ABOUTBOX);
        if (!about.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetFont(&g_messageFont);

    ::SetWindowLongPtrW(m_statusIcon.m_hWnd, GWLP_USERDATA, kGlassPassOverTag);
    m_statusIcon.SetIcon(LoadOwnedIcon(IDI_STATUS));
    m_statusIcon.SetTransparent();
    m_statusIcon.ShowWindow(SW_HIDE);

    CRect logoRect;
    m_logo.GetWindowRect(&logoRect);
    ScreenToClient(&logoRect);
    m_logo.ModifyStyle(0, WS_VISIBLE | SS_BITMAP);
    m_logo.SetBitmap(m_logo.LogoBitmap());

    GetClientRect(&m_sheetArea);
    m_sheetArea.top = logoRect.bottom;
    m_sheetArea.bottom -= kStatusBandHeight;

    // Its Overview page applies the loaded profile and may switch CPU management on right here.
    CreateMainSheet();
    // After the sheet, so that the glass tagging reaches the sheet and its first page too.
    UpdateThemeAndGlass();

    RefreshStatusLabels();
    m_app.UpdateStatusDisplay();

    AllowMessageFromShell(TaskbarCreatedMessage());
    NotifyIcon(NIM_ADD);

    // From here until WM_DESTROY the engine's power-source thread may send its messages to this window.
    if (ICpuEngine* engine = m_app.Services().engine)
        engine->SetNotifyWindow(m_hWnd);
    return TRUE;
}

void CVelthorncascadeDlg::CreateMainSheet()
{
    const AppServices services = m_app.Services();
    if (!m_pPowerMonitor)
        m_pPowerMonitor = new CPowerMonitorSheet(services);  // its window is made when it is first opened
    m_pSheet = new MainPropertySheet(services);
    if (!m_pSheet->Create(this, WS_CHILD | WS_TABSTOP | DS_CONTROL)) {
        delete m_pSheet;
        m_pSheet = nullptr;
        return;
    }
    // A navigation column made wider for its captions widens the window, so that the pages keep their width.
    if (const int extra = m_pSheet->NavigationExtraWidth(); extra > 0) {
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width() + extra, window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_sheetArea.right += extra;
    }
    m_pSheet->MoveWindow(&m_sheetArea);
    m_pSheet->ShowWindow(SW_SHOW);
}

LRESULT CVelthorncascadeDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == TaskbarCreatedMessage() && msg != 0) {
        // A new taskbar (Explorer restarted) has none of the old icons.
        NotifyIcon(NIM_ADD);
        return 0;
    }
    switch (msg) {
    case WM_POWERSOURCECHANGED:
        if (m_app.m_pPolicyManager != nullptr)
            m_app.m_pPolicyManager->ApplyProfile(PowerSourceOfMessage(static_cast<long long>(lParam)));
        break;
    case WM_COREOFFTABLE:
        WarnOfCoresOffTable();
        return 0;
    case WM_TRAYICON:
        if (lParam == WM_CONTEXTMENU || lParam == WM_RBUTTONDOWN) {
            ShowTrayMenu();
            break;
        }
        if (lParam == WM_LBUTTONDBLCLK && wParam == IDC_TRAYICON) {
            ShowFromTray();
            return 1;
        }
        break;
    case WM_DEVMODECHANGE:
    case WM_DISPLAYCHANGE:
    case WM_DWMCOMPOSITIONCHANGED:
    case WM_DWMNCRENDERINGCHANGED:
        UpdateThemeAndGlass();
        break;
    case WM_THEMECHANGED:
        UpdateThemeAndGlass();
        return 1;
    case WM_POWERBROADCAST:
        if (wParam != PBT_APMRESUMEAUTOMATIC)
            break;
        [[fallthrough]];
    case WM_USERCHANGED:
        // The icon may be lost after a user change or a resume; the load history spans the gap.
        NotifyIcon(NIM_DELETE);
        NotifyIcon(NIM_ADD);
        if (ICpuEngine* engine = m_app.Services().engine)
            engine->ResetLoadHistory();
        break;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(m_hIcon);
    case WM_QUERYENDSESSION:
        // Only a question: another program may still veto the end, so nothing is closed yet.
        break;
    case WM_ENDSESSION:
        if (wParam != FALSE)
            CloseSessionForLogOff();
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void CVelthorncascadeDlg::WarnOfCoresOffTable()
{
    ICpuEngine* engine = m_app.Services().engine;
    if (engine == nullptr)
        return;
    if (m_warningOffTable) {
        m_offTableAgain = true;  // shown again once the open warning is closed
        return;
    }
    m_warningOffTable = true;
    do {
        m_offTableAgain = false;
        // Read when shown: a core written since the report runs its state again and is not named.
        const std::vector<CoreOffTable> cores = engine->CoresOffTable();
        if (cores.empty())
            break;
        ShowTaskMessageBox(CoresOffTableText(cores).c_str(), kCoresOffTableCaption, MB_OK | MB_ICONWARNING);
    } while (m_offTableAgain);
    m_warningOffTable = false;
}

void CVelthorncascadeDlg::CloseSessionForLogOff()
{
    if (m_sessionClosed)
        return;
    m_sessionClosed = true;
    m_app.EndForLogOff();
    EndDialog(IDENDSESSION);
}

BOOL CVelthorncascadeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menu commands carry no control.
    if (lParam == 0) {
        switch (LOWORD(wParam)) {
        case ID_TRAY_HIDE:
            HideToTray();
            return TRUE;
        case ID_TRAY_SHOW:
            ShowFromTray();
            return TRUE;
        case ID_TRAY_EXIT:
            EndDialog(0);
            return TRUE;
        case ID_TRAY_POWERMONITOR:
            ShowPowerMonitor();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CVelthorncascadeDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        if (m_pSheet && m_pSheet->m_hWnd)
            m_pSheet->ShowAbout();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CVelthorncascadeDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    dc.DrawIcon((client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2, m_hIcon);
}

BOOL CVelthorncascadeDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CRect band(client.left, client.bottom - kStatusBandHeight, client.right, client.bottom);
    dc->FillSolidRect(CRect(client.left, client.top, client.right, band.top), kWhiteBackground);
    if (m_app.m_compositionEnabled && m_app.m_themeActive)
        dc->FillSolidRect(&band, kBlack);  // the glass shows through black
    else if (m_pVisualManager != nullptr)
        dc->FillRect(&band, &m_pVisualManager->GetDlgBackBrush(this));
    else
        dc->FillRect(&band, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

void CVelthorncascadeDlg::OnSize(UINT type, int cx, int cy)
{
    if (type == SIZE_MINIMIZED) {
        m_mayBeShown = 0;
        ShowWindow(SW_HIDE);
        return;
    }
    CDialog::OnSize(type, cx, cy);
}

void CVelthorncascadeDlg::OnClose()
{
    HideToTray();
}

void CVelthorncascadeDlg::OnOK()
{
}

void CVelthorncascadeDlg::OnCancel()
{
    HideToTray();
}

void CVelthorncascadeDlg::HideToTray()
{
    // Minimising hides the window through WM_SIZE.
    m_mayBeShown = 0;
    ShowWindow(SW_MINIMIZE);
}

void CVelthorncascadeDlg::ShowFromTray()
{
    m_mayBeShown = 1;
    ShowWindow(SW_RESTORE);
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
    SetFocus();
}

void CVelthorncascadeDlg::OnWindowPosChanging(WINDOWPOS* pos)
{
    if (!m_mayBeShown)
        pos->flags &= ~SWP_SHOWWINDOW;
    CDialog::OnWindowPosChanging(pos);
}

void CVelthorncascadeDlg::OnDestroy()
{
    if (ICpuEngine* engine = m_app.Services().engine)
        engine->SetNotifyWindow(nullptr);
    NotifyIcon(NIM_DELETE);
    CDialog::OnDestroy();
}

bool CVelthorncascadeDlg::NotifyIcon(DWORD message)
{
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    data.hWnd = m_hWnd;
    data.uID = IDC_TRAYICON;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYICON;
    data.hIcon = m_hIcon;
    // lstrcpyn: msvcrt.dll of Windows XP has no wcsncpy_s.
    ::lstrcpynW(data.szTip, LoadAppString(IDS_TRAY_TIP), static_cast<int>(kTipLength));
    // Where there is no notification area the shell refuses; the window works on, and the icon comes
    // when a taskbar announces itself.
    const bool done = s_shellNotifyIcon(message, &data) != FALSE;
    if (message == NIM_ADD)
        m_iconShown = done;
    else if (message == NIM_DELETE)
        m_iconShown = false;
    return done;
}

void CVelthorncascadeDlg::BuildTrayMenu(CMenu* menu, bool windowVisible)
{
    if (windowVisible)
        menu->AppendMenu(MF_STRING, ID_TRAY_HIDE, kTrayHideText);
    else
        menu->AppendMenu(MF_STRING, ID_TRAY_SHOW, kTrayShowText);
    menu->AppendMenu(MF_STRING, ID_TRAY_POWERMONITOR, kTrayPowerMonitorText);
    menu->AppendMenu(MF_STRING, ID_TRAY_EXIT, kTrayExitText);
}

void CVelthorncascadeDlg::ShowTrayMenu()
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildTrayMenu(&menu, IsWindowVisible() != FALSE);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    SetForegroundWindow();
    menu.TrackPopupMenu(TPM_BOTTOMALIGN, cursor.x, cursor.y, this);
    // Without a message after it, a menu of a background window does not close on the next click.
    PostMessage(WM_NULL);
}

void CVelthorncascadeDlg::SetStatusBanner(const wchar_t* text)
{
    m_statusText.ShowWindow(SW_HIDE);
    FitStatusText(text);
    m_statusText.SetWindowText(text);
    m_statusText.SetTransparent();
    m_statusText.RedrawWindow();
    m_statusIcon.ShowWindow(SW_HIDE);
    m_statusIcon.SetIcon(LoadOwnedIcon(IDI_STATUS));
    m_statusIcon.SetTransparent();
    m_statusIcon.RedrawWindow();
    m_statusIcon.ShowWindow(SW_SHOW);
    m_statusText.ShowWindow(SW_SHOW);
}

void CVelthorncascadeDlg::FitStatusText(const wchar_t* text)
{
    if (!m_statusText.m_hWnd)
        return;
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    if (!m_statusFont.m_hObject)
        m_statusFont.CreateFontIndirect(&font);
    CRect box;
    m_statusText.GetClientRect(&box);
    CClientDC dc(&m_statusText);
    auto fits = [&](HGDIOBJ candidate) {
        CRect needed = box;
        HGDIOBJ previous = ::SelectObject(dc.m_hDC, candidate);
        dc.DrawText(text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        ::SelectObject(dc.m_hDC, previous);
        return needed.Height() <= box.Height() && needed.Width() <= box.Width();
    };
    if (fits(m_statusFont.m_hObject)) {
        m_statusText.SetFont(&m_statusFont, FALSE);
        return;
    }
    // The same face a pixel smaller at a time, down to the smallest readable size. Its width follows its
    // height (a width kept from the stock font would squeeze the letters).
    const int usualHeight = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    font.lfWidth = 0;
    for (int height = usualHeight - 1; height >= kSmallestStatusFontHeight; --height) {
        font.lfHeight = -height;
        m_compactStatusFont.DeleteObject();
        m_compactStatusFont.CreateFontIndirect(&font);
        if (fits(m_compactStatusFont.m_hObject))
            break;
    }
    m_statusText.SetFont(&m_compactStatusFont, FALSE);
}

void CVelthorncascadeDlg::UpdateThemeAndGlass()
{
    if (!IsThemeActiveForButtons()) {
        m_app.m_themeActive = 0;
        m_app.m_compositionEnabled = FALSE;
    } else {
        m_app.m_themeActive = 1;
        if (m_app.m_isVistaOrLater) {
            m_app.m_compositionEnabled = QueryCompositionEnabled();
            if (m_app.m_compositionEnabled)
                ExtendGlassAtBottom(m_hWnd, kStatusBandHeight);
        }
        if (!m_glassTagged) {
            TagChildrenForGlass();
            // With composition on, the window is handed to the glass subclassing, which repaints the
            // untagged status text on glass. Without composition, or when the subclassing failed (it then
            // leaves nothing behind), the tagging and the hand-over are repeated at the next theme or
            // composition change.
            if (m_app.m_compositionEnabled && AeroAutoSubclass(m_hWnd))
                m_glassTagged = 1;
        }
    }
    RefreshStatusLabels();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr)
        m_pSheet->RefreshCustomPage();
}

void CVelthorncascadeDlg::TagChildrenForGlass()
{
    GlassTagging tagging{m_statusText.m_hWnd};
    ::EnumChildWindows(m_hWnd, TagForGlass, reinterpret_cast<LPARAM>(&tagging));
}

void CVelthorncascadeDlg::RefreshStatusLabels()
{
    m_statusText.SetTransparent();
    m_statusIcon.SetTransparent();
    m_statusText.RedrawWindow();
    m_statusIcon.RedrawWindow();
}
