/*
 * Presents the voltage question with its two answers, explanations and a note, all filled from
 * string resources when the dialog opens. The index 2 matches its place, counted from zero, in the
 * order RunPowerOptimizationWizard adds the pages.
 */
#include "app/wizards/CWizardTemplatePage1.h"

#include "controls/SharedFonts.h"
#include "resources/resource.h"

CWizardTemplatePage1::CWizardTemplatePage1()
    : CPowerWizardPage(IDD_WIZARD_VOLTAGE, 2, IDS_WIZARD_VOLTAGE_TITLE, PSWIZB_BACK | PSWIZB_NEXT, true)
{
}

BOOL CWizardTemplatePage1::OnInitDialog()
{
    CPowerWizardPage::OnInitDialog();
    ShowIcon(IDC_WIZARD_FEATURE_ICON, IDI_WIZARD_POLICY);
    // This ID takes an icon here, while on the intro page it is a text label.
    ShowIcon(IDC_WIZARD_SUBTITLE, IDI_WIZARD_VOLTAGE);
    // FALSE skips an immediate redraw; the shared font must outlive both buttons.
    for (int radio : {IDC_WIZARD_YES, IDC_WIZARD_NO})
        ::SendDlgItemMessageW(m_hWnd, radio, WM_SETFONT, reinterpret_cast<WPARAM>(g_boldFont.m_hObject), FALSE);
    Label(IDC_WIZARD_QUESTION).SetFont(&g_boldFont);
    // The wizard's header icon.
    ShowIcon(IDC_WIZARD_ICON, IDI_WIZARD_HEADER);
    ShowString(IDC_WIZARD_TEXT, IDS_WIZARD_VOLTAGE_TEXT);
    ShowString(IDC_WIZARD_QUESTION, IDS_WIZARD_VOLTAGE_QUESTION);
    ShowString(IDC_WIZARD_YES, IDS_WIZARD_VOLTAGE_YES);
    ShowString(IDC_WIZARD_NO, IDS_WIZARD_VOLTAGE_NO);
    ShowString(IDC_WIZARD_YES_TEXT, IDS_WIZARD_VOLTAGE_YES_TEXT);
    ShowString(IDC_WIZARD_NO_TEXT, IDS_WIZARD_VOLTAGE_NO_TEXT);
    PrepareNote();
    ShowString(IDC_WIZARD_NOTE, IDS_WIZARD_VOLTAGE_NOTE);
    ShowIcon(IDC_WIZARD_NOTE_ICON, IDI_STATUS);
    SetHeaderTitle();
    return TRUE;
}
