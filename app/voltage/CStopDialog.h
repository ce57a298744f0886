// CStopDialog: the small "Info" window (dialog 170) with one line, "Stress Testing System is Shutting
// Down", that the voltage-test session shows over the wizard's run page while it stops the stress test
// and its worker. It has no buttons and takes no input; the session disables the page meanwhile.
//
// The session shows it while its user-interface thread waits and handles only the messages other
// threads send, so the window is painted completely as it is shown.
#ifndef TARNWICK_APP_VOLTAGE_CSTOPDIALOG_H
#define TARNWICK_APP_VOLTAGE_CSTOPDIALOG_H

#include "controls/labels/CStaticST.h"
#include "engine/session/VoltageTestSession.h"
#include "platform/afx/afx.h"

class CStopDialog : public CDialog, public IStopDialog {
public:
    CStopDialog();
    ~CStopDialog() override;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // Neither Enter nor Esc ends it: it goes when the stop is over.
    void OnOK() override {}
    void OnCancel() override {}

    // IStopDialog: created modeless over the page and shown; destroyed when the stop is over.
    void Show(HWND parent) override;
    void Close() override;

    CStaticST m_text;
};

#endif
