/*
 * Sizes a buffer by the control's text length, fills it and cuts it back to that length.
 */
#include "app/DialogItemText.h"

std::wstring DialogItemText(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    const int length = control ? ::GetWindowTextLengthW(control) : 0;
    // One more for the terminator: a text of 5 characters needs 6.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    if (control)
        ::GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}
