// The power optimization wizard: a guided tour of four information pages (introduction, power policies,
// voltage optimizer, end) opened from the Overview page. It presents the features and offers choices,
// but it stores, applies and starts nothing: Finish and Cancel both only close it.
#ifndef TARNWICK_APP_WIZARDS_POWEROPTIMIZATIONWIZARD_H
#define TARNWICK_APP_WIZARDS_POWEROPTIMIZATIONWIZARD_H

class CWnd;

// Runs the wizard modally over the calling page; returns 0.
int RunPowerOptimizationWizard(CWnd* parent, bool vistaOrLater);

#endif
