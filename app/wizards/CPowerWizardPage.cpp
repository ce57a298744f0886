/*
 * Shared behaviour of the wizard's pages: labels subclassed on demand, a white background and the
 * header. Label creates a CStaticST at the first request for an id and keeps it in m_labels, so
 * ShowIcon and PrepareNote work on the same object. OnEraseBkgnd paints the white page and the
 * note's frame, and the transparent note labels then stand on it. The helpers use the page's
 * window, so they have to be called after it has been created.
 */
#include "app/wizards/CPowerWizardPage.h"

#include "app/AppPrompts.h"
#include "app/PageIcon.h"
#include "controls/COurVisualManager.h"
#include "controls/WhiteBackground.h"
#include "resources/resource.h"

namespace {

constexpr int kNoteMargin = 10;

// The child's rectangle in the page's client coordinates; all zeros when the page has no such
// control.
RECT ChildRect(HWND page, int id)
{
    RECT rect{};
    if (HWND child = ::GetDlgItem(page, id)) {
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

}  // namespace

CPowerWizardPage::CPowerWizardPage(UINT templateId, int index, UINT titleId, DWORD buttons, bool framesNote)
    : CPropertyPage(templateId), m_index(index), m_titleId(titleId), m_buttons(buttons), m_framesNote(framesNote)
{
}

CPowerWizardPage::~CPowerWizardPage() = default;

CStaticST& CPowerWizardPage::Label(int id)
{
    // The reference is to the map's own slot, so filling it stores the label. A control is thereby
    // subclassed once, and later calls return the same object.
    std::unique_ptr<CStaticST>& label = m_labels[id];
    if (!label) {
        label = std::make_unique<CStaticST>();
        label->SubclassDlgItem(static_cast<UINT>(id), this);
        label->SetBkColor(kWhiteBackground);
    }
    return *label;
}

void CPowerWizardPage::ShowIcon(int labelId, UINT iconId)
{
    // Checked before Label is called, so that no label object is made for a control the template
    // lacks.
    HWND control = ::GetDlgItem(m_hWnd, labelId);
    if (!control)
        return;
    ::ShowWindow(control, ShowPageIcon(Label(labelId), iconId) ? SW_SHOW : SW_HIDE);
}

void CPowerWizardPage::ShowString(int controlId, UINT stringId)
{
    ::SetDlgItemTextW(m_hWnd, controlId, LoadAppString(static_cast<int>(stringId)));
    if (HWND control = ::GetDlgItem(m_hWnd, controlId))
        ::ShowWindow(control, SW_SHOW);
}

void CPowerWizardPage::SetHeaderTitle()
{
    // The sheet is the page's parent window; m_index tells it which page's title to change.
    if (HWND sheet = ::GetParent(m_hWnd))
        ::SendMessageW(sheet, PSM_SETHEADERTITLEW, static_cast<WPARAM>(m_index),
                       reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(LoadAppString(static_cast<int>(m_titleId)))));
}

void CPowerWizardPage::PrepareNote()
{
    // Label gives a new label a white background, which would cover the note's gradient;
    // transparency lets it show through.
    for (int id : {IDC_WIZARD_NOTE_ICON, IDC_WIZARD_NOTE})
        Label(id).SetTransparent();
}

BOOL CPowerWizardPage::OnSetActive()
{
    // The buttons belong to the sheet and are shared by its pages, so each page sets its own again
    // when it becomes active.
    if (CPropertySheet* sheet = GetParentSheet())
        sheet->SetWizardButtons(m_buttons);
    SetHeaderTitle();
    return CPropertyPage::OnSetActive();
}

BOOL CPowerWizardPage::OnEraseBkgnd(CDC* dc)
{
    FillClientWhite(*this, dc);
    if (!m_framesNote)
        return TRUE;
    // The frame runs from the icon's left edge to the text's right edge, at the text's height: an
    // icon at left 20 and a text from (60, 100) to (400, 140) give (20, 100) to (400, 140).
    const RECT icon = ChildRect(m_hWnd, IDC_WIZARD_NOTE_ICON);
    const RECT text = ChildRect(m_hWnd, IDC_WIZARD_NOTE);
    // With another visual manager in use the cast gives null, and the page stays plain white.
    auto* manager = dynamic_cast<COurVisualManager*>(CMFCVisualManager::GetInstance());
    if (manager)
        manager->DrawRoundedGradientFrame(dc, CRect(icon.left, text.top, text.right, text.bottom), kNoteMargin);
    // TRUE tells Windows that the background is done, so it does not erase over the frame.
    return TRUE;
}

HBRUSH CPowerWizardPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN) {
        // Radio buttons and fixed texts stand on the white page.
        dc->SetBkColor(kWhiteBackground);
        // A stock brush, which nobody has to delete; other control types keep the base class's
        // colours.
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}
