// CButtonVE_Image: the BUTTON-based image button. Its normal image is the one its control holds
// (BM_SETIMAGE on a BS_BITMAP or BS_ICON button; the control does not own it); the hot and disabled
// images are the button's own.
#ifndef TARNWICK_CONTROLS_CBUTTONVE_IMAGE_H
#define TARNWICK_CONTROLS_CBUTTONVE_IMAGE_H

#include "controls/buttons/CButtonVE.h"
#include "controls/buttons/CButtonVE_ImageT.h"

class CButtonVE_Image : public CButtonVE_ImageT<CButtonVE> {
protected:
    void GetNormalImage(HBITMAP* bitmap, HICON* icon) override;
};

#endif
