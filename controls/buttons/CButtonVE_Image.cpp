/*
 * Asks the control for its image by style bit; a button with neither style gets two null handles.
 */
#include "controls/buttons/CButtonVE_Image.h"

void CButtonVE_Image::GetNormalImage(HBITMAP* bitmap, HICON* icon)
{
    const DWORD style = GetStyle();
    *bitmap = (style & BS_BITMAP) ? reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)) : nullptr;
    *icon = (style & BS_ICON) ? reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)) : nullptr;
}
