/*
 * Copies a combo box item's text into a string, sized by asking for the length first.
 */
#include "platform/afx/controls/CComboBox.h"

void CComboBox::GetLBText(int index, CString& text) const
{
    const LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length == CB_ERR) {
        text = L"";
        return;
    }
    // The extra character holds the terminating null.
    wchar_t* buffer = text.GetBufferSetLength(static_cast<int>(length) + 1);
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer();
}
