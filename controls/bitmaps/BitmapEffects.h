// Image effects through monochrome masks: painting a colour through a mask, the embossed ("disabled")
// look, drawing with one transparent colour, and a soft drop shadow. The image is a DC holding the
// image at (0, 0); transparent is the colour of the image's background.
#ifndef TARNWICK_CONTROLS_BITMAPEFFECTS_H
#define TARNWICK_CONTROLS_BITMAPEFFECTS_H

#include "platform/afx/afx.h"

// Paints colour into dest where the mask is black; leaves dest where it is white. Leaves dest's text
// colour black and its background colour white.
void FillThroughMask(CDC* dest, CDC* mask, COLORREF colour, int x, int y, int cx, int cy);
// The image's shape embossed in the highlight and shadow colours.
void DrawBitmapDisabled(CDC* image, CDC* dest, COLORREF transparent, int x, int y, int cx, int cy);
// The image without its transparent pixels.
void DrawBitmapTransparent(CDC* image, CDC* dest, COLORREF transparent, int x, int y, int cx, int cy);
// The image's shape moved by (+2, +2), blurred over 2 pixels and multiplied into dest.
void DrawBitmapShadow(CDC* image, CDC* dest, COLORREF transparent, int x, int y, int cx, int cy);
// Reads a bitmap's header (and, with bits, its pixels into a buffer the caller frees with free());
// returns the row length in DWORDs, 0 on failure.
int ReadDIBits(BITMAPINFO* info, HDC dc, HBITMAP bitmap, void** bits);

#endif
