// The important notice (dialog 196): what changing the processor's voltages can do to the computer, in a
// read-only rich edit control under a warning icon and a heading, above the accept and decline buttons.
// Start-up runs it until the notice has been accepted, also after the agreement was declined.
#ifndef TARNWICK_APP_FIRSTRUN_CIMPORTANTNOTICEDLG_H
#define TARNWICK_APP_FIRSTRUN_CIMPORTANTNOTICEDLG_H

#include "app/firstrun/CRtfResourceView.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class CImportantNoticeDlg : public CDialog {
public:
    explicit CImportantNoticeDlg(CWnd* parent = nullptr);
    ~CImportantNoticeDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // The accept button; decline, Esc and the close box leave the flag at 0.
    void OnAccept();

    int m_accepted = 0;
    CRtfResourceView* m_pRichEdit = nullptr;
    CStaticST m_icon;     // 1151
    CStaticST m_heading;  // 1152
};

#endif
