// CRichEditCtrlGS: a rich edit 5.0 control ("RICHEDIT50W" of MSFTEDIT.DLL, which the application loads at
// start) with a selection bar, that shows a document from the program's resources.
#ifndef TARNWICK_CONTROLS_CRICHEDITCTRLGS_H
#define TARNWICK_CONTROLS_CRICHEDITCTRLGS_H

#include "platform/afx/afx.h"

class CRichEditCtrlGS : public CRichEditCtrl {
public:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // Shows the resource of type "RTF" with this id: as RTF when it begins with "{\rtf", else as plain
    // text. A resource that is missing, cannot be loaded or is empty leaves the control as it was.
    void LoadRtfResource(UINT id);
};

#endif
