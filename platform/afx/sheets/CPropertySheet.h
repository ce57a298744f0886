// CPropertySheet: a property sheet or wizard of the common controls over CPropertyPage objects.
//
// Pages are added with AddPage (before or after the window exists) and removed with RemovePage. DoModal
// runs the sheet in the framework's own modal loop (the sheet is made modeless and its owner disabled),
// which ends when OK, Cancel or Finish closed the sheet, and returns IDOK, IDCANCEL or ID_WIZFINISH.
// Create makes a modeless sheet: top-level, or a child of another window when the style has WS_CHILD
// (the main window embeds one); a modeless sheet that is not a wizard shows no OK, Cancel and Apply
// buttons. The sheet object is bound to its window from the first message on, and each page object to
// its page's window. A top-level sheet runs the dialog manager's keys (Tab, Enter, Esc) for itself and
// its pages in every modal loop of its thread.
//
// Wizard mode: SetWizardMode, or PSH_WIZARD / PSH_WIZARD97 / PSH_AEROWIZARD in m_psh.dwFlags. The Aero
// style is asked for with PSH_AEROWIZARD (with PSH_USEICONID for its icon) and kept in the header; the
// sheet also sets PSH_WIZARD beside it, so that a system that does not know the Aero style (Windows XP,
// Wine) still shows a wizard with Back, Next and Finish.
#ifndef TARNWICK_AFX_CPROPERTYSHEET_H
#define TARNWICK_AFX_CPROPERTYSHEET_H

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "platform/afx/sheets/CPropertyPage.h"
#include "platform/afx/controls/CTabCtrl.h"
#include "platform/afx/core/CWnd.h"

#ifndef PSH_AEROWIZARD
#define PSH_AEROWIZARD 0x00004000
#endif

// The sheet's button ids, also the results of a modal run.
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

class CPropertySheet : public CWnd {
public:
    CPropertySheet() { CommonConstruct(nullptr, 0); }
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // The sheet's description; the pages' array is filled when the window is made.
    PROPSHEETHEADERW m_psh{};
    CWnd* m_pParentWnd = nullptr;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // FALSE when the page refused (PSN_KILLACTIVE / PSN_SETACTIVE) or is not in the sheet.
    BOOL SetActivePage(CPropertyPage* page);
    BOOL SetActivePage(int index);
    void SetTitle(const wchar_t* title, UINT style = 0);
    CTabCtrl* GetTabControl() const;

    void SetWizardMode();
    BOOL IsWizard() const;
    // PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH, PSWIZB_DISABLEDFINISH (posted, as the system's macro does).
    void SetWizardButtons(DWORD flags);
    void SetFinishText(const wchar_t* text);
    // PSBTN_BACK, PSBTN_NEXT, PSBTN_FINISH, PSBTN_OK, PSBTN_CANCEL, ... (posted: the press happens after
    // the caller's handler has returned, since it may end the page that asks).
    void PressButton(int button);

    // The modal run (see the header comment); -1 when the sheet could not be made.
    virtual INT_PTR DoModal();
    // A modeless sheet; style -1 means a top-level window with caption, system menu and frame.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
    // Ends a modal run with this result.
    void EndDialog(int result);

    // Base: the common controls' own initialisation (pages, tab control, buttons), then the buttons of a
    // modeless sheet are hidden. Runs inside the window's WM_INITDIALOG.
    virtual BOOL OnInitDialog();
    // A page of this sheet became active (from the page's PSN_SETACTIVE, after its OnSetActive agreed).
    virtual void OnActivatePage(CPropertyPage* page) {}

    BOOL ContinueModal() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Used by the pages: the run ends with this result when the sheet closes (OK, Cancel, Finish).
    void NoteClosingResult(int result) { m_nModalResult = result; }

protected:
    // Makes the window: the header is completed (modeless, callback, pages) and the sheet bound.
    BOOL CreateSheet(HWND parent, DWORD style, DWORD exStyle);

    std::vector<CPropertyPage*> m_pages;
    // Made by Create (not by DoModal): it shows no OK, Cancel, Apply or Help.
    BOOL m_bModeless = FALSE;
    DWORD m_dwCreateStyle = 0;
    DWORD m_dwCreateExStyle = 0;

private:
    void CommonConstruct(CWnd* parent, UINT selectPage);
    static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM param);

    CString m_strCaption;
    std::vector<PROPSHEETPAGEW> m_pageDescriptions;
};

#endif
