// The rules of the program's message box: which image and which common buttons the MB_ flags give, and
// how the text splits into a main instruction (its first sentence) and the content below it.
// Pure code.
#ifndef TARNWICK_CONTROLS_TASKMESSAGEBOXRULES_H
#define TARNWICK_CONTROLS_TASKMESSAGEBOXRULES_H

#include <cstdint>
#include <string>

namespace msgbox {

// The image code for the icon bits (flags & 0xF0): hand, question, exclamation, asterisk, else 0.
uint32_t ImageCodeForFlags(unsigned flags);
// The common-button flags for the button bits (flags & 0x0F); 0 for the values without buttons.
int ButtonFlagsForFlags(unsigned flags);

struct SplitText {
    std::u16string instruction;
    std::u16string content;
};

// Removes every leading " ", tab, ".", "!", "?" and newline.
void TrimSentenceSeparators(std::u16string& text);
// The first sentence (through the first ".", "!", "?" or newline, a "." lengthened to "...") becomes
// the instruction and the rest, trimmed, the content; a text without such a character, or one that
// begins with it, is all instruction.
SplitText SplitFirstSentence(const std::u16string& text);

}  // namespace msgbox

#endif
