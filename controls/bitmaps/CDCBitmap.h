// CDCBitmap: a memory DC that either holds a given object (usually a bitmap to draw into) or
// double-buffers a rectangle of a target DC and copies the buffer back when it is destroyed.
#ifndef TARNWICK_CONTROLS_CDCBITMAP_H
#define TARNWICK_CONTROLS_CDCBITMAP_H

#include "platform/afx/afx.h"

class CDCBitmap : public CDC {
public:
    // A memory DC compatible with compatibleWith; object (when given) is selected into it.
    CDCBitmap(HGDIOBJ object, HDC compatibleWith);
    CDCBitmap(CGdiObject* object, HDC compatibleWith);
    // Buffering: drawing in target's coordinates inside rect lands in the buffer, which goes back to
    // target at destruction. Without a bitmap the DC draws into its default bitmap and copies nothing.
    CDCBitmap(HDC target, RECT rect);
    ~CDCBitmap() override;

private:
    void Init(HGDIOBJ object, HDC compatibleWith);

    HDC m_target = nullptr;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    HBITMAP m_ownBitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

#endif
