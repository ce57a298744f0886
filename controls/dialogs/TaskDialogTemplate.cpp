/*
 * Writes a dialog template into a block that grows by appends. BuildTemplate leads: AppendHeader
 * comes first, as it sets the item count to zero at a fixed offset, and each AppendItem then
 * raises that count. AppendItem must be followed by a title and a zero word before the next item
 * starts. A failed append is handed up at once as false, and what was already written stays. Since
 * an append may move the block, no pointer from AppendBytes is used after the next one.
 */
#include "controls/dialogs/TaskDialogTemplate.h"

// Each flag is a bit of its own, so rows are selected with &, and the row order is the order of
// the buttons from left to right. The last row's -1 has all bits set, so a loop must test for it
// before the &.
const TaskDialogCommonButton g_taskDialogCommonButtons[] = {
    {1, u"&OK", 1},       // IDOK
    {2, u"&Yes", 6},      // IDYES
    {4, u"&No", 7},       // IDNO
    {8, u"Cancel", 2},    // IDCANCEL
    {16, u"&Retry", 4},   // IDRETRY
    {32, u"&Close", 8},   // IDCLOSE
    {-1, u"", 0},
};

namespace taskdlg {

namespace {

void PutWord(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutDword(uint8_t* at, uint32_t value)
{
    PutWord(at, static_cast<uint16_t>(value & 0xFFFF));
    PutWord(at + 2, static_cast<uint16_t>(value >> 16));
}

uint16_t GetWord(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

bool AppendWord(TemplateBlock& block, uint16_t value)
{
    uint8_t* at = block.AppendBytes(2);
    if (!at)
        return false;
    PutWord(at, value);
    return true;
}

}  // namespace

uint32_t ResolveIconCode(uint32_t icon)
{
    switch (icon) {
    case kIconCodeExclamation:
        return 32515;
    case kIconCodeHand:
        return 32513;
    case kIconCodeAsterisk:
        return 32516;
    case kIconCodeQuestion:
        return 32514;
    default:
        return icon;
    }
}

int NormalizeButtonFlags(int flags)
{
    return flags == 0 ? 1 : flags;
}

int CountButtons(int flags)
{
    int count = 0;
    for (const TaskDialogCommonButton* row = g_taskDialogCommonButtons; row->flag != -1; ++row)
        if (flags & row->flag)
            ++count;
    return count;
}

std::u16string CaptionFromModulePath(const std::u16string& path)
{
    size_t separator = path.find_last_of(u"\\:");
    std::u16string name = separator == std::u16string::npos ? path : path.substr(separator + 1);
    // The dot is sought in the name alone, so dots in folder names do not count:
    // C:\My.Dir\app.v2.exe gives app.
    size_t dot = name.find(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

bool AppendString(TemplateBlock& block, const char16_t* text)
{
    if (!text || !*text)
        text = u" ";
    size_t length = std::char_traits<char16_t>::length(text);
    uint8_t* at = block.AppendBytes((length + 1) * 2);
    if (!at)
        return false;
    for (size_t i = 0; i < length; ++i)
        PutWord(at + 2 * i, static_cast<uint16_t>(text[i]));
    return true;  // the terminating zero is already there: appended bytes are zero
}

bool AppendOrdinal(TemplateBlock& block, uint16_t id)
{
    return AppendWord(block, 0xFFFF) && AppendWord(block, id);
}

bool AppendItem(TemplateBlock& block, uint32_t style, uint16_t classOrdinal, int x, int y, int cx, int cy, int id)
{
    // The appends here are whole 16-bit words, so the block is at most one word short of a DWORD
    // boundary: at 62 bytes one zero word is added and the item starts at 64.
    if (block.Used() % 4 != 0 && !AppendWord(block, 0))
        return false;
    uint8_t* at = block.AppendBytes(18);
    if (!at)
        return false;
    PutDword(at, style | kWsChild);
    PutDword(at + 4, 0);
    PutWord(at + 8, static_cast<uint16_t>(x));
    PutWord(at + 10, static_cast<uint16_t>(y));
    PutWord(at + 12, static_cast<uint16_t>(cx));
    PutWord(at + 14, static_cast<uint16_t>(cy));
    PutWord(at + 16, static_cast<uint16_t>(id));
    if (!AppendOrdinal(block, classOrdinal))
        return false;
    // The header is read through the block as it stands now: the appends above may have moved it.
    uint8_t* header = block.Data();
    PutWord(header + kHeaderItemCountOffset, static_cast<uint16_t>(GetWord(header + kHeaderItemCountOffset) + 1));
    return true;
}

bool AppendHeader(TemplateBlock& block, const char16_t* caption)
{
    uint8_t* at = block.AppendBytes(18);
    if (!at)
        return false;
    PutDword(at, kDialogStyle);
    PutDword(at + 4, kDialogExStyle);
    PutWord(at + kHeaderItemCountOffset, 0);
    PutWord(at + 10, 0);
    PutWord(at + 12, 0);
    PutWord(at + kHeaderWidthOffset, kDefaultWidth);
    PutWord(at + kHeaderHeightOffset, kDefaultHeight);
    return AppendWord(block, 0)            // no menu
           && AppendWord(block, 0)         // the default dialog class
           && AppendString(block, caption)
           && AppendWord(block, kPointSize)
           && AppendString(block, kFaceName);
}

bool BuildTemplate(TemplateBlock& block, const TaskDialogContent& content)
{
    if (!AppendHeader(block, content.caption))
        return false;
    int cx = kDefaultWidth;
    const int cy = kDefaultHeight;
    const int flags = NormalizeButtonFlags(content.buttonFlags);

    const int count = CountButtons(flags);
    // The row is set against the right edge: Yes, No and Cancel take 3 * 56 = 168 units, so x
    // starts at 242 - 6 - 168 = 68. Four buttons still fit with 230 units; five need 286, so the
    // dialog becomes that wide and the row starts at the left margin.
    int x = cx - kMargin - kButtonPitch * count;
    if (kButtonPitch * count + kMargin > cx) {
        cx = kButtonPitch * count + kMargin;
        PutWord(block.Data() + kHeaderWidthOffset, static_cast<uint16_t>(cx));
        x = kMargin;
    }
    for (const TaskDialogCommonButton* row = g_taskDialogCommonButtons; row->flag != -1; ++row) {
        if (!(flags & row->flag))
            continue;
        std::u16string title = content.buttonText ? content.buttonText(*row) : std::u16string(row->text);
        // The zero word after the title says that the item has no creation data.
        if (!AppendItem(block, kWsVisible | kWsTabStop, kButtonClass, x, cy - 21, kButtonWidth, kButtonHeight,
                        row->commandId) ||
            !AppendString(block, title.c_str()) || !AppendWord(block, 0))
            return false;
        x += kButtonPitch;
    }

    if (!AppendItem(block, kSsEtchedHorz, kStaticClass, 0, cy - 29, cx, 1, kSeparatorId) ||
        !AppendString(block, u" ") || !AppendWord(block, 0))
        return false;

    int textX = 8;
    // The image takes 20 units from x = 8, and the text starts 8 units to its right, at 36. At the
    // default width this leaves 242 - 36 - 8 = 198 units for the text, or 226 without an image.
    if (content.imageStyle != 0) {
        if (!AppendItem(block, kWsVisible | content.imageStyle, kStaticClass, 8, 8, 20, 20, kImageId) ||
            !AppendOrdinal(block, content.imageId) || !AppendWord(block, 0))
            return false;
        textX = 36;
    }

    const uint32_t textStyle = kWsVisible | kSsCenterImage;
    if (!AppendItem(block, textStyle, kStaticClass, textX, 5, cx - textX - 8, 28, kInstructionId) ||
        !AppendString(block, content.instruction) || !AppendWord(block, 0))
        return false;
    if (!AppendItem(block, textStyle, kStaticClass, textX, 43, cx - textX - 8, 20, kContentId) ||
        !AppendString(block, content.content) || !AppendWord(block, 0))
        return false;
    return true;
}

}  // namespace taskdlg

namespace taskdlg {

uint32_t ContentColour(uint32_t windowColour, uint32_t faceColour)
{
    // In integers: 7/10 and 3/10 exactly, so that equal colours mix to themselves.
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Each channel is mixed on its own: 255 and 240 give (1785 + 720) / 10 = 250. The result
        // is at most 255, so no channel spills into the next, and the top byte stays zero.
        uint32_t w = (windowColour >> shift) & 0xFF;
        uint32_t f = (faceColour >> shift) & 0xFF;
        mixed |= ((7 * w + 3 * f) / 10) << shift;
    }
    return mixed;
}

}  // namespace taskdlg
