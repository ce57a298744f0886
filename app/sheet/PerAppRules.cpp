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
    for (size_t start = 0; start + kLength <= path.size(); ++start) {
        size_t matched = 0;
        while (matched < kLength && FoldAscii(path[start + matched]) == kExtension[matched])
            ++matched;
        if (matched == kLength)
            return true;
    }
    return false;
}

PerAppControls ControlsForRow(int row, int count)
{
    PerAppControls controls;
    if (row < 0 || row >= count)
        return controls;
    controls.editing = true;
    controls.up = row > 0;
    controls.down = row < count - 1;
    return controls;
}
