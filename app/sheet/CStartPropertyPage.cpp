/*
 * Shows the state of CPU management and routes the page's links to the application's shell, the
 * property sheet or a wizard. HasTarget is the common gate: HideCommandsWithoutTarget uses it to
 * hide links, and OnCommand uses it to pass a command on to the base class. Initialisation follows
 * a fixed order: management is resumed, the status line is set from the governor's state, an
 * interrupted voltage test may continue, and only then is the shell asked to refresh the status.
 * The header box is not a control but is painted along with the background.
 */
#include "app/sheet/CStartPropertyPage.h"

#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "app/sheet/MainPropertySheet.h"
#include "app/wizards/PowerOptimizationWizard.h"
#include "app/voltage/VoltageWizard.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/core/ICpuEngine.h"
#include "engine/session/VoltageTestSession.h"
#include "resources/resource.h"

namespace {

// The header box: its inset from the page's edges, its corner radius, its top band's height, the
// distance of its bottom below the hidden marker 1005, and the band's own corner radius.
constexpr int kBoxSideInset = 16;
constexpr int kBoxTopInset = 8;
constexpr int kBoxCorner = 5;
constexpr int kBandHeight = 24;
constexpr int kBoxBelowMarker = 12;
constexpr int kBandCorner = 4;
constexpr int kBandCornerPixels = 5;

// The rows below the status box: their link, and the icon and text that go with it.
struct CommandRow {
    UINT link;
    UINT icon;
    UINT text;
};
// Each row stands or falls with its link: when the link has no target, the icon and text are
// hidden with it.
constexpr CommandRow kCommandRows[] = {
    {IDC_LAUNCH_POWER_MONITOR, IDC_POWER_MONITOR_ICON, IDC_POWER_MONITOR_TEXT},
    {IDC_CONFIGURE_PROFILES, IDC_CONFIGURE_ICON, IDC_CONFIGURE_TEXT},
    {IDC_RESTORE_DEFAULTS, IDC_RESTORE_ICON, IDC_RESTORE_TEXT},
};
// Links beside the status values.
constexpr UINT kStatusLinks[] = {IDC_RUN_VOLTAGE_WIZARD, IDC_EDIT_PER_APP};

// FromHandlePermanent finds only windows that already have a lasting C++ object and creates no
// temporary one. The result is null when the parent has no such object or is another kind of
// window.
MainPropertySheet* SheetOf(const CWnd* page)
{
    return dynamic_cast<MainPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(page->m_hWnd)));
}

}  // namespace

CStartPropertyPage::CStartPropertyPage(const AppServices& services)
    : COurMFCPropertyPage(IDD_OVERVIEW),
      m_framePen(PS_SOLID, 1, kFrameColour), m_services(services)
{
}

CStartPropertyPage::~CStartPropertyPage() = default;

void CStartPropertyPage::DoDataExchange(CDataExchange* exchange)
{
    COurMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PER_APP_VALUE, m_perAppValue);
    DDX_Control(exchange, IDC_THROTTLING_VALUE, m_throttlingValue);
    DDX_Control(exchange, IDC_MANAGEMENT_VALUE, m_managementValue);
    DDX_Control(exchange, IDC_UNDERVOLT_VALUE, m_undervoltValue);
    DDX_Control(exchange, IDC_OVERVIEW_STATUS, m_statusLine);
    DDX_Control(exchange, IDC_POWER_MONITOR_ICON, m_monitorIcon);
    DDX_Control(exchange, IDC_CONFIGURE_ICON, m_configureIcon);
    DDX_Control(exchange, IDC_RESTORE_ICON, m_restoreIcon);
    DDX_Control(exchange, IDC_POWER_MONITOR_TEXT, m_monitorText);
    DDX_Control(exchange, IDC_CONFIGURE_TEXT, m_configureText);
    DDX_Control(exchange, IDC_RESTORE_TEXT, m_restoreText);
    DDX_Control(exchange, IDC_MANAGEMENT_LABEL, m_managementLabel);
    DDX_Control(exchange, IDC_UNDERVOLT_LABEL, m_undervoltLabel);
    DDX_Control(exchange, IDC_THROTTLING_LABEL, m_throttlingLabel);
    DDX_Control(exchange, IDC_PER_APP_LABEL, m_perAppLabel);
    DDX_Control(exchange, IDC_OVERVIEW_HEADER_BOTTOM, m_headerBottom);
    DDX_Control(exchange, IDC_RUN_VOLTAGE_WIZARD, m_voltageWizardLink);
    DDX_Control(exchange, IDC_SWITCH_MANAGEMENT, m_managementLink);
    DDX_Control(exchange, IDC_SWITCH_THROTTLING, m_throttlingLink);
    DDX_Control(exchange, IDC_EDIT_PER_APP, m_perAppLink);
    DDX_Control(exchange, IDC_LAUNCH_POWER_MONITOR, m_monitorLink);
    DDX_Control(exchange, IDC_CONFIGURE_PROFILES, m_configureLink);
    DDX_Control(exchange, IDC_RESTORE_DEFAULTS, m_restoreLink);
}

BOOL CStartPropertyPage::OnInitDialog()
{
    // The base initialisation attaches the control members through DoDataExchange; the font and
    // colour calls below need those windows.
    COurMFCPropertyPage::OnInitDialog();
    m_statusLine.SetTextColor(kTitleColour);
    m_statusLine.SetTransparent();
    m_statusLine.SetFont(&g_mediumFont);

    ShowPageIcon(m_monitorIcon, IDI_POWER_MONITOR);
    ShowPageIcon(m_configureIcon, IDI_CONFIGURE);
    ShowPageIcon(m_restoreIcon, IDI_RESTORE);
    for (CStaticST* value : {&m_perAppValue, &m_throttlingValue, &m_managementValue, &m_undervoltValue})
        value->SetFont(&g_boldFont);
    // Every label stands on the white page (the status line alone is transparent over its band).
    for (CStaticST* label : {&m_perAppValue, &m_throttlingValue, &m_managementValue, &m_undervoltValue, &m_monitorIcon,
                             &m_configureIcon, &m_restoreIcon, &m_monitorText, &m_configureText, &m_restoreText,
                             &m_managementLabel, &m_undervoltLabel, &m_throttlingLabel, &m_perAppLabel})
        label->SetBkColor(kWhiteBackground);
    HideCommandsWithoutTarget();

    // CPU management resumes as it was left: the loaded profile always, the guard and the governor only
    // when management was on at the last exit.
    IAppShell* shell = m_services.shell;
    // Management is resumed before the governor is queried, so that the status line tells the
    // state after the resume and not the one before it.
    if (shell)
        shell->ResumeManagement();
    // Only a result of exactly 1 counts as managing; without an engine the page says that it is
    // not managing.
    const bool managing = m_services.engine && m_services.engine->IsGovernorOn() == 1;
    ShowStatusLine(managing ? IDS_MANAGING : IDS_NOT_MANAGING);

    // A crashed voltage test that the user chose to resume goes on at once: the wizard runs here, before
    // the main window is shown, and this initialisation ends after it has closed.
    if (m_services.voltageTest && m_services.voltageTest->m_resume == 1)
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RUN_VOLTAGE_WIZARD, BN_CLICKED), 0);

    // Comes last so that the displayed values include both the resumed management and any voltages
    // that a continued test has changed.
    if (shell) {
        shell->UpdateStatusDisplay();
        shell->RefreshProfilePages();
    }
    return TRUE;
}

// Two links depend on pages that the sheet may lack; the other listed commands always have a
// target. An id that is not listed gives false, so a new command needs a case here as well as in
// OnCommand, or OnCommand hands it to the base class before reaching its own switch.
bool CStartPropertyPage::HasTarget(UINT command) const
{
    MainPropertySheet* sheet = SheetOf(this);
    switch (command) {
    case IDC_SWITCH_MANAGEMENT:
    case IDC_SWITCH_THROTTLING:
    case IDC_RUN_POWER_WIZARD:
    case IDC_RESTORE_DEFAULTS:
    case IDC_RUN_VOLTAGE_WIZARD:
        return true;
    case IDC_EDIT_PER_APP:
        return sheet && sheet->Page(MainPage::PerAppPolicies) != nullptr;
    case IDC_CONFIGURE_PROFILES:
        return sheet && sheet->Page(MainPage::Profiles) != nullptr;
    case IDC_LAUNCH_POWER_MONITOR:
        return true;
    default:
        return false;
    }
}

// A command row disappears as a whole, while beside a status value only the link goes and the
// value stays. An id without a control on the page is passed over.
void CStartPropertyPage::HideCommandsWithoutTarget()
{
    for (const CommandRow& row : kCommandRows) {
        if (HasTarget(row.link))
            continue;
        for (UINT id : {row.link, row.icon, row.text})
            if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
                ::ShowWindow(control, SW_HIDE);
    }
    for (UINT link : kStatusLinks)
        if (!HasTarget(link))
            if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(link)))
                ::ShowWindow(control, SW_HIDE);
}

// Sets the headline in the box's band, which is separate from the values that ShowStatus writes.
// The redraw makes the new text appear at once instead of at the next paint message.
void CStartPropertyPage::ShowStatusLine(UINT stringId)
{
    m_statusLine.SetWindowText(LoadAppString(static_cast<int>(stringId)));
    m_statusLine.RedrawWindow();
}

// The caller decides the texts and the management colour through string ids and a colour in the
// status; the page itself adds only the fixed throttling colour. The two switch links get new
// captions too, so that they match the state shown beside them.
void CStartPropertyPage::ShowStatus(const OverviewStatus& status)
{
    m_perAppValue.SetWindowText(LoadAppString(status.perApplication));
    m_managementValue.SetWindowText(LoadAppString(status.management));
    m_managementValue.SetTextColor(status.managementColour);
    m_managementLink.SetWindowText(LoadAppString(status.managementSwitch));
    m_throttlingValue.SetWindowText(LoadAppString(status.throttling));
    m_throttlingValue.SetTextColor(kStatusOnColour);
    m_throttlingLink.SetWindowText(LoadAppString(status.throttlingSwitch));
    m_undervoltValue.SetWindowText(LoadAppString(status.undervolting));
    // The redraws wait until all texts and colours are set, because the colours are set after the
    // texts they belong to.
    for (CWnd* changed : std::initializer_list<CWnd*>{&m_perAppValue, &m_managementValue, &m_managementLink,
                                                      &m_throttlingValue, &m_throttlingLink, &m_undervoltValue})
        changed->RedrawWindow();
}

// The gate comes before the switch, so a command without a target goes to the base class even if
// it was sent by some way other than its hidden link.
BOOL CStartPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT command = LOWORD(wParam);
    if (!HasTarget(command))
        return COurMFCPropertyPage::OnCommand(wParam, lParam);
    switch (command) {
    case IDC_SWITCH_MANAGEMENT:
        SwitchManagement();
        return TRUE;
    case IDC_SWITCH_THROTTLING:
        SwitchThrottling();
        return TRUE;
    case IDC_RUN_VOLTAGE_WIZARD:
        RunVoltageOptimizationWizard(this, m_services);
        // The run may have changed the voltages in force (the undervolting value).
        if (m_services.shell)
            m_services.shell->UpdateStatusDisplay();
        return TRUE;
    case IDC_EDIT_PER_APP:
        // The sheet pointer needs no test here: HasTarget has just returned true for this command,
        // which it does only when the sheet exists and holds the page. The same holds for the
        // profiles command below.
        SheetOf(this)->ShowPerAppPolicies();
        return TRUE;
    case IDC_CONFIGURE_PROFILES:
        SheetOf(this)->ShowProfiles();
        return TRUE;
    case IDC_LAUNCH_POWER_MONITOR:
        if (m_services.shell)
            m_services.shell->ShowPowerMonitor();
        return TRUE;
    case IDC_RESTORE_DEFAULTS:
        AskRestoreDefaults();
        return TRUE;
    case IDC_RUN_POWER_WIZARD: {
        // Without a shell the wizard is told that the system is older than Vista.
        RunPowerOptimizationWizard(this, m_services.shell && m_services.shell->OnVistaOrLater());
        return TRUE;
    }
    default:
        return COurMFCPropertyPage::OnCommand(wParam, lParam);
    }
}

// The new state is the opposite of what the governor reports now: 1 leads to switching off, any
// other value to switching on. When the shell does not carry out the change, the page keeps its
// old status line.
void CStartPropertyPage::SwitchManagement()
{
    if (!m_services.shell || !m_services.engine)
        return;
    const bool on = m_services.engine->IsGovernorOn() != 1;
    if (!m_services.shell->SetManagement(on))
        return;
    ShowStatusLine(on ? IDS_MANAGING : IDS_NOT_MANAGING);
    // Invalidates and erases the page with all its child controls and paints them before the call
    // returns, so the new state is visible at once.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (on)
        m_services.shell->UpdateStatusDisplay();
}

void CStartPropertyPage::AskRestoreDefaults()
{
    if (!m_services.shell)
        return;
    // The running program keeps its settings: the configuration and the remembered answers are deleted
    // when the configuration session closes at the orderly end.
    const ConfigQuestion question = {IDS_RESTORE_CAPTION,  IDS_IMPORTANT_WARNING,  IDS_RESTORE_CONTENT,
                                     IDS_RESTORE_QUESTION, IDS_KEEP_CONFIGURATION, IDS_RESET_CONFIGURATION};
    // Only the second answer, the one that resets, asks for the restore; any other outcome leaves
    // the configuration as it is.
    if (CAppPrompts().Ask(question) == kAnswerSecond)
        m_services.shell->RestoreDefaultsAtExit();
}

// The page keeps no throttling state of its own and draws nothing here; a new value and caption
// reach it through ShowStatus.
void CStartPropertyPage::SwitchThrottling()
{
    if (m_services.shell)
        m_services.shell->SwitchThrottling();
}

// Only buttons get their brush here. The labels were given a white background of their own in
// OnInitDialog.
HBRUSH CStartPropertyPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (HBRUSH white = WhiteBrushForButton(wnd))
        return white;
    return COurMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

// The box is drawn after the white fill, which would otherwise cover it, and uses the rectangle
// that the fill returns.
BOOL CStartPropertyPage::OnEraseBkgnd(CDC* dc)
{
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    const CRect client = FillClientWhite(*this, dc);
    DrawHeaderBox(dc, client);
    return TRUE;
}

// The box's lower edge follows a marker control in the dialog, so it moves with the layout instead
// of having a fixed height.
void CStartPropertyPage::DrawHeaderBox(CDC* dc, const CRect& client)
{
    CRect marker;
    m_headerBottom.GetWindowRect(&marker);
    // The marker's rectangle arrives in screen coordinates, while the box is drawn in the page's
    // client coordinates.
    ScreenToClient(&marker);
    // With a client area 500 wide starting at 0,0 and a marker whose bottom is at 150, the box
    // runs from 16,8 to 484,162 and the line under the band lies at y = 32.
    const CRect box(client.left + kBoxSideInset, client.top + kBoxTopInset, client.right - kBoxSideInset,
                    marker.bottom + kBoxBelowMarker);

    // The previous pen and brush are kept so that they can be selected again at the end; the
    // device context must not be left holding the page's own pen.
    CPen* previousPen = dc->SelectObject(&m_framePen);
    // With the null brush RoundRect draws only the outline and leaves the white inside untouched.
    CGdiObject* previousBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->RoundRect(&box, CPoint(kBoxCorner, kBoxCorner));
    dc->MoveTo(box.left, box.top + kBandHeight);
    dc->LineTo(box.right, box.top + kBandHeight);

    // The band: a green-to-white gradient inside the box's rounded top.
    CRgn band;
    // Starts one pixel inside the box so that the gradient does not paint over the frame.
    band.CreateRoundRectRgn(box.left + 1, box.top + 1, box.right - 1, box.top + kBandHeight, kBandCorner, kBandCorner);
    dc->SelectClipRgn(&band);
    // The gradient is a method of the program's own visual manager; under any other manager the
    // band is filled evenly with the gradient's left colour.
    auto* manager = dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance());
    const CRect bandRect(box.left + 1, box.top + 1, box.right - 1, box.top + kBandHeight);
    if (manager)
        manager->GradientFillRect(dc, bandRect, kBandGradientLeft, kWhiteBackground, GRADIENT_FILL_RECT_H);
    else
        dc->FillSolidRect(&bandRect, kBandGradientLeft);
    // The clip has to go before the corner pixels are set, since SetPixel has no effect outside
    // the clip region and those pixels fill the gap it leaves.
    dc->SelectClipRgn(nullptr);
    // The five steps draw a small angle in the upper left corner: 0 to 2 go right along the top
    // row at x offsets 1, 2 and 3, while 3 and 4 go down the first column at y offsets 2 and 3.
    for (int i = 0; i < kBandCornerPixels; ++i) {
        // The band's left corners, where the clip leaves a gap to the frame.
        dc->SetPixel(box.left + 1 + (i < 3 ? i : 0), box.top + 1 + (i < 3 ? 0 : i - 2), kBandEdgeColour);
    }
    if (previousBrush)
        dc->SelectObject(previousBrush);
    if (previousPen)
        dc->SelectObject(previousPen);
}
