// CButtonVE_ImageT: a themed button (CButtonVE or CButtonVE2) with an image beside, above or below its
// text. The image is a bitmap or an icon, with optional images of its own for the hot and the disabled
// state; one colour of a bitmap is transparent (by default the colour of its top-left pixel); a disabled
// button without a disabled image shows its image embossed; an optional soft shadow lies under the image.
// Only the face's content is drawn differently; states, fades, frames and text colours are the base's.
//
// The button holds (and frees) its hot and disabled images; where the normal image comes from is the
// derived class's business (GetNormalImage).
#ifndef TARNWICK_CONTROLS_CBUTTONVE_IMAGET_H
#define TARNWICK_CONTROLS_CBUTTONVE_IMAGET_H

#include <windows.h>
#include <uxtheme.h>

#include "controls/buttons/ImageLayout.h"
#include "platform/afx/afx.h"

template <class Base>
class CButtonVE_ImageT : public Base {
public:
    ~CButtonVE_ImageT() override;

    // The image shown while the cursor is over the button; the button owns it from now on and frees the
    // one it replaces (the hot icon too).
    void SetHotBitmap(HBITMAP bitmap);

    void DrawContent(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text, UINT dtFlags,
                     BOOL enabled) override;

    // Set by the owner right after construction.
    COLORREF m_transparentColour = CLR_INVALID;  // CLR_INVALID: the image's top-left pixel
    BOOL m_shadow = FALSE;
    HBITMAP m_hotBitmap = nullptr;
    HICON m_hotIcon = nullptr;
    HBITMAP m_disabledBitmap = nullptr;
    HICON m_disabledIcon = nullptr;
    int m_imagePosition = imagebtn::kImageLeft;
    int m_gapH = 8;
    int m_gapV = 1;

protected:
    // The normal image (either or both may be null).
    virtual void GetNormalImage(HBITMAP* bitmap, HICON* icon) = 0;
    // Frees what a bitmap and icon slot hold unless it is being stored again.
    static void ReplaceImage(HBITMAP* bitmapSlot, HICON* iconSlot, HBITMAP bitmap);
};

#endif
