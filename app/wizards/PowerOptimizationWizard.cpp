/*
 * Builds the four-page wizard on the stack, picks the Aero or the classic style by Windows
 * version, and runs it until it closes.
 */
#include "app/wizards/PowerOptimizationWizard.h"

#include "app/wizards/CPowerPolicyWizardPage.h"
#include "app/wizards/CWizardFinishPage.h"
#include "app/wizards/CWizardIntroPage.h"
#include "app/wizards/CWizardTemplatePage1.h"
#include "controls/sheets/CAeroWizard.h"
#include "resources/resource.h"

int RunPowerOptimizationWizard(CWnd* parent, bool vistaOrLater)
{
    CAeroWizard wizard(L"Power Optimization Wizard", parent);
    if (vistaOrLater) {
        // Without PSH_USEICONID the sheet would ignore pszIcon; both must be set before DoModal.
        wizard.m_psh.dwFlags |= PSH_AEROWIZARD | PSH_USEICONID;
        wizard.m_psh.pszIcon = MAKEINTRESOURCEW(IDI_WIZARD);
    } else {
        wizard.SetWizardMode();
    }
    // AddPage keeps pointers to the pages, so they must live until DoModal returns.
    CWizardIntroPage intro;
    CPowerPolicyWizardPage policies;
    CWizardTemplatePage1 voltage;
    CWizardFinishPage finish;
    for (CPropertyPage* page : {static_cast<CPropertyPage*>(&intro), static_cast<CPropertyPage*>(&policies),
                                static_cast<CPropertyPage*>(&voltage), static_cast<CPropertyPage*>(&finish)})
        wizard.AddPage(page);
    wizard.DoModal();
    return 0;
}
