// How a resource document is handed to the rich edit control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/text/RtfDocument.h"

namespace {

// IsRtfDocument tells RTF from plain text by its first bytes alone, and DocumentReader then hands
// a document out in pieces, keeping its place between calls. Both work on bytes with a length, so
// the text needs no terminating zero.
bool IsRtf(const std::string& text)
{
    return IsRtfDocument(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

TEST(RtfDocument, OnlyADocumentThatBeginsWithTheRtfHeaderIsRtf)
{
    EXPECT_TRUE(IsRtf("{\\rtf1\\ansi Hello}"));
    // Six bytes are enough, and the sixth need not be a version digit.
    EXPECT_TRUE(IsRtf("{\\rtfx"));
    EXPECT_FALSE(IsRtf("{\\rtf")) << "five bytes or fewer are text";
    EXPECT_FALSE(IsRtf("{\\rt"));
    EXPECT_FALSE(IsRtf(""));
    EXPECT_FALSE(IsRtf("Hello {\\rtf1}"));
    EXPECT_FALSE(IsRtf("{\\RTF1 upper case}"));
}

TEST(RtfDocument, TheReaderHandsOutWhatIsAskedAndLeftThenNothing)
{
    const std::string text = "0123456789";
    DocumentReader reader(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::vector<uint8_t> buffer(8);
    EXPECT_EQ(reader.Read(buffer.data(), 4), 4u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "0123");
    // Eight are asked for but 10 - 4 = 6 are left; the count returned says how much of the buffer
    // is valid.
    EXPECT_EQ(reader.Read(buffer.data(), 8), 6u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), "456789");
    EXPECT_EQ(reader.Read(buffer.data(), 8), 0u);
}
