// A number the user typed into one of the pages' number fields: decimal digits with optional surrounding
// spaces. Pure code.
#ifndef TARNWICK_APP_TYPEDNUMBER_H
#define TARNWICK_APP_TYPEDNUMBER_H

#include <string>

// A number too long for an int counts as the largest one; false for anything else (empty, signs, letters),
// and the field then keeps the value stored.
bool ReadTypedNumber(const std::wstring& text, int* value);

#endif
