// CStaticImageVE: the image static of the task-dialog look. It draws the icon or bitmap that the static
// holds with a soft drop shadow, with one transparent colour, or embossed when disabled.
#ifndef TARNWICK_CONTROLS_CSTATICIMAGEVE_H
#define TARNWICK_CONTROLS_CSTATICIMAGEVE_H

#include "controls/buttons/CButtonVE_Helper.h"
#include "platform/afx/afx.h"

class CStaticImageVE : public CStatic, public CButtonVE_Helper {
public:
    CStaticImageVE();

    void OnPaint() override;
    void OnSysColorChange() override;

    BOOL m_shadow = TRUE;
    BOOL m_customBackground = FALSE;
    COLORREF m_backgroundColour;
    // CLR_INVALID (-1): the colour of the image's top-left pixel is transparent.
    COLORREF m_transparentColour = CLR_INVALID;
};

#endif
