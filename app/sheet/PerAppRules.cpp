/*
 * Pure checks on a path's text and on a row number: no file is opened and no state is kept.
 */
#include "app/sheet/PerAppRules.h"

namespace {

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool NamesExecutable(const std::u16string& path)
{
    static constexpr char16_t kExtension[] = u".exe";
    constexpr size_t kLength = 4;
    // Keeps the unsigned subtraction below from wrapping around for paths under four characters.
    if (path.size() < kLength)
        return false;
    const size_t start = path.size() - kLength;
    for (size_t i = 0; i < kLength; ++i)
        if (FoldAscii(path[start + i]) != kExtension[i])
            return false;
    return true;
}

PerAppControls ControlsForRow(int row, int count)
{
    PerAppControls controls;
    if (row < 0 || row >= count)
        return controls;
    controls.editing = true;
    // Of three rows, row 0 can only go down and row 2 only up; a single row can do neither.
    controls.up = row > 0;
    controls.down = row < count - 1;
    return controls;
}
