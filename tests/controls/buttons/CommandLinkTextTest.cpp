// The command links' text: mnemonics, and the title and note lines.
#include "controls/buttons/CommandLinkText.h"

#include <gtest/gtest.h>

#include <string>

using cmdlink::Line;

namespace {

// Keeps only the low byte of each UTF-16 unit. That loses nothing for ASCII text like the table's,
// but two different characters above 0xFF could compare equal here.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(CommandLinkText, ShownTextDropsMnemonics)
{
    // Pairs are read from the left: in "&&&x" the first two give one "&" and the third is dropped
    // as a mnemonic mark, which leaves "&x".
    EXPECT_EQ(cmdlink::ShownText(u"&Yes"), u"Yes");
    EXPECT_EQ(cmdlink::ShownText(u"Save && Exit"), u"Save & Exit");
    EXPECT_EQ(cmdlink::ShownText(u"&&&x"), u"&x");
    EXPECT_EQ(cmdlink::ShownText(u"a&"), u"a");
    EXPECT_EQ(cmdlink::ShownText(u""), u"");
}

TEST(CommandLinkText, SplitLinesKeepsEmptyPieces)
{
    // Two newlines in a row enclose an empty piece, which must stay so that the lines after it
    // keep their numbers.
    EXPECT_EQ(cmdlink::SplitLines(u"a\n\nb"), (std::vector<std::u16string>{u"a", u"", u"b"}));
    EXPECT_EQ(cmdlink::SplitLines(u"one"), (std::vector<std::u16string>{u"one"}));
}

TEST(CommandLinkText, TitleAndNoteLines)
{
    const struct {
        const char* what;
        std::u16string text;
        bool singleLine;
        int line;
        bool found;
        // raw still has its ampersands and shown has them resolved; both are trimmed.
        std::u16string raw, shown;
    } cases[] = {
        {"title", u"&Yes\nUnlock the voltages", false, 0, true, u"&Yes", u"Yes"},
        {"note", u"&Yes\nUnlock the voltages", false, 1, true, u"Unlock the voltages", u"Unlock the voltages"},
        {"past the end", u"&Yes\nUnlock the voltages", false, 2, false, u"", u""},
        {"one line", u"&Yes\nUnlock the voltages", true, 0, true, u"&Yes Unlock the voltages",
         u"Yes Unlock the voltages"},
        {"one line has no second", u"&Yes\nUnlock", true, 1, false, u"", u""},
        {"blanks trimmed", u"  &No \n\t keep it  ", false, 1, true, u"keep it", u"keep it"},
        {"double ampersand", u"A && B\nnote", false, 0, true, u"A && B", u"A & B"},
        {"third line", u"T\nfirst note\nsecond note", false, 2, true, u"second note", u"second note"},
        {"empty middle line", u"T\n\nlast", false, 1, true, u"", u""},
        {"line after an empty one", u"T\n\nlast", false, 2, true, u"last", u"last"},
        {"a trailing newline ends the text", u"T\n", false, 1, false, u"", u""},
        {"empty text has no title", u"", false, 0, false, u"", u""},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that an expected empty line, as in "T\n\nlast", passes only if
        // TaskLine really wrote it.
        Line line{u"unchanged", u"unchanged"};
        const bool found = cmdlink::TaskLine(c.text, c.singleLine, c.line, &line);
        EXPECT_EQ(found, c.found) << c.what;
        // The empty strings in the rows that find nothing are placeholders and are not compared.
        if (c.found) {
            EXPECT_EQ(Narrow(line.raw), Narrow(c.raw)) << c.what;
            EXPECT_EQ(Narrow(line.shown), Narrow(c.shown)) << c.what;
        }
    }
    EXPECT_TRUE(cmdlink::TaskLine(u"x", false, 0, nullptr)) << "the lines need not be returned";
}
