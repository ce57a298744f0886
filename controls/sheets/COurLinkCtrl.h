// COurLinkCtrl: a link button on the white pages: a white face, a white background behind it, and no
// focus rectangle.
#ifndef TARNWICK_CONTROLS_COURLINKCTRL_H
#define TARNWICK_CONTROLS_COURLINKCTRL_H

#include "platform/afx/afx.h"

class COurLinkCtrl : public CMFCLinkCtrl {
public:
    COurLinkCtrl();

    int OnCreate(LPCREATESTRUCTW create) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnFillBackground(CDC* dc, const CRect& client) override;
    void OnDrawFocusRect(CDC* dc, const CRect& client) override;
};

#endif
