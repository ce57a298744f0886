/*
 * Attaches a dialog control's window to its wrapper object.
 */
#include "platform/afx/CDataExchange.h"

#include "platform/afx/CWnd.h"

bool DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    // A wrapper that already has a window is left alone, so repeated exchanges do not subclass
    // twice.
    if (control.m_hWnd)
        return true;
    return control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd) != FALSE;
}
