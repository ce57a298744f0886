/*
 * Builds dialog templates in memory and reads them back field by field, so the tests can compare
 * positions, styles and texts instead of raw bytes. Build lets BuildTemplate write into a
 * VectorBlock, then hands a copy of the used bytes to Parse, which walks them with a Reader in the
 * order they are laid out: header, caption, font, items. Parse also checks the format itself, such
 * as the alignment of items and that nothing follows the last one. The final test needs no block
 * and covers the helper functions for icons, captions, button flags and colours.
 */
#include "controls/dialogs/TaskDialogTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A template block over a vector. With moveEveryAppend the bytes move to a new buffer at every append,
// as a reallocating HGLOBAL would; with limit the block is lost once it would exceed that many bytes.
class VectorBlock : public taskdlg::TemplateBlock {
public:
    // A limit of 0 means no limit.
    explicit VectorBlock(bool moveEveryAppend = false, size_t limit = 0) : m_move(moveEveryAppend), m_limit(limit) {}
    // Returns the start of count new zeroed bytes, or null once the block is lost. With
    // moveEveryAppend the pointer is good only until the next append.
    uint8_t* AppendBytes(size_t count) override
    {
        // The loss is permanent: after one append that does not fit, a smaller one that would fit
        // fails as well.
        if (m_lost || (m_limit && m_used + count > m_limit)) {
            m_lost = true;
            return nullptr;
        }
        if (m_move || !m_bytes) {
            // The new buffer is allocated while the old one is still alive, so its address is sure
            // to differ. The 0xCD filling makes bytes that were neither copied nor appended stand
            // out from zeros. The size is fixed, so a template must stay within 65536 bytes.
            auto moved = std::make_unique<std::vector<uint8_t>>(65536, 0xCD);
            if (m_bytes)
                std::copy(m_bytes->begin(), m_bytes->begin() + static_cast<long>(m_used), moved->begin());
            // Frees the old buffer, so a pointer kept from an earlier append is dangling from here
            // on.
            m_bytes = std::move(moved);
        }
        uint8_t* at = m_bytes->data() + m_used;
        std::fill(at, at + count, 0);
        m_used += count;
        return at;
    }
    // Needs at least one earlier append, since there is no buffer before that.
    uint8_t* Data() override { return m_lost ? nullptr : m_bytes->data(); }
    size_t Used() const override { return m_used; }
    // Copies just the used part, which lets Parse check that the last item ends exactly at the
    // end.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_bytes->begin(), m_bytes->begin() + static_cast<long>(m_used)); }

private:
    std::unique_ptr<std::vector<uint8_t>> m_bytes;
    size_t m_used = 0;
    bool m_move;
    size_t m_limit;
    bool m_lost = false;
};

// One control as read back. A title given by ordinal sets titleOrdinal and leaves title empty;
// otherwise titleOrdinal stays -1.
struct Item {
    uint32_t style;
    int x, y, cx, cy, id;
    uint16_t cls;
    std::u16string title;
    int titleOrdinal = -1;
};

struct Parsed {
    uint32_t style, exStyle;
    int count, x, y, cx, cy;
    std::u16string caption, face;
    int pointSize;
    std::vector<Item> items;
};

// Keeps a reference to the bytes, so the vector must outlive the reader. Access goes through at(),
// so a template that is cut short throws instead of reading past the end.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : bytes(b) {}
    uint16_t Word()
    {
        uint16_t v = static_cast<uint16_t>(bytes.at(pos) | (bytes.at(pos + 1) << 8));
        pos += 2;
        return v;
    }
    // The low word comes first: 0x10C800C0 is stored as the words 0x00C0 and 0x10C8. Reading it in
    // its own statement fixes the order of the two reads.
    uint32_t Dword()
    {
        uint32_t lo = Word();
        return lo | (static_cast<uint32_t>(Word()) << 16);
    }
    // Consumes the terminating zero as well, leaving pos at the field after the string.
    std::u16string String()
    {
        std::u16string s;
        for (uint16_t c = Word(); c != 0; c = Word())
            s += static_cast<char16_t>(c);
        return s;
    }
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
};

Parsed Parse(const std::vector<uint8_t>& bytes)
{
    Reader r(bytes);
    Parsed p{};
    p.style = r.Dword();
    p.exStyle = r.Dword();
    p.count = r.Word();
    p.x = static_cast<int16_t>(r.Word());
    p.y = static_cast<int16_t>(r.Word());
    p.cx = static_cast<int16_t>(r.Word());
    p.cy = static_cast<int16_t>(r.Word());
    EXPECT_EQ(r.Word(), 0) << "no menu";
    EXPECT_EQ(r.Word(), 0) << "default class";
    p.caption = r.String();
    // Size and typeface are read without looking at the style, so Parse works only for templates
    // that carry a font.
    p.pointSize = r.Word();
    p.face = r.String();
    for (int i = 0; i < p.count; ++i) {
        // Fields are whole words, so pos is even and the padding is either nothing or 2 bytes, for
        // example from 42 to 44.
        if (r.pos % 4)
            r.pos += 2;
        EXPECT_EQ(r.pos % 4, 0u) << "items are DWORD-aligned";
        Item item{};
        item.style = r.Dword();
        EXPECT_EQ(r.Dword(), 0u) << "no extended style";
        item.x = static_cast<int16_t>(r.Word());
        item.y = static_cast<int16_t>(r.Word());
        item.cx = static_cast<int16_t>(r.Word());
        item.cy = static_cast<int16_t>(r.Word());
        item.id = r.Word();
        EXPECT_EQ(r.Word(), 0xFFFF) << "class by ordinal";
        item.cls = r.Word();
        // A title is either 0xFFFF followed by an ordinal, or a string. If the word is not that
        // marker it is already the string's first character, so the position goes back.
        size_t titleAt = r.pos;
        if (r.Word() == 0xFFFF) {
            item.titleOrdinal = r.Word();
        } else {
            r.pos = titleAt;
            item.title = r.String();
        }
        EXPECT_EQ(r.Word(), 0) << "no creation data";
        p.items.push_back(item);
    }
    EXPECT_EQ(r.pos, bytes.size()) << "nothing after the last item";
    return p;
}

Parsed Build(taskdlg::TaskDialogContent content, bool move = false)
{
    VectorBlock block(move);
    EXPECT_TRUE(taskdlg::BuildTemplate(block, content));
    return Parse(block.Bytes());
}

constexpr uint32_t kVisibleChild = taskdlg::kWsVisible | taskdlg::kWsChild;

}  // namespace

TEST(TaskDialogTemplate, NoFlagsGiveOneOkButtonAndTheTextStatics)
{
    taskdlg::TaskDialogContent content;
    content.caption = u"Caption";
    content.instruction = u"Instruction";
    content.content = u"Content";
    Parsed p = Build(content);
    EXPECT_EQ(p.style, 0x10C800C0u);
    EXPECT_EQ(p.exStyle, 1u);
    EXPECT_EQ(p.cx, 242);
    EXPECT_EQ(p.cy, 102);
    EXPECT_EQ(p.caption, u"Caption");
    EXPECT_EQ(p.pointSize, 8);
    EXPECT_EQ(p.face, u"MS Sans Serif");
    ASSERT_EQ(p.count, 4);

    const Item& ok = p.items[0];
    EXPECT_EQ(ok.cls, taskdlg::kButtonClass);
    EXPECT_EQ(ok.style, kVisibleChild | taskdlg::kWsTabStop) << "a push button, not a default one";
    EXPECT_EQ(ok.id, 1);
    EXPECT_EQ(ok.title, u"&OK");
    // Buttons are 50 wide with a gap of 6, so each takes 56. One button starts at 242 - 6 - 56 =
    // 180.
    EXPECT_EQ(ok.x, 242 - 6 - 56);
    EXPECT_EQ(ok.y, 102 - 21);
    EXPECT_EQ(ok.cx, 50);
    EXPECT_EQ(ok.cy, 15);

    const Item& separator = p.items[1];
    EXPECT_EQ(separator.id, 255);
    EXPECT_EQ(separator.style, taskdlg::kWsChild | taskdlg::kSsEtchedHorz) << "not visible";
    EXPECT_EQ(separator.x, 0);
    // At y 73, 8 units above the buttons at 81 and 10 below the content text, which ends at 43 +
    // 20 = 63.
    EXPECT_EQ(separator.y, 102 - 29);
    EXPECT_EQ(separator.cx, 242);
    EXPECT_EQ(separator.cy, 1);
    EXPECT_EQ(separator.title, u" ");

    const Item& instruction = p.items[2];
    EXPECT_EQ(instruction.id, 253);
    EXPECT_EQ(instruction.style, kVisibleChild | taskdlg::kSsCenterImage);
    EXPECT_EQ(instruction.x, 8);
    EXPECT_EQ(instruction.y, 5);
    EXPECT_EQ(instruction.cx, 242 - 8 - 8);
    EXPECT_EQ(instruction.cy, 28);
    EXPECT_EQ(instruction.title, u"Instruction");

    const Item& text = p.items[3];
    EXPECT_EQ(text.id, 252);
    EXPECT_EQ(text.y, 43);
    EXPECT_EQ(text.cy, 20);
    EXPECT_EQ(text.title, u"Content");
}

TEST(TaskDialogTemplate, AllSixButtonsWidenTheDialogInTableOrder)
{
    taskdlg::TaskDialogContent content;
    content.buttonFlags = 63;
    Parsed p = Build(content);
    // Six buttons need 6 + 6 * 56 = 342, more than the usual 242. The row then starts at 6, and
    // its last button ends at 336.
    EXPECT_EQ(p.cx, 342);
    const int ids[] = {1, 6, 7, 2, 4, 8};
    const char16_t* titles[] = {u"&OK", u"&Yes", u"&No", u"Cancel", u"&Retry", u"&Close"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.items[i].id, ids[i]);
        EXPECT_EQ(p.items[i].title, titles[i]);
        EXPECT_EQ(p.items[i].x, 6 + 56 * i);
    }
    EXPECT_EQ(p.items[6].cx, 342) << "the separator spans the widened dialog";
    EXPECT_EQ(p.items[7].cx, 342 - 16);
}

TEST(TaskDialogTemplate, ButtonsKeepTheWidthWhileTheyFit)
{
    taskdlg::TaskDialogContent content;
    content.buttonFlags = 14;  // Yes, No, Cancel
    Parsed p = Build(content);
    EXPECT_EQ(p.cx, 242);
    // Three buttons need only 6 + 3 * 56 = 174, so the width stays at 242 and the row is set to
    // the right, starting at 68.
    EXPECT_EQ(p.items[0].x, 242 - 6 - 3 * 56);
    EXPECT_EQ(p.items[0].id, 6);
    EXPECT_EQ(p.items[2].id, 2);
}

TEST(TaskDialogTemplate, ImageShiftsTheTextColumnAndIsNamedByOrdinal)
{
    taskdlg::TaskDialogContent content;
    content.imageStyle = taskdlg::kSsIcon;
    content.imageId = 32513;
    Parsed p = Build(content);
    ASSERT_EQ(p.count, 5);
    const Item& image = p.items[2];
    EXPECT_EQ(image.id, 254);
    EXPECT_EQ(image.style, kVisibleChild | taskdlg::kSsIcon);
    EXPECT_EQ(image.titleOrdinal, 32513);
    EXPECT_EQ(image.x, 8);
    EXPECT_EQ(image.y, 8);
    EXPECT_EQ(image.cx, 20);
    EXPECT_EQ(image.cy, 20);
    // The text moves right by the image and a second margin: 8 + 20 + 8 = 36, which leaves 198
    // units of width.
    EXPECT_EQ(p.items[3].x, 36);
    EXPECT_EQ(p.items[3].cx, 242 - 36 - 8);
    EXPECT_EQ(p.items[4].x, 36);
}

TEST(TaskDialogTemplate, MissingTextsAreWrittenAsOneBlank)
{
    taskdlg::TaskDialogContent content;
    content.instruction = u"";
    Parsed p = Build(content);
    EXPECT_EQ(p.caption, u" ");
    EXPECT_EQ(p.items[2].title, u" ");
    EXPECT_EQ(p.items[3].title, u" ");
}

TEST(TaskDialogTemplate, ButtonTitlesComeFromTheCaller)
{
    taskdlg::TaskDialogContent content;
    content.buttonFlags = 6;
    // Called with the button's table row. Returning the row's own text keeps the default title, as
    // for No here.
    content.buttonText = [](const TaskDialogCommonButton& row) {
        return row.commandId == 6 ? std::u16string(u"Ja") : std::u16string(row.text);
    };
    Parsed p = Build(content);
    EXPECT_EQ(p.items[0].title, u"Ja");
    EXPECT_EQ(p.items[1].title, u"&No");
}

TEST(TaskDialogTemplate, HeaderIsUpdatedThroughABlockThatMoves)
{
    taskdlg::TaskDialogContent content;
    content.buttonFlags = 63;
    content.imageStyle = taskdlg::kSsBitmap;
    content.imageId = 166;
    // Each append frees the previous buffer, so a header pointer held across appends would miss
    // the live template. The count of 10 is six buttons, separator, image, instruction and
    // content.
    Parsed p = Build(content, true);
    EXPECT_EQ(p.count, 10);
    EXPECT_EQ(p.cx, 342);
}

TEST(TaskDialogTemplate, ALostBlockFailsTheBuild)
{
    // The limits cut the build at different places. The fixed header alone takes 18 bytes, so 10
    // fails there. With a blank caption the first item starts at 56 and its fixed part passes 60.
    // The whole template is 212 bytes, so 200 is passed in the last item.
    for (size_t limit : {10u, 60u, 200u}) {
        VectorBlock block(false, limit);
        taskdlg::TaskDialogContent content;
        content.instruction = u"Something went wrong";
        EXPECT_FALSE(taskdlg::BuildTemplate(block, content)) << limit;
    }
}

TEST(TaskDialogTemplate, IconCodesCaptionsAndColours)
{
    const struct {
        // The first four codes map to icon ids. The others come back unchanged, even 0xFFF8, which
        // is next to a mapped code.
        uint32_t code, id;
    } icons[] = {{0xFFFF, 32515}, {0xFFFE, 32513}, {0xFFFD, 32516}, {0xFFF7, 32514}, {139, 139}, {0, 0}, {0xFFF8, 0xFFF8}};
    for (const auto& c : icons)
        EXPECT_EQ(taskdlg::ResolveIconCode(c.code), c.id) << std::hex << c.code;

    // The caption is what follows the last backslash or colon, up to the first dot: "my.app.exe"
    // gives "my". Dots in folder names do not count, as "odd.dir" shows.
    const struct {
        const char16_t* path;
        const char16_t* caption;
    } captions[] = {
        {u"C:\\Program Files\\Tarnwick\\Tarnwick.exe", u"Tarnwick"},
        {u"C:\\tools\\my.app.exe", u"my"},
        {u"D:Tarnwick.exe", u"Tarnwick"},
        {u"Tarnwick", u"Tarnwick"},
        {u"C:\\odd.dir\\noext", u"noext"},
    };
    for (const auto& c : captions)
        EXPECT_EQ(taskdlg::CaptionFromModulePath(c.path), c.caption);

    // No flags become 1, the OK button, so a dialog is never left without a button.
    EXPECT_EQ(taskdlg::NormalizeButtonFlags(0), 1);
    EXPECT_EQ(taskdlg::NormalizeButtonFlags(6), 6);
    EXPECT_EQ(taskdlg::CountButtons(63), 6);
    // 64 lies above the six known flags, which add up to 63, so it counts as no button.
    EXPECT_EQ(taskdlg::CountButtons(64), 0);

    // Each channel is mixed as 70% of the first colour and 30% of the second: 255 * 0.7 + 240 *
    // 0.3 = 250.5.
    EXPECT_EQ(taskdlg::ContentColour(0xFFFFFF, 0xF0F0F0), 0xFAFAFAu) << "250.5 truncates to 250";
    EXPECT_EQ(taskdlg::ContentColour(0xFFFFFF, 0xFFFFFF), 0xFFFFFFu) << "equal colours mix to themselves";
    // Shows the weights apart: 255 * 0.7 = 178.5 gives 0xB2 in the low byte, and 255 * 0.3 = 76.5
    // gives 0x4C in the high one.
    EXPECT_EQ(taskdlg::ContentColour(0x0000FF, 0xFF0000), 0x4C00B2u);
}
