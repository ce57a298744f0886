// The end-user agreement (dialog 185): the agreement's document in a read-only rich edit control above
// the accept and decline buttons. Start-up runs it in accept mode until the agreement has been accepted;
// the About page shows it in view mode, without buttons, where it asks for nothing.
#ifndef TARNWICK_APP_FIRSTRUN_CEULADLG_H
#define TARNWICK_APP_FIRSTRUN_CEULADLG_H

#include "app/firstrun/CRtfResourceView.h"
#include "platform/afx/afx.h"

class CEulaDlg : public CDialog {
public:
    explicit CEulaDlg(CWnd* parent = nullptr);
    ~CEulaDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // The accept button: accepted, then the dialog ends as OK does. Decline, Esc and the close box end it
    // with the flag left at 0.
    void OnAccept();

    int m_accepted = 0;
    // 1 shows the two buttons; the caller clears it before the run for the view mode.
    int m_acceptMode = 1;
    CRtfResourceView* m_pRichEdit = nullptr;
};

#endif
