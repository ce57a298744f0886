// CDialog: a dialog from a resource template or an in-memory template, modal (DoModal) or modeless
// (Create). The modal loop is the framework's own (CWnd::RunModalLoop): every message passes
// PreTranslateMessage of the objects on its way and IsDialogMessage of its top-level dialog, for
// this dialog and for every other window of the thread, such as a modeless monitor window.
#ifndef TARNWICK_AFX_CDIALOG_H
#define TARNWICK_AFX_CDIALOG_H

#include <windows.h>

#include "platform/afx/core/CWnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override = default;

    // Prepares a modal run from an in-memory template (which must stay valid until DoModal returns).
    BOOL InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
    BOOL InitModalIndirect(HGLOBAL dialogTemplate, CWnd* parent = nullptr);

    // Runs the dialog modally; the result given to EndDialog, or -1 when the dialog could not be
    // created. The owner (the parent's top-level window, or the main window) is disabled meanwhile.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless; it is registered with the modal loops until it is destroyed.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
    // Ends a modal run with this result (also from OnInitDialog: the dialog is then never shown);
    // hides a modeless dialog.
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;

private:
    // EndDialog came before the modal loop ran (from OnInitDialog): the window must never show, even
    // though the dialog manager shows a template with WS_VISIBLE after WM_INITDIALOG.
    bool m_endedBeforeLoop = false;
    const DLGTEMPLATE* LockTemplate(HGLOBAL* resource) const;
    void UnlockTemplate(HGLOBAL resource) const;
    BOOL CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, HWND owner);
};

// The dialog procedure of every framework dialog: all messages reach the object through its window
// procedure first, so this only tells the system's dialog manager to do its default handling.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

#endif
