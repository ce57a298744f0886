// How the library's buttons read their text: the text as shown (mnemonic '&' removed) and the lines of a
// command link, whose first line is the large title and whose further lines are the note
// ("&Yes\nUnlock the voltages"). Pure code over UTF-16 strings.
#ifndef TARNWICK_CONTROLS_COMMANDLINKTEXT_H
#define TARNWICK_CONTROLS_COMMANDLINKTEXT_H

#include <string>
#include <vector>

namespace cmdlink {

// The text as shown: every '&' is dropped, except that "&&" shows one '&'.
std::u16string ShownText(const std::u16string& text);

// The lines of a text split at "\n" (an empty last piece is kept).
std::vector<std::u16string> SplitLines(const std::u16string& text);

struct Line {
    std::u16string raw;    // as drawn, mnemonics included
    std::u16string shown;  // as measured
};

// Line number `line` of a command link's text, both forms trimmed of blanks at their ends; false when
// the text ends before that line (an empty text has no line 0). With singleLine every "\n" is a blank
// and the whole text is line 0.
bool TaskLine(const std::u16string& text, bool singleLine, int line, Line* out);

}  // namespace cmdlink

#endif
