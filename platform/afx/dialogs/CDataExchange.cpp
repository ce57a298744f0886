/*
 * Lets DoDataExchange run repeatedly: a control that already has a window handle is skipped.
 */
#include "platform/afx/dialogs/CDataExchange.h"

#include "platform/afx/core/CWnd.h"

bool DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    if (control.m_hWnd)
        return true;
    return control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd) != FALSE;
}
