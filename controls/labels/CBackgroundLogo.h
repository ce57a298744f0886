// CBackgroundLogo: the logo band across the top of the main window, a static control showing bitmap 130.
// The bitmap is loaded with the object and deleted with it; the main window gives the control the
// bitmap style and the bitmap.
#ifndef TARNWICK_CONTROLS_CBACKGROUNDLOGO_H
#define TARNWICK_CONTROLS_CBACKGROUNDLOGO_H

#include "platform/afx/afx.h"

class CBackgroundLogo : public CStatic {
public:
    CBackgroundLogo();
    ~CBackgroundLogo() override;
    CBackgroundLogo(const CBackgroundLogo&) = delete;
    CBackgroundLogo& operator=(const CBackgroundLogo&) = delete;

    HBITMAP LogoBitmap() const { return m_hLogo; }

    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    HBITMAP m_hLogo;
};

#endif
