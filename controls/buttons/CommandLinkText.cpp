/*
 * Splits button text into lines and strips mnemonic marks, with no window or DC involved. TaskLine
 * does both in one pass for a single line and follows the same '&' rule as ShownText.
 */
#include "controls/buttons/CommandLinkText.h"

namespace cmdlink {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A text of blanks alone comes back empty. Since '\r' counts as a blank, "\r\n" line ends leave no
// trace.
std::u16string Trimmed(const std::u16string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

}  // namespace

std::u16string ShownText(const std::u16string& text)
{
    std::u16string shown;
    bool afterSingleAmpersand = false;
    for (char16_t c : text) {
        // The flag drops after a kept '&', so pairs count from the left: "&&&Go" shows "&Go".
        if (c == u'&' && !afterSingleAmpersand) {
            afterSingleAmpersand = true;
            continue;
        }
        shown += c;
        afterSingleAmpersand = false;
    }
    return shown;
}

std::vector<std::u16string> SplitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

bool TaskLine(const std::u16string& text, bool singleLine, int line, Line* out)
{
    std::u16string raw;
    std::u16string shown;
    bool afterSingleAmpersand = false;
    int number = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (singleLine && c == u'\n')
            c = u' ';
        const bool endOfLine = c == u'\n';
        if (!endOfLine) {
            raw += c;
            if (c == u'&' && !afterSingleAmpersand) {
                afterSingleAmpersand = true;
            } else {
                shown += c;
                afterSingleAmpersand = false;
            }
        }
        if (endOfLine || i + 1 == text.size()) {
            if (number == line) {
                if (out) {
                    out->raw = Trimmed(raw);
                    out->shown = Trimmed(shown);
                }
                return true;
            }
            raw.clear();
            shown.clear();
            afterSingleAmpersand = false;
            ++number;
        }
    }
    return false;
}

}  // namespace cmdlink
