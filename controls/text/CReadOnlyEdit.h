// CReadOnlyEdit: an edit control in its owner's colours. The owner sets the text and background colours
// and creates the background brush (a solid brush of the background colour, an earlier one deleted
// first); the control answers its reflected WM_CTLCOLOR with them. Without a brush the parent decides.
#ifndef TARNWICK_CONTROLS_CREADONLYEDIT_H
#define TARNWICK_CONTROLS_CREADONLYEDIT_H

#include "platform/afx/afx.h"

class CReadOnlyEdit : public CEdit {
public:
    HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

    COLORREF m_textColour = 0;
    COLORREF m_backgroundColour = 0;
    CBrush m_backgroundBrush;
};

#endif
