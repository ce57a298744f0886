/*
 * Creates a tooltip popup with an empty rectangle, since the control sizes and places itself.
 */
#include "platform/afx/controls/CToolTipCtrl.h"

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    RECT none{0, 0, 0, 0};
    return CWnd::CreateEx(WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, none, parent, 0);
}
