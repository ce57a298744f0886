// The framework in one include: the subset of the MFC 9 classes and its feature pack that the program
// uses, written over Win32 with the same class and member names. See platform/afx/README.md.
#ifndef TARNWICK_AFX_AFX_H
#define TARNWICK_AFX_AFX_H

#include <windows.h>
#include <commctrl.h>

#include "platform/afx/CComboBox.h"
#include "platform/afx/AfxWndClass.h"
#include "platform/afx/CDC.h"
#include "platform/afx/CDataExchange.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CEdit.h"
#include "platform/afx/CGdiObject.h"
#include "platform/afx/CMFCBaseTabCtrl.h"
#include "platform/afx/CMFCLinkCtrl.h"
#include "platform/afx/CMFCPropertyPage.h"
#include "platform/afx/CMFCPropertySheet.h"
#include "platform/afx/CMFCPropertySheetCategoryInfo.h"
#include "platform/afx/CHeaderCtrl.h"
#include "platform/afx/CListCtrl.h"
#include "platform/afx/CMFCListCtrl.h"
#include "platform/afx/CMFCVisualManager.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CObject.h"
#include "platform/afx/CProgressCtrl.h"
#include "platform/afx/CPropertyPage.h"
#include "platform/afx/CPropertySheet.h"
#include "platform/afx/CRect.h"
#include "platform/afx/CRichEditCtrl.h"
#include "platform/afx/CSpinButtonCtrl.h"
#include "platform/afx/CStatic.h"
#include "platform/afx/CString.h"
#include "platform/afx/CTabCtrl.h"
#include "platform/afx/CToolTipCtrl.h"
#include "platform/afx/CTreeCtrl.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CWnd.h"

#endif
