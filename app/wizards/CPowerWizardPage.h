// CPowerWizardPage: what the four pages of the power optimization wizard share: each knows its place in
// the wizard, its header title and its wizard buttons, which it sets whenever it becomes active; its
// labels are owner-painted on a white page; a page with a note (the warning icon 1014 beside its text
// 1015) frames it as a note box with a light yellow gradient.
#ifndef TARNWICK_APP_WIZARDS_CPOWERWIZARDPAGE_H
#define TARNWICK_APP_WIZARDS_CPOWERWIZARDPAGE_H

#include <map>
#include <memory>

#include "controls/labels/CStaticST.h"
#include "platform/afx/afx.h"

class CPowerWizardPage : public CPropertyPage {
public:
    CPowerWizardPage(UINT templateId, int index, UINT titleId, DWORD buttons, bool framesNote);
    ~CPowerWizardPage() override;

    BOOL OnSetActive() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    int Index() const { return m_index; }

protected:
    // The page's label with this id, owner-painted from now on.
    CStaticST& Label(int id);
    // The icon resource in the label, shown; a label whose icon the program does not have is hidden.
    void ShowIcon(int labelId, UINT iconId);
    // The string in the control, shown.
    void ShowString(int controlId, UINT stringId);
    void SetHeaderTitle();
    // Subclasses the note's icon and text as transparent labels over the note box.
    void PrepareNote();

private:
    int m_index;
    UINT m_titleId;
    DWORD m_buttons;
    bool m_framesNote;
    std::map<int, std::unique_ptr<CStaticST>> m_labels;
};

#endif
