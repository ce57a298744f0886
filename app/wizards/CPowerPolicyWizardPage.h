// CPowerPolicyWizardPage: the wizard's page that presents the CPU power policies for batteries and AC power
// (a choice that nothing reads: the wizard applies nothing).
#ifndef TARNWICK_APP_WIZARDS_CPOWERPOLICYWIZARDPAGE_H
#define TARNWICK_APP_WIZARDS_CPOWERPOLICYWIZARDPAGE_H

#include "app/wizards/CPowerWizardPage.h"

class CPowerPolicyWizardPage : public CPowerWizardPage {
public:
    CPowerPolicyWizardPage();
    BOOL OnInitDialog() override;
};

#endif
