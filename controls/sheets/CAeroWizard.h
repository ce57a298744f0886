// CAeroWizard: the property sheet class of the two optimisation wizards; their launchers build,
// configure (wizard mode, or the Aero style with its icon) and run it.
#ifndef TARNWICK_CONTROLS_CAEROWIZARD_H
#define TARNWICK_CONTROLS_CAEROWIZARD_H

#include "platform/afx/afx.h"

class CAeroWizard : public CPropertySheet {
public:
    explicit CAeroWizard(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0)
        : CPropertySheet(caption, parent, selectPage) {}
};

#endif
