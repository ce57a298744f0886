#include "controls/dialogs/TaskMessageBoxRules.h"

#include "controls/dialogs/TaskDialogTemplate.h"

namespace msgbox {

namespace {

const char16_t kSentenceEnds[] = u".!?\n";
const char16_t kSeparators[] = u" \t.!?\n";

// Common-button flags of the table of the task dialog by MB_ button value (0 to 6).
const int kButtonsByType[] = {
    1,   // MB_OK: OK
    9,   // MB_OKCANCEL: OK, Cancel
    25,  // MB_ABORTRETRYIGNORE: OK, Cancel, Retry
    14,  // MB_YESNOCANCEL: Yes, No, Cancel
    6,   // MB_YESNO: Yes, No
    24,  // MB_RETRYCANCEL: Cancel, Retry
    25,  // MB_CANCELTRYCONTINUE: OK, Cancel, Retry
};

}  // namespace

uint32_t ImageCodeForFlags(unsigned flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return taskdlg::kIconCodeHand;
    case 0x20:
        return taskdlg::kIconCodeQuestion;
    case 0x30:
        return taskdlg::kIconCodeExclamation;
    case 0x40:
        return taskdlg::kIconCodeAsterisk;
    default:
        return 0;
    }
}

int ButtonFlagsForFlags(unsigned flags)
{
    unsigned type = flags & 0x0F;
    return type < sizeof(kButtonsByType) / sizeof(kButtonsByType[0]) ? kButtonsByType[type] : 0;
}

void TrimSentenceSeparators(std::u16string& text)
{
    size_t first = text.find_first_not_of(kSeparators);
    text.erase(0, first == std::u16string::npos ? text.size() : first);
}

SplitText SplitFirstSentence(const std::u16string& text)
{
    SplitText split;
    size_t end = text.find_first_of(kSentenceEnds);
    if (end == std::u16string::npos || end == 0) {
        split.instruction = text;
        return split;
    }
    split.content = text.substr(end + 1);
    TrimSentenceSeparators(split.content);
    split.instruction = text.substr(0, end + 1);
    if (text[end] == u'.')
        split.instruction += u"..";
    return split;
}

}  // namespace msgbox
