// CStartPropertyPage: the Overview page, the first page of the main configuration window. It shows
// whether the program manages the processor, switches CPU management and clock modulation on and off,
// and leads to the wizards, the power monitor, the profile pages and the restore of the defaults.
//
// Its initialisation is where CPU management is resumed at start (the application's shell applies the
// loaded profile and, when management was on at the last exit, starts the power-scheme guard and the
// engine's governor). The switches and the power monitor's launch are the shell's too: the page shows
// the status the shell gives it.
//
// A command whose target the program does not have yet is absent from the page (its link, or its whole
// row, hidden) rather than doing nothing when clicked.
#ifndef TARNWICK_APP_SHEET_CSTARTPROPERTYPAGE_H
#define TARNWICK_APP_SHEET_CSTARTPROPERTYPAGE_H

#include "app/AppServices.h"
#include "app/sheet/OverviewStatus.h"
#include "controls/sheets/COurLinkCtrl.h"
#include "controls/sheets/COurMFCPropertyPage.h"
#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class CStartPropertyPage : public COurMFCPropertyPage {
public:
    static constexpr COLORREF kTitleColour = 0x6E4830;
    static constexpr COLORREF kFrameColour = 0xEACABD;
    static constexpr COLORREF kBandEdgeColour = 0xB0E9AF;
    static constexpr COLORREF kBandGradientLeft = RGB(175, 233, 176);

    explicit CStartPropertyPage(const AppServices& services);
    ~CStartPropertyPage() override;

    // Writes the values, the management value's colour and the switches' captions, and redraws them.
    void ShowStatus(const OverviewStatus& status);
    // Whether the command's target exists in this program (its control is shown only then).
    bool HasTarget(UINT command) const;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    void SwitchManagement();
    void SwitchThrottling();
    // Asks whether the configuration goes back to its defaults; a yes takes effect at the program's end.
    void AskRestoreDefaults();
    void ShowStatusLine(UINT stringId);
    void HideCommandsWithoutTarget();
    void DrawHeaderBox(CDC* dc, const CRect& client);

    CStaticST m_perAppValue;
    CStaticST m_throttlingValue;
    CStaticST m_managementValue;
    CStaticST m_undervoltValue;
    CStaticST m_statusLine;
    CStaticST m_monitorIcon;
    CStaticST m_configureIcon;
    CStaticST m_restoreIcon;
    CStaticST m_monitorText;
    CStaticST m_configureText;
    CStaticST m_restoreText;
    CStaticST m_managementLabel;
    CStaticST m_undervoltLabel;
    CStaticST m_throttlingLabel;
    CStaticST m_perAppLabel;
    CStatic m_headerBottom;
    COurLinkCtrl m_voltageWizardLink;
    COurLinkCtrl m_managementLink;
    COurLinkCtrl m_throttlingLink;
    COurLinkCtrl m_perAppLink;
    COurLinkCtrl m_monitorLink;
    COurLinkCtrl m_configureLink;
    COurLinkCtrl m_restoreLink;
    CPen m_framePen;
    AppServices m_services;
};

#endif
