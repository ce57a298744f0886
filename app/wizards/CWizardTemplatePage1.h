// CWizardTemplatePage1: the wizard's page that presents the voltage optimizer (a yes or no that nothing
// reads: the wizard starts no test).
#ifndef TARNWICK_APP_WIZARDS_CWIZARDTEMPLATEPAGE1_H
#define TARNWICK_APP_WIZARDS_CWIZARDTEMPLATEPAGE1_H

#include "app/wizards/CPowerWizardPage.h"

class CWizardTemplatePage1 : public CPowerWizardPage {
public:
    CWizardTemplatePage1();
    BOOL OnInitDialog() override;
};

#endif
