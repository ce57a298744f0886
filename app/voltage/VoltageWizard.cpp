/*
 * Launches the modal wizard and gives its pages their shared look. RunVoltageOptimizationWizard
 * takes the page order from PlanWizardPages, hands each later page its index, and adds the pages
 * in that same order. The index is what SetWizardHeaderTitle needs to address a page's title. The
 * colour helpers take one white flag, so a page and the texts on it match when given the same
 * value.
 */
#include "app/voltage/VoltageWizard.h"

#include "app/voltage/CVoltageWizardExecPage.h"
#include "app/voltage/CVoltageWizardFinishPage.h"
#include "app/voltage/CVoltageWizardIntroPage.h"
#include "app/voltage/VoltageRunGate.h"
#include "app/voltage/VoltageWizardRules.h"
#include "controls/sheets/CAeroWizard.h"
#include "engine/core/ICpuEngine.h"
#include "engine/session/VoltageTestSession.h"
#include "resources/resource.h"

namespace {

// The wizards' caption is the program's own, fixed in English.
constexpr const wchar_t* kWizardCaption = L"Power Optimization Wizard";

}  // namespace

void SetWizardHeaderTitle(CPropertyPage* page, int pageIndex, const wchar_t* title)
{
    CPropertySheet* sheet = page->GetParentSheet();
    // The message needs a sheet window; before it exists the title is dropped without notice.
    if (sheet != nullptr && sheet->m_hWnd != nullptr)
        sheet->SendMessage(PSM_SETHEADERTITLE, static_cast<WPARAM>(pageIndex), reinterpret_cast<LPARAM>(title));
}

bool WizardPagesWhite(const AppServices& services)
{
    return services.shell != nullptr && services.shell->OnVistaOrLater() && services.shell->ThemeActive();
}

COLORREF WizardPageColour(bool white)
{
    return white ? RGB(255, 255, 255) : ::GetSysColor(COLOR_BTNFACE);
}

void FillWizardPage(CWnd& page, CDC* dc, bool white)
{
    CRect client;
    page.GetClientRect(&client);
    // Both brushes belong to the system, so neither is deleted here.
    HBRUSH fill = white ? static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)) : ::GetSysColorBrush(COLOR_BTNFACE);
    dc->FillRect(&client, fill);
}

// The silent refusals are tested first, so the message box of RefuseWhileRunEnds appears only when
// nothing else prevents the run.
int RunVoltageOptimizationWizard(CWnd* parent, const AppServices& services)
{
    // After the end of the log-on nothing starts again.
    if (services.voltageTest == nullptr || (services.engine != nullptr && services.engine->SessionEnded()) ||
        RefuseWhileRunEnds(services))
        return 0;
    const WizardPagePlan plan = PlanWizardPages(services.voltageTest->m_resume == 1);

    // The pages outlive the sheet, which lets go of them when it goes.
    CVoltageWizardIntroPage intro(services);
    CVoltageWizardExecPage run(services);
    CVoltageWizardFinishPage finish(services);
    CAeroWizard sheet(kWizardCaption, parent);
    if (services.shell != nullptr && services.shell->OnVistaOrLater()) {
        // PSH_USEICONID makes the sheet read pszIcon as a resource id instead of using an icon
        // handle.
        sheet.m_psh.dwFlags |= PSH_AEROWIZARD | PSH_USEICONID;
        sheet.m_psh.pszIcon = MAKEINTRESOURCEW(IDI_WIZARD);
    } else {
        sheet.m_psh.dwFlags |= PSH_WIZARD;
    }
    if (plan.intro)
        sheet.AddPage(&intro);
    // The planned indices must agree with the AddPage order: run 1 and finish 2 after the intro,
    // or 0 and 1 without it.
    run.m_pageIndex = plan.runIndex;
    sheet.AddPage(&run);
    finish.m_pageIndex = plan.finishIndex;
    finish.m_headerTitle.LoadString(IDS_OPTIMIZATION_FINISHED);
    sheet.AddPage(&finish);
    // The sheet's result is not used; the launcher returns 0 however the wizard was closed.
    sheet.DoModal();
    return 0;
}
