// CTaskDialogVE: a plain modal dialog with the look of a task dialog — a white content band with a
// large main instruction, a content text and an image above an etched line, the buttons below it.
//
// Resource form: dialog template 165 (the question dialog derives from it and names its separator).
// Built form: an in-memory template made from a caption, instruction, content, image and a set of
// common buttons; the program's message box uses it. DoModal returns the command that ended the
// dialog (Esc and the close box give IDCANCEL even without a Cancel button), or -1 when the dialog
// could not be created.
#ifndef TARNWICK_CONTROLS_CTASKDIALOGVE_H
#define TARNWICK_CONTROLS_CTASKDIALOGVE_H

#include "controls/labels/CStaticImageVE.h"
#include "controls/labels/CStaticTextVE.h"
#include "controls/dialogs/TaskDialogTemplate.h"
#include "platform/afx/afx.h"

class CTaskDialogVE : public CDialog {
public:
    // Resource form on template 165, without a separator until the derived class names one.
    CTaskDialogVE();
    // Built form. caption may be null (the program's file name is used); buttonFlags are the flags of
    // the common-button table (0 means OK); icon is a resource id, 0 for none, or one of the codes
    // 0xFFFF, 0xFFFE, 0xFFFD, 0xFFF7 for the system's exclamation, hand, asterisk and question images.
    CTaskDialogVE(const wchar_t* caption, const wchar_t* instruction, const wchar_t* content, HINSTANCE instance,
                  int buttonFlags, ULONG_PTR icon);
    ~CTaskDialogVE() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnSysColorChange() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Template building: n new zero bytes at the end of the template (null once it is lost), a text,
    // and one control (the caller appends its title and a zero word).
    BYTE* AppendTemplateBytes(int count);
    void AppendTemplateString(const wchar_t* text);
    void AppendTemplateItem(DWORD style, WORD classOrdinal, int x, int y, int cx, int cy, int id);
    // Child-window enumeration of the layout step: moves a child whose top lies at or below the grown
    // static's old bottom down by the growth.
    static BOOL CALLBACK MoveChildBelow(HWND child, LPARAM layout);

protected:
    COLORREF m_contentColour = 0;
    HBRUSH m_contentBrush = nullptr;
    int m_separatorId = -1;
    CMFCVisualManager* m_pVisualManager = nullptr;
    HGLOBAL m_hTemplate = nullptr;
    BYTE* m_templatePtr = nullptr;
    int m_templateUsed = 0;
    int m_templateCapacity = 0;
    ULONG_PTR m_icon = 0;
    CStaticImageVE m_imageStatic;
    CStaticTextVE m_instructionStatic;
    CStaticTextVE m_contentStatic;

private:
    class Block;
    void UpdateContentColour();
    void GrowWithStatic(CStaticTextVE& text, CDC* dc);
};

#endif
