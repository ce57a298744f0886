// The framework in one include: the subset of the MFC 9 classes and its feature pack that the program
// uses, written over Win32 with the same class and member names. See platform/afx/README.md.
#ifndef TARNWICK_AFX_AFX_H
#define TARNWICK_AFX_AFX_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/core/AfxWndClass.h"
#include "platform/afx/menus/CCmdUI.h"
#include "platform/afx/controls/CComboBox.h"
#include "platform/afx/gdi/CDC.h"
#include "platform/afx/dialogs/CDataExchange.h"
#include "platform/afx/dialogs/CDialog.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/afx/gdi/CGdiObject.h"
#include "platform/afx/lists/CHeaderCtrl.h"
#include "platform/afx/lists/CListCtrl.h"
#include "platform/afx/featurepack/CMFCBaseTabCtrl.h"
#include "platform/afx/featurepack/CMFCLinkCtrl.h"
#include "platform/afx/featurepack/CMFCListCtrl.h"
#include "platform/afx/featurepack/CMFCPropertyPage.h"
#include "platform/afx/featurepack/CMFCPropertySheet.h"
#include "platform/afx/featurepack/CMFCPropertySheetCategoryInfo.h"
#include "platform/afx/featurepack/CMFCVisualManager.h"
#include "platform/afx/menus/CMenu.h"
#include "platform/afx/core/CObject.h"
#include "platform/afx/controls/CProgressCtrl.h"
#include "platform/afx/sheets/CPropertyPage.h"
#include "platform/afx/sheets/CPropertySheet.h"
#include "platform/afx/core/CRect.h"
#include "platform/afx/controls/CRichEditCtrl.h"
#include "platform/afx/controls/CSpinButtonCtrl.h"
#include "platform/afx/controls/CStatic.h"
#include "platform/afx/core/CString.h"
#include "platform/afx/controls/CTabCtrl.h"
#include "platform/afx/controls/CToolTipCtrl.h"
#include "platform/afx/lists/CTreeCtrl.h"
#include "platform/afx/core/CWinApp.h"
#include "platform/afx/core/CWnd.h"

#endif
