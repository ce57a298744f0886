/*
 * Sets up the closing page, which offers Back and Finish, and fills its title and icon when the
 * dialog opens.
 */
#include "app/wizards/CWizardFinishPage.h"

#include "resources/resource.h"

CWizardFinishPage::CWizardFinishPage()
    : CPowerWizardPage(IDD_WIZARD_FINISH, 3, IDS_WIZARD_FINISH_TITLE, PSWIZB_BACK | PSWIZB_FINISH, false)
{
}

BOOL CWizardFinishPage::OnInitDialog()
{
    CPowerWizardPage::OnInitDialog();
    SetHeaderTitle();
    ShowIcon(IDC_WIZARD_ICON, IDI_WIZARD_HEADER);
    return TRUE;
}
