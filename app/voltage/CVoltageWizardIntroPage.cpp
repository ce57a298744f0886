/*
 * Offers three test lengths and passes the chosen minutes per voltage to the session. OnInitDialog
 * prepares the texts, and each length's caption carries a run estimate worked out from the
 * session's test count. A radio click goes from OnCommand through its handler to TakeMinutes,
 * which writes into the session. The painting code asks WhitePage each time, so that the page, the
 * header icon and the controls agree on one background.
 */
#include "app/voltage/CVoltageWizardIntroPage.h"

#include <algorithm>

#include "app/PageIcon.h"
#include "app/voltage/VoltageWizard.h"
#include "app/voltage/VoltageWizardRules.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "engine/session/VoltageTestSession.h"
#include "resources/resource.h"

namespace {

constexpr int kWarningFrameMargin = 10;

CRect ChildRect(CWnd* page, int id)
{
    CRect r;
    ::GetWindowRect(::GetDlgItem(page->m_hWnd, id), &r);
    page->ScreenToClient(&r);
    return r;
}

}  // namespace

CVoltageWizardIntroPage::CVoltageWizardIntroPage(const AppServices& services)
    : CPropertyPage(IDD_VWIZ_INTRO), m_services(services)
{
}

void CVoltageWizardIntroPage::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VWIZ_WARNING, m_warningText);
    DDX_Control(exchange, IDC_VWIZ_WARNING_ICON, m_warningIcon);
    DDX_Control(exchange, IDC_VWIZ_HEADER_ICON, m_headerIcon);
}

bool CVoltageWizardIntroPage::WhitePage() const { return WizardPagesWhite(m_services); }

BOOL CVoltageWizardIntroPage::OnInitDialog()
{
    m_headerTitle.LoadString(IDS_VOLTAGE_WIZARD);
    m_pSession = m_services.voltageTest;
    m_pVisualManager = CMFCVisualManager::GetInstance();
    CPropertyPage::OnInitDialog();

    // WM_SETFONT hands over no ownership: the controls keep using g_boldFont's handle, so that
    // font must outlive them.
    for (int id : {IDC_VWIZ_BRIEF, IDC_VWIZ_STANDARD, IDC_VWIZ_ULTRA_SAFE, IDC_VWIZ_QUESTION})
        ::SendDlgItemMessageW(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_boldFont.m_hObject), TRUE);
    ShowPageIcon(m_warningIcon, IDI_TASK_WARNING);
    m_warningIcon.ShowWindow(SW_SHOW);
    ShowPageIcon(m_headerIcon, IDI_VOLTAGE);
    m_headerIcon.ShowWindow(SW_SHOW);

    // Without a session the estimates are worked out for 0 tests.
    const int tests = m_pSession != nullptr ? m_pSession->m_totalTests.load() : 0;
    for (const WizardTestLength& length : kWizardTestLengths) {
        CString format, caption;
        format.LoadString(length.captionStringId);
        caption.Format(format, FormatEstimatedDuration(EstimatedRunSeconds(tests, length)).c_str());
        SetDlgItemText(length.radioId, caption);
    }
    CString warning;
    warning.LoadString(IDS_WIZARD_WARNING);
    m_warningText.SetWindowText(warning);
    // Transparent, so that the gradient frame OnEraseBkgnd draws behind the text and the icon
    // shows through.
    m_warningText.SetTransparent();
    m_warningIcon.SetTransparent();
    m_warningText.ShowWindow(SW_SHOW);
    ::CheckRadioButton(m_hWnd, IDC_VWIZ_BRIEF, IDC_VWIZ_ULTRA_SAFE, IDC_VWIZ_STANDARD);
    m_headerIcon.SetBkColor(WizardPageColour(WhitePage()));
    return TRUE;
}

BOOL CVoltageWizardIntroPage::OnSetActive()
{
    if (CPropertySheet* sheet = GetParentSheet())
        sheet->SetWizardButtons(PSWIZB_NEXT);
    SetWizardHeaderTitle(this, m_pageIndex, m_headerTitle);
    return CPropertyPage::OnSetActive();
}

BOOL CVoltageWizardIntroPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_VWIZ_BRIEF: OnBriefTest(); return TRUE;
        case IDC_VWIZ_STANDARD: OnStandardTest(); return TRUE;
        case IDC_VWIZ_ULTRA_SAFE: OnUltraSafeTest(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CVoltageWizardIntroPage::OnBriefTest() { TakeMinutes(IDC_VWIZ_BRIEF); }
void CVoltageWizardIntroPage::OnStandardTest() { TakeMinutes(IDC_VWIZ_STANDARD); }
void CVoltageWizardIntroPage::OnUltraSafeTest() { TakeMinutes(IDC_VWIZ_ULTRA_SAFE); }

void CVoltageWizardIntroPage::TakeMinutes(int radioId)
{
    // The click counts only if the button is now checked. Checking a radio from code, as
    // OnInitDialog does, sends no BN_CLICKED and so does not reach this method.
    if (m_pSession == nullptr || ::IsDlgButtonChecked(m_hWnd, radioId) != BST_CHECKED)
        return;
    for (const WizardTestLength& length : kWizardTestLengths)
        if (length.radioId == radioId)
            m_pSession->m_minutesPerVoltage = length.minutes;
}

BOOL CVoltageWizardIntroPage::OnEraseBkgnd(CDC* dc)
{
    FillWizardPage(*this, dc, WhitePage());
    // The cast gives null when another visual manager is in use, and the frame is then left out.
    // The page is filled first because the frame is drawn on top of it.
    if (auto* manager = dynamic_cast<COurVisualManager*>(m_pVisualManager)) {
        const CRect icon = ChildRect(this, IDC_VWIZ_WARNING_ICON);
        const CRect text = ChildRect(this, IDC_VWIZ_WARNING);
        // The frame encloses both controls: with the icon at 20 to 52 and the text at 10 to 60
        // vertically, it is given 10 to 60. Its left comes from the icon and its right from the
        // text, so the icon has to stand left of the text.
        manager->DrawRoundedGradientFrame(
            dc, CRect(icon.left, std::min(icon.top, text.top), text.right, std::max(icon.bottom, text.bottom)),
            kWarningFrameMargin);
    }
    return TRUE;
}

HBRUSH CVoltageWizardIntroPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The radio buttons and the question stand on the page's own background.
    constexpr UINT kStatic = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;
    // MFC passes the control type as the message's offset from WM_CTLCOLORMSGBOX: 6 for static
    // controls, 3 for buttons.
    constexpr UINT kButton = WM_CTLCOLORBTN - WM_CTLCOLORMSGBOX;
    if (WhitePage() && (ctlColor == kStatic || ctlColor == kButton)) {
        dc->SetBkColor(RGB(255, 255, 255));
        // A stock brush belongs to the system, so it needs no member to hold it and no deletion.
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}
