/*
 * Fills the opening page when its dialog is created: icons, warning note and title. Nothing
 * precedes it, so it offers Next without Back.
 */
#include "app/wizards/CWizardIntroPage.h"

#include "controls/SharedFonts.h"
#include "resources/resource.h"

namespace {
constexpr UINT kWarningIcon = 139;
}  // namespace

CWizardIntroPage::CWizardIntroPage()
    : CPowerWizardPage(IDD_WIZARD_INTRO, 0, IDS_WIZARD_INTRO_TITLE, PSWIZB_NEXT, true)
{
}

BOOL CWizardIntroPage::OnInitDialog()
{
    CPowerWizardPage::OnInitDialog();
    ShowIcon(IDC_WIZARD_ICON, IDI_WIZARD);
    ShowIcon(IDC_WIZARD_FEATURE_ICON, IDI_WIZARD_POLICY);
    ShowIcon(IDC_WIZARD_SECOND_ICON, IDI_WIZARD_VOLTAGE);
    PrepareNote();
    ShowIcon(IDC_WIZARD_NOTE_ICON, kWarningIcon);
    // The control stores just the font handle, so g_boldFont must outlive this page.
    Label(IDC_WIZARD_SUBTITLE).SetFont(&g_boldFont);
    ShowString(IDC_WIZARD_NOTE, IDS_WIZARD_NOTE);
    SetHeaderTitle();
    return TRUE;
}
