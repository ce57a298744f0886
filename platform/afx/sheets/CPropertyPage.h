// CPropertyPage: one page of a property sheet or wizard (CPropertySheet), a child dialog that the common
// controls create from the page's template when the page is first shown. The page object is bound to
// its window from the window's first message on (a creation hook set by the page's callback), so its
// OnInitDialog and every later message reach it.
//
// The sheet's notifications (PSN_*) reach the page's virtual handlers before anything else sees them:
// OnSetActive, OnKillActive, OnApply (which calls OnOK), OnReset (which calls OnCancel), OnQueryCancel,
// OnWizardBack, OnWizardNext and OnWizardFinish. A page never ends or hides itself: its OnOK and OnCancel
// do nothing of their own, and a click on a child with id IDOK or IDCANCEL does not reach them (only the
// sheet's buttons do, through PSN_APPLY and PSN_RESET).
#ifndef TARNWICK_AFX_CPROPERTYPAGE_H
#define TARNWICK_AFX_CPROPERTYPAGE_H

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include "platform/afx/dialogs/CDialog.h"
#include "platform/afx/core/CString.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    CPropertyPage() { Construct(0); }
    // The page on a dialog template of the resources; captionId: a string that replaces the template's
    // caption (the tab's text); the header title and subtitle of a wizard page (0: none).
    explicit CPropertyPage(UINT templateId, UINT captionId = 0, UINT headerTitleId = 0, UINT headerSubTitleId = 0)
    {
        Construct(templateId, captionId, headerTitleId, headerSubTitleId);
    }
    ~CPropertyPage() override = default;
    void Construct(UINT templateId, UINT captionId = 0, UINT headerTitleId = 0, UINT headerSubTitleId = 0);

    // The page's description for the common controls. A page from an in-memory template sets
    // PSP_DLGINDIRECT and pResource here before it is added to a sheet.
    PROPSHEETPAGEW m_psp{};
    CString m_strCaption;
    CString m_strHeaderTitle;
    CString m_strHeaderSubTitle;

    // Notification handlers (see the header comment). OnSetActive and OnKillActive: FALSE refuses the
    // change; OnApply: FALSE keeps the sheet open on this page; OnQueryCancel: FALSE refuses the cancel;
    // OnWizardBack/OnWizardNext: 0 goes to the neighbouring page, -1 stays, a template id goes there;
    // OnWizardFinish: FALSE keeps the wizard open.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();

    // Enables or disables the sheet's Apply button for this page.
    void SetModified(BOOL changed = TRUE);
    // The sheet that holds the page (set by AddPage), or null.
    CPropertySheet* GetParentSheet() const { return m_pSheet; }

    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Used by CPropertySheet: the page's description with the framework's procedure, callback and link.
    const PROPSHEETPAGEW& PreparePage();
    void SetParentSheet(CPropertySheet* sheet) { m_pSheet = sheet; }

private:
    // A PSN_* from the page's own sheet; FALSE for notifications the page leaves to the default.
    BOOL OnSheetNotify(const NMHDR* header, LPARAM lParam, LRESULT* result);

    CPropertySheet* m_pSheet = nullptr;
};

// The dialog procedure and page callback of every framework page.
INT_PTR CALLBACK AfxPropPageDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
UINT CALLBACK AfxPropPageCallback(HWND hwnd, UINT msg, PROPSHEETPAGEW* page);

#endif
