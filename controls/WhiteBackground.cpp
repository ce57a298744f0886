/*
 * Gives white-background windows their fill and the brush their button and label children should
 * paint with; null means the caller keeps its own choice.
 */
#include "controls/WhiteBackground.h"

bool IsButtonWindow(HWND window)
{
    // A longer class name is cut to 15 characters, which still cannot equal the six of "Button".
    wchar_t className[16] = {};
    return window != nullptr && ::GetClassNameW(window, className, 16) > 0 && lstrcmpiW(className, L"Button") == 0;
}

HBRUSH WhiteBrush()
{
    return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

HBRUSH WhiteBrushForButton(CWnd* child)
{
    return child != nullptr && IsButtonWindow(child->m_hWnd) ? WhiteBrush() : nullptr;
}

HBRUSH WhiteBrushForButtonOrLabel(CDC* dc, CWnd* child, UINT ctlColor)
{
    if (HBRUSH white = WhiteBrushForButton(child))
        return white;
    if (ctlColor != CTLCOLOR_STATIC)
        return nullptr;
    // Label text paints its own background, which would otherwise show as a box.
    dc->SetBkColor(kWhiteBackground);
    return WhiteBrush();
}

CRect FillClientWhite(CWnd& window, CDC* dc)
{
    CRect client;
    window.GetClientRect(&client);
    dc->FillSolidRect(&client, kWhiteBackground);
    return client;
}
