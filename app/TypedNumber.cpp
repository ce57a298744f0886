/*
 * Trims spaces at both ends, then builds the number digit by digit; *value is written only on
 * success.
 */
#include "app/TypedNumber.h"

#include <algorithm>
#include <climits>

bool ReadTypedNumber(const std::wstring& text, int* value)
{
    const size_t begin = text.find_first_not_of(L' ');
    if (begin == std::wstring::npos)
        return false;
    const size_t end = text.find_last_not_of(L' ') + 1;
    long long number = 0;
    for (size_t i = begin; i < end; ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        // Capping at every digit keeps the next multiplication within long long, however many
        // digits follow.
        number = std::min<long long>(number * 10 + (c - L'0'), INT_MAX);
    }
    *value = static_cast<int>(number);
    return true;
}
