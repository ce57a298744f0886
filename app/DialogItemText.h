// The text a page's control holds now (a number field's typed text, read when the field loses the focus or
// is stepped), whatever its length.
#ifndef TARNWICK_APP_DIALOGITEMTEXT_H
#define TARNWICK_APP_DIALOGITEMTEXT_H

#include <windows.h>

#include <string>

// The text of the dialog's control with this id; empty when there is no such control.
std::wstring DialogItemText(HWND dialog, int id);

#endif
