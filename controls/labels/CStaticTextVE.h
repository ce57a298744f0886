// CStaticTextVE: the text static of the task-dialog look. It paints its window text in its own scaled
// message font, with optional colours, centred vertically when the text is shorter than the control,
// and can grow to fit its text.
#ifndef TARNWICK_CONTROLS_CSTATICTEXTVE_H
#define TARNWICK_CONTROLS_CSTATICTEXTVE_H

#include "platform/afx/afx.h"

class CStaticTextVE : public CStatic {
public:
    CStaticTextVE();
    ~CStaticTextVE() override;

    // The system's message font with its height multiplied by factor (truncated toward zero).
    void SetFontScale(double factor);
    // Grows the control's height to fit its text; returns the growth in pixels (0 when it fits) and,
    // when it grew, the window rectangle before growing (screen coordinates) through before.
    int FitHeightToText(CDC* dc, CRect* before = nullptr);

    void OnPaint() override;
    void OnSysColorChange() override;

    CFont* m_pFont = nullptr;
    BOOL m_customTextColour = FALSE;
    BOOL m_customBackground = FALSE;
    COLORREF m_textColour;
    COLORREF m_backgroundColour;
};

#endif
