// CButtonVE2_Image: the window-based image button. It holds (and frees) all its images, the normal one
// included.
#ifndef TARNWICK_CONTROLS_CBUTTONVE2_IMAGE_H
#define TARNWICK_CONTROLS_CBUTTONVE2_IMAGE_H

#include "controls/buttons/CButtonVE2.h"
#include "controls/buttons/CButtonVE_ImageT.h"

class CButtonVE2_Image : public CButtonVE_ImageT<CButtonVE2> {
public:
    ~CButtonVE2_Image() override;

    // The normal image; the button owns it from now on and frees the one it replaces (the normal icon
    // too).
    void SetBitmap(HBITMAP bitmap);

    HBITMAP m_normalBitmap = nullptr;
    HICON m_normalIcon = nullptr;

protected:
    void GetNormalImage(HBITMAP* bitmap, HICON* icon) override;
};

#endif
