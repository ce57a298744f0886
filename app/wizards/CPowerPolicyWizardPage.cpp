/*
 * Fills the policy page when its dialog is created: icons, note and texts are set here, while the
 * painting, the header title and the wizard buttons come from the base class.
 */
#include "app/wizards/CPowerPolicyWizardPage.h"

#include "resources/resource.h"

namespace {
constexpr UINT kBatteryIcon = 147;
constexpr UINT kAcPowerIcon = 148;
constexpr UINT kVoltageTestIcon = 164;
}  // namespace

// The page's index is 1, and the last argument asks for the note frame.
CPowerPolicyWizardPage::CPowerPolicyWizardPage()
    : CPowerWizardPage(IDD_WIZARD_POLICY, 1, IDS_WIZARD_POLICY_TITLE, PSWIZB_BACK | PSWIZB_NEXT, true)
{
}

BOOL CPowerPolicyWizardPage::OnInitDialog()
{
    // The base class goes first; the helpers below work on the dialog's controls.
    CPowerWizardPage::OnInitDialog();
    ShowIcon(IDC_WIZARD_BATTERY_ICON, kBatteryIcon);
    ShowIcon(IDC_WIZARD_AC_ICON, kAcPowerIcon);
    PrepareNote();
    ShowIcon(IDC_WIZARD_NOTE_ICON, IDI_STATUS);
    ShowIcon(IDC_WIZARD_ICON, kVoltageTestIcon);
    SetHeaderTitle();
    ShowString(IDC_WIZARD_NOTE, IDS_WIZARD_POLICY_NOTE);
    ShowString(IDC_WIZARD_TEXT, IDS_WIZARD_POLICY_TEXT);
    return TRUE;
}
