// CButtonVE_TaskT: an image button (CButtonVE_Image or CButtonVE2_Image) that looks like a task dialog's
// command link: a white face, a small image left of the text, a large first line (the title) above
// smaller further lines (the note), and a face that lights up under the mouse. The text is one string
// whose lines are separated by "\n" ("&Yes\nUnlock the voltages").
#ifndef TARNWICK_CONTROLS_CBUTTONVE_TASKT_H
#define TARNWICK_CONTROLS_CBUTTONVE_TASKT_H

#include <windows.h>
#include <uxtheme.h>

#include "platform/afx/afx.h"

template <class ImageBase>
class CButtonVE_TaskT : public ImageBase {
public:
    // Title font 1.6 times the message font, text margins 16 and 8, image gaps 16 and 8, image shadow on.
    CButtonVE_TaskT();
    ~CButtonVE_TaskT() override;

    // Makes the title font from the system's message font with its height multiplied by factor.
    void SetTitleFontScale(double factor);
    // Line 0: the title font; other lines: the window's font (null when the window answers none).
    virtual CFont* GetTitleFont(int line);
    // Line `line` of the text as drawn (raw) and as measured (shown), trimmed; FALSE past the last line.
    virtual BOOL SplitTitleAndNote(CDC* dc, const CString& text, RECT bounds, UINT dtFlags, int line,
                                   CString* rawOut, CString* shownOut);

    CSize MeasureText(CDC* dc, const CString& text, RECT bounds, UINT dtFlags) override;
    void DrawButtonText(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text, UINT dtFlags,
                        BOOL enabled, const CString& string) override;
    void DrawThemedBackground(HDC target, CDC* dc, HTHEME theme, int state, RECT* client, RECT* content) override
    {
        DrawTaskBackground(target, dc, theme, state, client, content);
    }
    void DrawClassicFrame(HDC target, CDC* dc, BOOL focused, UINT dfcsFlags, RECT client, RECT* content) override
    {
        DrawTaskFrame(target, dc, focused, dfcsFlags, client, content);
    }

    // Themed: a white face, with the push button's border when hot or defaulted, a faint push-button
    // face when hot and the full push-button look when pressed.
    void DrawTaskBackground(HDC target, CDC* dc, HTHEME theme, int state, RECT* client, RECT* content);
    // Classic: a white face; a dark frame when pressed, a raised one when hot, a faint one when focused.
    void DrawTaskFrame(HDC target, CDC* dc, BOOL focused, UINT dfcsFlags, RECT client, RECT* content);
    // A frame with cut corners: left and top in the first colour, right and bottom in the second.
    static void DrawRoundedFrame(CDC* dc, COLORREF first, COLORREF second, int left, int top, int right, int bottom);

    CFont* m_titleFont = nullptr;

private:
    // The font a line is drawn in, selected into dc; returns the font it replaced (null when none was
    // selected).
    HGDIOBJ SelectLineFont(CDC* dc, int line);
};

#endif
