/*
 * Answers the control's colour request from its own members, which keep the brush's ownership.
 */
#include "controls/text/CReadOnlyEdit.h"

HBRUSH CReadOnlyEdit::CtlColor(CDC* dc, UINT)
{
    if (!m_backgroundBrush.m_hObject)
        return nullptr;
    dc->SetTextColor(m_textColour);
    dc->SetBkColor(m_backgroundColour);
    return static_cast<HBRUSH>(m_backgroundBrush.m_hObject);
}
