// CWizardFinishPage: the wizard's last page.
#ifndef TARNWICK_APP_WIZARDS_CWIZARDFINISHPAGE_H
#define TARNWICK_APP_WIZARDS_CWIZARDFINISHPAGE_H

#include "app/wizards/CPowerWizardPage.h"

// Adds only its constructor arguments and dialog set-up; everything else comes from
// CPowerWizardPage.
class CWizardFinishPage : public CPowerWizardPage {
public:
    CWizardFinishPage();
    BOOL OnInitDialog() override;
};

#endif
