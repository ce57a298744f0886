// Dialog data exchange: DoDataExchange binds member objects to the controls of a dialog.
#ifndef TARNWICK_AFX_CDATAEXCHANGE_H
#define TARNWICK_AFX_CDATAEXCHANGE_H

#include <windows.h>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds control to the dialog's control with this id (subclassing it) the first time; a control object
// that is already bound stays as it is. Returns false when the dialog has no such control (the object
// then stays unbound).
bool DDX_Control(CDataExchange* exchange, int id, CWnd& control);

#endif
