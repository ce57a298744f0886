// CAboutPage: the About page of the main configuration window, the first item of its tree: the
// product's name and version, links to its web pages, the end-user agreement to read again, and the
// engine's debug log written to a text file that the user picks.
#ifndef TARNWICK_APP_SHEET_CABOUTPAGE_H
#define TARNWICK_APP_SHEET_CABOUTPAGE_H

#include <string>

#include "app/AppServices.h"
#include "controls/sheets/COurLinkCtrl.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class CAboutPage : public COurMFCPropertyPage {
public:
    explicit CAboutPage(const AppServices& services);
    ~CAboutPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    // Asks for a file and writes the debug log into it; a file that cannot be written is reported.
    void WriteDebugLog();
    // Writes the log to this path; false (after the error message) when it could not be written.
    bool WriteDebugLogTo(const std::wstring& path);
    // The agreement in its viewing mode, which asks for nothing.
    void ShowAgreement();

private:
    COurLinkCtrl m_homePage;
    COurLinkCtrl m_companyPage;
    COurLinkCtrl m_forum;
    COurLinkCtrl m_viewAgreement;
    COurLinkCtrl m_writeLog;
    CStaticST m_header;
    CStaticST m_icon;
    CStaticST m_version;
    CPen m_separatorPen;
    AppServices m_services;
};

#endif
