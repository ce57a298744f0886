/*
 * Checks the rules that turn message-box flags and text into the parts of a task dialog, without
 * opening a window. Flags go through two independent mappings, one for the image and one for the
 * buttons. The text is split into instruction and content, and the trimming of leading separators
 * is also tested by itself. The functions are called with plain values and share no state here, so
 * the tests can run in any order.
 */
#include "controls/dialogs/TaskMessageBoxRules.h"

#include <gtest/gtest.h>

TEST(TaskMessageBoxRules, IconBitsChooseTheImage)
{
    // The icon bits are compared as one value, not bit by bit: 0x50 contains both 0x40 and 0x10
    // yet gives 0. The last two rows add button and modality bits (0x14 is 0x10 with 4), which
    // must not change the code.
    const struct {
        unsigned flags;
        uint32_t code;
    } cases[] = {{0x10, 0xFFFE}, {0x20, 0xFFF7}, {0x30, 0xFFFF}, {0x40, 0xFFFD}, {0x00, 0}, {0x50, 0}, {0xF0, 0},
                 {0x14, 0xFFFE}, {0x1040, 0xFFFD}};
    for (const auto& c : cases)
        EXPECT_EQ(msgbox::ImageCodeForFlags(c.flags), c.code) << std::hex << c.flags;
}

TEST(TaskMessageBoxRules, ButtonBitsChooseTheCommonButtons)
{
    // Each value is a sum of common-button flags: OK 1, Yes 2, No 4, Cancel 8, Retry 16. Type 3 is
    // Yes, No and Cancel, 2 + 4 + 8 = 14; types 2 and 6 share 25, which is OK, Cancel and Retry.
    // Types from 7 up give 0.
    const int expected[16] = {1, 9, 25, 14, 6, 24, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (unsigned type = 0; type < 16; ++type) {
        EXPECT_EQ(msgbox::ButtonFlagsForFlags(type), expected[type]) << type;
        EXPECT_EQ(msgbox::ButtonFlagsForFlags(type | 0x10 | 0x100 | 0x1000), expected[type]) << "other bits ignored";
    }
}

TEST(TaskMessageBoxRules, FirstSentenceBecomesTheInstruction)
{
    // A full stop ending the instruction becomes three dots, while an exclamation mark, question
    // mark or newline is kept. A separator at the very start prevents the split altogether, even
    // at a later full stop. The run of separators after the first is dropped from the content.
    const struct {
        const char16_t* text;
        const char16_t* instruction;
        const char16_t* content;
    } cases[] = {
        {u"Configuration Data Corrupted\nIt appears that the stored configuration data is corrupted. It will be "
         u"restored to defaults",
         u"Configuration Data Corrupted\n",
         u"It appears that the stored configuration data is corrupted. It will be restored to defaults"},
        {u"Error during file save operation. Please verify that you have enough disk space and appropriate rights "
         u"to save in the specified folder.",
         u"Error during file save operation...",
         u"Please verify that you have enough disk space and appropriate rights to save in the specified folder."},
        {u"Stop! Then think.", u"Stop!", u"Then think."},
        {u"Really? Yes.", u"Really?", u"Yes."},
        {u"No separator here", u"No separator here", u""},
        {u".leading dot. more", u".leading dot. more", u""},
        {u"\nleading newline", u"\nleading newline", u""},
        {u"End.  \t.!?\n\nRest", u"End...", u"Rest"},
        {u"Only.", u"Only...", u""},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        msgbox::SplitText split = msgbox::SplitFirstSentence(c.text);
        EXPECT_EQ(split.instruction, c.instruction);
        EXPECT_EQ(split.content, c.content);
    }
}

TEST(TaskMessageBoxRules, TrimRemovesOnlyLeadingSeparators)
{
    // Six leading characters go; the full stop inside and the space at the end stay.
    std::u16string text = u" \t.!?\nword. end ";
    msgbox::TrimSentenceSeparators(text);
    EXPECT_EQ(text, u"word. end ");
    // Text made of separators alone must end up empty.
    std::u16string all = u" ..\n";
    msgbox::TrimSentenceSeparators(all);
    EXPECT_EQ(all, u"");
}
