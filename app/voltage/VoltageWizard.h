// The voltage optimization wizard's launcher: the intro page (left out when a crashed run is resumed), the
// run page and the finish page in one modal wizard over the calling page.
#ifndef TARNWICK_APP_VOLTAGE_VOLTAGEWIZARD_H
#define TARNWICK_APP_VOLTAGE_VOLTAGEWIZARD_H

#include "app/AppServices.h"
#include "platform/afx/afx.h"

// Runs the wizard modally with the calling page as parent; returns 0 when it has closed.
int RunVoltageOptimizationWizard(CWnd* parent, const AppServices& services);

// Sets a wizard page's header title on its sheet (PSM_SETHEADERTITLE with the page's index).
void SetWizardHeaderTitle(CPropertyPage* page, int pageIndex, const wchar_t* title);

// The wizard's pages are white on a themed Windows Vista or later, as the Aero wizard around them is; else
// they keep the button face.
bool WizardPagesWhite(const AppServices& services);
// The background of a wizard page and of the texts that stand on it.
COLORREF WizardPageColour(bool white);
// Fills the page's client area with that background.
void FillWizardPage(CWnd& page, CDC* dc, bool white);

#endif
