// CWizardIntroPage: the power optimization wizard's first page: what the wizard will ask about, and the warning
// that optimizing voltages may hang the computer.
#ifndef TARNWICK_APP_WIZARDS_CWIZARDINTROPAGE_H
#define TARNWICK_APP_WIZARDS_CWIZARDINTROPAGE_H

#include "app/wizards/CPowerWizardPage.h"

class CWizardIntroPage : public CPowerWizardPage {
public:
    CWizardIntroPage();
    BOOL OnInitDialog() override;
};

#endif
