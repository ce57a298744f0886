/*
 * Lays out and runs the profile page around an embedded P-state list. OnInitDialog loads the
 * controls from the policy manager, places the list between a marker control and the wizard link,
 * and then fits the column captions to it. The profile and per-application handlers store a choice
 * in the manager first, then let it apply a profile where one is due, and finally ask the shell to
 * refresh its status. Painting takes the places of the band and the line from the captions and the
 * section head, so it follows what AlignCaptions set.
 */
#include "app/sheet/CProfilesPage.h"

#include <algorithm>
#include <array>

#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "app/profiles/CProfileListDlg.h"
#include "app/sheet/MainPropertySheet.h"
#include "app/voltage/VoltageWizard.h"
#include "controls/COurVisualManager.h"
#include "controls/SharedFonts.h"
#include "controls/WhiteBackground.h"
#include "engine/config/ConfigMessages.h"
#include "engine/core/ICpuEngine.h"
#include "engine/policy/PolicyManager.h"
#include "resources/resource.h"

namespace {

// The band behind the column captions reaches this far beyond them, from the page's edges less 8 pixels.
constexpr int kBandInset = 8;
constexpr int kBandOutset = 4;
constexpr COLORREF kBandLeftColour = RGB(192, 225, 255);
// The line after the section head: 4 pixels from its text, up to 16 pixels before the page's edge, 4
// pixels above the head's bottom.
constexpr COLORREF kLineColour = 0xEACABD;
constexpr int kLineGap = 4;
constexpr int kLineRightInset = 16;

// The captions' ids, by column.
constexpr int kCaptionIds[kRowColumnCount] = {IDC_CAPTION_ENABLED,    IDC_CAPTION_ACPI,      IDC_CAPTION_STATE_TYPE,
                                              IDC_CAPTION_MULTIPLIER, IDC_CAPTION_VOLTAGE,   IDC_CAPTION_FREQUENCY,
                                              IDC_CAPTION_TEST};

constexpr wchar_t kUnlockQuestionKey[] = L"ReriZar_UnlockVoltageQuestion";
constexpr ConfigQuestion kUnlockQuestion = {IDS_UNLOCK_CAPTION,  IDS_IMPORTANT_WARNING, IDS_UNLOCK_CONTENT,
                                            IDS_UNLOCK_QUESTION, IDS_UNLOCK_NO,         IDS_UNLOCK_YES};

// Returns null when the parent window has no permanent wrapper or is not a MainPropertySheet,
// because dynamic_cast passes a null on; callers test the result before using the sheet.
MainPropertySheet* SheetOf(const CWnd* page)
{
    return dynamic_cast<MainPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(page->m_hWnd)));
}

// Names are added in the order of kProfileNameIds, so a position in the box is a profile index,
// which the handlers store unchanged. An index out of range shows as balanced here, while the
// manager's own value stays as it was.
void FillProfileNames(CComboBox& combo, int selected)
{
    combo.ResetContent();
    for (int id : kProfileNameIds)
        combo.AddString(LoadAppString(id));
    combo.SetCurSel(IsProfileIndex(selected) ? selected : kBalancedProfile);
}

}  // namespace

CProfilesPage::CProfilesPage(const AppServices& services)
    : COurMFCPropertyPage(IDD_PROFILES), m_linePen(PS_SOLID, 1, kLineColour), m_services(services)
{}

// Defined here because the header only forward-declares CProfileListDlg, and the unique_ptr that
// holds it needs the complete type to delete it.
CProfilesPage::~CProfilesPage() = default;

void CProfilesPage::DoDataExchange(CDataExchange* exchange)
{
    COurMFCPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PROFILES_TITLE, m_title);
    DDX_Control(exchange, IDC_PROFILES_EXPLANATION, m_explanation);
    DDX_Control(exchange, IDC_BATTERY_ICON, m_batteryIcon);
    DDX_Control(exchange, IDC_AC_ICON, m_acIcon);
    DDX_Control(exchange, IDC_ON_BATTERY_LABEL, m_batteryLabel);
    DDX_Control(exchange, IDC_ON_AC_LABEL, m_acLabel);
    DDX_Control(exchange, IDC_PROFILE_LABEL, m_profileLabel);
    DDX_Control(exchange, IDC_PROFILES_EDIT_PER_APP, m_perAppLink);
    DDX_Control(exchange, IDC_BATTERY_PROFILE, m_batteryProfile);
    DDX_Control(exchange, IDC_AC_PROFILE, m_acProfile);
    DDX_Control(exchange, IDC_ALLOW_PER_APP, m_allowPerApp);
    DDX_Control(exchange, IDC_PSTATES_LABEL, m_pStatesLabel);
    for (int column = 0; column < kRowColumnCount; ++column)
        DDX_Control(exchange, kCaptionIds[column], m_captions[column]);
    DDX_Control(exchange, IDC_PSTATE_LIST_TOP, m_listTop);
    DDX_Control(exchange, IDC_PROFILES_VOLTAGE_WIZARD, m_voltageWizardLink);
    DDX_Control(exchange, IDC_UNLOCK_VOLTAGES, m_unlockVoltages);
}

BOOL CProfilesPage::OnInitDialog()
{
    COurMFCPropertyPage::OnInitDialog();
    m_helpText = LoadAppString(IDS_PROFILES_HELP);
    m_title.SetTextColor(kTitleColour);
    m_title.SetTransparent();
    m_title.SetFont(&g_largeFont);
    ShowPageIcon(m_batteryIcon, IDI_BATTERY);
    ShowPageIcon(m_acIcon, IDI_AC_POWER);
    m_pStatesLabel.SetFont(&g_boldFont);
    for (CStaticST* label : {&m_batteryIcon, &m_acIcon, &m_batteryLabel, &m_acLabel, &m_profileLabel})
        label->SetTransparent();
    for (CStaticST& caption : m_captions) {
        // Drawn in the page's own font, which is the one AlignCaptions measures them in.
        caption.SetFont(GetFont());
        caption.SetTransparent();
    }
    m_explanation.SetBkColor(kWhiteBackground);
    m_pStatesLabel.SetBkColor(kWhiteBackground);

    CRect client;
    GetClientRect(&client);
    CRect marker, button;
    // Window rectangles come in screen coordinates and are converted, since the list is placed as
    // a child in the page's client coordinates. Of these two controls just the top edges are
    // passed on, as the bounds of the space for the list.
    m_listTop.GetWindowRect(&marker);
    ScreenToClient(&marker);
    m_voltageWizardLink.GetWindowRect(&button);
    ScreenToClient(&button);
    const RowRect place = ListPlacement(client.left, client.right, marker.top, button.top);
    const CRect listRect(place.left, place.top, place.right, place.bottom);
    m_pList = std::make_unique<CProfileListDlg>(m_services, this);
    // If Create fails, m_pList stays set but has no window, which is why OnUnlockVoltages tests
    // m_hWnd as well as the pointer.
    if (m_pList->Create(IDD_PROFILE_LIST, this)) {
        m_pList->MoveWindow(listRect.left, listRect.top, listRect.Width(), listRect.Height());
        m_pList->ShowWindow(SW_SHOW);
    }
    // Comes after the list's rectangle is known and the fonts are set, since it measures texts and
    // lines them up with the list's columns.
    AlignCaptions(listRect);

    m_pPolicyManager = m_services.policies;
    FillProfileNames(m_batteryProfile, m_pPolicyManager ? m_pPolicyManager->m_batteryProfile : kBalancedProfile);
    FillProfileNames(m_acProfile, m_pPolicyManager ? m_pPolicyManager->m_acProfile : kBalancedProfile);
    m_allowPerApp.SetCheck(m_pPolicyManager && m_pPolicyManager->m_perAppEnabled == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_unlockVoltages.SetCheck(m_pPolicyManager && m_pPolicyManager->m_voltagesUnlocked == 1 ? BST_CHECKED
                                                                                             : BST_UNCHECKED);

    MainPropertySheet* sheet = SheetOf(this);
    // Checked once, while the dialog is set up: the sheet must hold its per-application page by
    // then, or the link stays hidden.
    if (!sheet || !sheet->Page(MainPage::PerAppPolicies))
        m_perAppLink.ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CProfilesPage::OnSetActive()
{
    if (m_services.shell)
        m_services.shell->SetMainWindowStatus(m_helpText);
    return COurMFCPropertyPage::OnSetActive();
}

BOOL CProfilesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_BATTERY_PROFILE && code == CBN_SELCHANGE) {
        OnSelChangeBatteryProfile();
        return TRUE;
    }
    if (id == IDC_AC_PROFILE && code == CBN_SELCHANGE) {
        OnSelChangeAcProfile();
        return TRUE;
    }
    if (id == IDC_ALLOW_PER_APP && code == BN_CLICKED) {
        OnAllowPerApplication();
        return TRUE;
    }
    if (id == IDC_PROFILES_VOLTAGE_WIZARD && code == BN_CLICKED) {
        RunVoltageOptimizationWizard(this, m_services);
        return TRUE;
    }
    if (id == IDC_UNLOCK_VOLTAGES && code == BN_CLICKED) {
        OnUnlockVoltages();
        return TRUE;
    }
    if (id == IDC_PROFILES_EDIT_PER_APP && code == BN_CLICKED) {
        if (MainPropertySheet* sheet = SheetOf(this))
            sheet->ShowPerAppPolicies();
        return TRUE;
    }
    return COurMFCPropertyPage::OnCommand(wParam, lParam);
}

void CProfilesPage::OnSelChangeBatteryProfile()
{
    const int index = m_batteryProfile.GetCurSel();
    if (!m_pPolicyManager || !IsProfileIndex(index))
        return;
    // ApplyProfile gets the power source, not the index, so the choice has to be in the manager
    // before the call. On AC power the new battery index is stored and nothing is applied here.
    m_pPolicyManager->m_batteryProfile = index;
    if (m_services.engine && m_services.engine->OnBattery())
        m_pPolicyManager->ApplyProfile(0);
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

void CProfilesPage::OnSelChangeAcProfile()
{
    const int index = m_acProfile.GetCurSel();
    if (!m_pPolicyManager || !IsProfileIndex(index))
        return;
    m_pPolicyManager->m_acProfile = index;
    // Without an engine the power source in force is not known, so the choice is stored and not
    // applied.
    if (m_services.engine && !m_services.engine->OnBattery())
        m_pPolicyManager->ApplyProfile(kPowerSourceAc);
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

void CProfilesPage::OnAllowPerApplication()
{
    if (!m_pPolicyManager)
        return;
    m_pPolicyManager->m_perAppEnabled = m_allowPerApp.GetCheck() == BST_CHECKED ? 1 : 0;
    // Runs after ticking and unticking alike, since either can change which profile holds for the
    // present power source.
    m_pPolicyManager->ApplyProfile(m_pPolicyManager->CurrentPowerSource());
    if (m_services.shell)
        m_services.shell->UpdateStatusDisplay();
}

void CProfilesPage::OnUnlockVoltages()
{
    if (!m_pList || !m_pList->m_hWnd)
        return;
    if (m_unlockVoltages.GetCheck() != BST_CHECKED) {
        m_pList->LockVoltages();
        return;
    }
    // The box is already ticked while the question is open. SetCheck sends no BN_CLICKED, so
    // taking the tick away after a refusal does not run this handler again as a request to lock.
    if (UnlockAnswerUnlocks(AskRemembered(kUnlockQuestion, kUnlockQuestionKey))) {
        m_pList->UnlockVoltages();
        if (m_pPolicyManager)
            m_pPolicyManager->m_voltagesUnlocked = 1;
        return;
    }
    // Declined or closed: the voltages stay locked, and the box says so.
    m_unlockVoltages.SetCheck(BST_UNCHECKED);
}

void CProfilesPage::AlignCaptions(const CRect& list)
{
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(GetFont());
    std::array<int, kRowColumnCount> widths{};
    for (int column = 0; column < kRowColumnCount; ++column) {
        CString text;
        m_captions[column].GetWindowText(text);
        // A caption is at least as wide as its column: a text of 70 pixels over a column of 50
        // gets 70, and one of 30 gets 50. Anything less than the text's width would cut it off.
        const ColumnSpan columnSpan = ColumnSpanOf(static_cast<RowColumn>(column));
        widths[column] = std::max(static_cast<int>(dc.GetTextExtent(text, text.GetLength()).cx),
                                  columnSpan.right - columnSpan.left);
    }
    // No further left than the band behind them.
    CRect client;
    GetClientRect(&client);
    const std::array<ColumnSpan, kRowColumnCount> spans =
        ArrangeCaptions(list.left, client.left + kBandInset, widths);
    for (int column = 0; column < kRowColumnCount; ++column) {
        CRect place;
        m_captions[column].GetWindowRect(&place);
        ScreenToClient(&place);
        m_captions[column].MoveWindow(spans[column].left, place.top, spans[column].right - spans[column].left,
                                      place.Height());
    }
    // OnInitDialog gave the section head this font, so it is measured in it; a width taken in the
    // page's normal font could be too small and clip the text.
    dc.SelectObject(&g_boldFont);
    CString head;
    m_pStatesLabel.GetWindowText(head);
    CRect place;
    m_pStatesLabel.GetWindowRect(&place);
    ScreenToClient(&place);
    m_pStatesLabel.MoveWindow(place.left, place.top, static_cast<int>(dc.GetTextExtent(head, head.GetLength()).cx),
                              place.Height());
    dc.SelectObject(previous);
}

HBRUSH CProfilesPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (HBRUSH white = WhiteBrushForButton(wnd))
        return white;
    return COurMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CProfilesPage::OnEraseBkgnd(CDC* dc)
{
    // The order matters: white covers what the base painted, and the band and line go on top of
    // the white. TRUE tells Windows that the background is done.
    COurMFCPropertyPage::OnEraseBkgnd(dc);
    const CRect client = FillClientWhite(*this, dc);
    DrawCaptionBand(dc, client);
    return TRUE;
}

void CProfilesPage::DrawCaptionBand(CDC* dc, const CRect& client)
{
    // The first caption's top and bottom stand for the whole row. With a client area from 0 to 500
    // and a caption from 200 to 214, the band runs from (8, 196) to (492, 218).
    CRect caption;
    m_captions[0].GetWindowRect(&caption);
    ScreenToClient(&caption);
    const CRect band(client.left + kBandInset, caption.top - kBandOutset, client.right - kBandInset,
                     caption.bottom + kBandOutset);
    // The fade to white needs a COurVisualManager; if another manager is active, the cast gives
    // null and the band is filled in one flat colour.
    if (auto* manager = dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance()))
        manager->GradientFillRect(dc, band, kBandLeftColour, kWhiteBackground, GRADIENT_FILL_RECT_H);
    else
        dc->FillSolidRect(&band, kBandLeftColour);

    CRect head;
    m_pStatesLabel.GetWindowRect(&head);
    ScreenToClient(&head);
    CPen* previous = dc->SelectObject(&m_linePen);
    // LineTo leaves out its end point. With the head's right edge at 130 and the client's at 500,
    // the line covers x from 134 to 483.
    dc->MoveTo(head.right + kLineGap, head.bottom - kLineGap);
    dc->LineTo(client.right - kLineRightInset, head.bottom - kLineGap);
    dc->SelectObject(previous);
}
