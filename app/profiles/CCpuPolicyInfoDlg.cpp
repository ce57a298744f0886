/*
 * Fills a dialog from a speed policy that its owner sets through m_pPolicy before opening it.
 * CDialog::OnInitDialog binds the members to the template's controls through DoDataExchange, after
 * which the drop-downs are filled, ShowPolicy writes the values and PlaceAtCursor moves the
 * window. The order matters: ShowPolicy selects drop-down entries by index, so they have to exist
 * by then. The painting handlers turn the client area, the buttons and the labels without an id
 * white.
 */
#include "app/profiles/CCpuPolicyInfoDlg.h"

#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "app/profiles/PolicyViewPlacement.h"
#include "controls/WhiteBackground.h"
#include "engine/policy/SpeedPolicies.h"
#include "resources/resource.h"

namespace {

// Where the placeholder edit that takes the focus is kept, out of sight.
constexpr int kOutOfSight = -1000;

// An up/downgrade policy's name from the string table, else its English text.
CString UpDownPolicyName(const UpDownPolicyRow& row)
{
    CString name = LoadAppString(row.nameId);
    // A row whose id has no string in the loaded resources still gets a readable entry, so the
    // drop-down keeps one entry per table row.
    if (name.IsEmpty())
        name = row.name;
    return name;
}

void ShowNumber(CEdit& edit, int value)
{
    CString text;
    text.Format(L"%d", value);
    edit.SetWindowText(text);
}

}  // namespace

CCpuPolicyInfoDlg::CCpuPolicyInfoDlg() : CDialog(IDD_CPU_POLICY_INFO, nullptr) {}

CCpuPolicyInfoDlg::~CCpuPolicyInfoDlg() = default;

void CCpuPolicyInfoDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_INFO_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_INFO_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_INFO_BATTERY_INCREASE_TIME, m_batteryIncreaseTime);
    DDX_Control(exchange, IDC_INFO_AC_INCREASE_TIME, m_acIncreaseTime);
    DDX_Control(exchange, IDC_INFO_BATTERY_DECREASE_TIME, m_batteryDecreaseTime);
    DDX_Control(exchange, IDC_INFO_BATTERY_INCREASE_THRESHOLD, m_batteryIncreaseThreshold);
    DDX_Control(exchange, IDC_INFO_BATTERY_DECREASE_THRESHOLD, m_batteryDecreaseThreshold);
    DDX_Control(exchange, IDC_INFO_AC_DECREASE_TIME, m_acDecreaseTime);
    DDX_Control(exchange, IDC_INFO_AC_INCREASE_THRESHOLD, m_acIncreaseThreshold);
    DDX_Control(exchange, IDC_INFO_AC_DECREASE_THRESHOLD, m_acDecreaseThreshold);
    DDX_Control(exchange, IDC_INFO_BATTERY_UP_DOWN, m_batteryUpDown);
    DDX_Control(exchange, IDC_INFO_AC_UP_DOWN, m_acUpDown);
}

BOOL CCpuPolicyInfoDlg::OnInitDialog()
{
    // The base call comes first because it runs DoDataExchange; before that the icon, edit and
    // combo members have no window to work on.
    CDialog::OnInitDialog();
    ShowPageIcon(m_batteryIcon, IDI_BATTERY);
    ShowPageIcon(m_acIcon, IDI_AC_POWER);
    m_batteryIcon.SetTransparent();
    m_acIcon.SetTransparent();
    // Both drop-downs get the same entries in table order, which ShowPolicy counts on when it
    // selects by index.
    for (CComboBox* combo : {&m_batteryUpDown, &m_acUpDown})
        for (const UpDownPolicyRow& row : kUpDownPolicies)
            combo->AddString(UpDownPolicyName(row));
    if (m_pPolicy)
        ShowPolicy();
    PlaceAtCursor();
    // The placeholder is moved, not hidden, because a hidden control could not hold the focus.
    if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_INFO_OUT_OF_SIGHT))
        ::SetWindowPos(placeholder, nullptr, kOutOfSight, kOutOfSight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // TRUE leaves it to the dialog manager to focus the first control in the tab order.
    return TRUE;
}

void CCpuPolicyInfoDlg::PlaceAtCursor()
{
    // If the pointer or the window rectangle can't be read, the dialog stays where it was created.
    POINT cursor{};
    RECT window{};
    if (!::GetCursorPos(&cursor) || !::GetWindowRect(m_hWnd, &window))
        return;
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless cbSize is filled in first.
    monitor.cbSize = sizeof(monitor);
    // When the monitor can't be queried, the work area of the primary monitor takes its place, so
    // rcWork is not left as an empty rectangle.
    if (!::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    const RECT& work = monitor.rcWork;
    const ScreenPoint placed = PlaceAtPointer({cursor.x, cursor.y}, window.right - window.left,
                                              window.bottom - window.top,
                                              {work.left, work.top, work.right, work.bottom});
    SetWindowPos(nullptr, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCpuPolicyInfoDlg::ShowPolicy()
{
    // Does nothing without a policy or before the window exists, so it may be called at either
    // time.
    if (!m_pPolicy || !m_hWnd)
        return;
    const SpeedPolicyParams& battery = m_pPolicy->battery;
    const SpeedPolicyParams& ac = m_pPolicy->ac;
    ShowNumber(m_batteryIncreaseTime, battery.increaseTimeMs);
    ShowNumber(m_batteryDecreaseTime, battery.decreaseTimeMs);
    ShowNumber(m_batteryIncreaseThreshold, battery.increaseThreshold);
    ShowNumber(m_batteryDecreaseThreshold, battery.decreaseThreshold);
    ShowNumber(m_acIncreaseTime, ac.increaseTimeMs);
    ShowNumber(m_acDecreaseTime, ac.decreaseTimeMs);
    ShowNumber(m_acIncreaseThreshold, ac.increaseThreshold);
    ShowNumber(m_acDecreaseThreshold, ac.decreaseThreshold);
    ::CheckDlgButton(m_hWnd, IDC_INFO_BATTERY_SCALE, battery.scaleBySpeed ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_INFO_AC_SCALE, ac.scaleBySpeed ? BST_CHECKED : BST_UNCHECKED);
    // The policy value doubles as the drop-down index. This holds while the rows of
    // kUpDownPolicies stand in the order of their policy values, starting at 0, and the combos do
    // not sort their entries.
    m_batteryUpDown.SetCurSel(UpDownPolicyRowOf(battery.upDownPolicy).policy);
    m_acUpDown.SetCurSel(UpDownPolicyRowOf(ac.upDownPolicy).policy);
}

HBRUSH CCpuPolicyInfoDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (wnd && wnd->m_hWnd) {
        const int id = ::GetDlgCtrlID(wnd->m_hWnd);
        // The labels of the template have no id (-1, or 0xFFFF as a 16-bit id).
        if (IsButtonWindow(wnd->m_hWnd) || id == 0 || id == -1 || id == 0xFFFF) {
            // The colour fills the cells behind the text and the brush fills the rest of the
            // control, so both have to be white.
            dc->SetBkColor(kWhiteBackground);
            return WhiteBrush();
        }
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CCpuPolicyInfoDlg::OnEraseBkgnd(CDC* dc)
{
    FillClientWhite(*this, dc);
    // TRUE reports the background as erased, which keeps the default dialog colour from being
    // painted over the white.
    return TRUE;
}
