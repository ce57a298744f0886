// The in-memory dialog template of the task-dialog look: the common-button table, the icon codes, the
// caption taken from the program's file name, and the writer that lays out and encodes the template
// (DLGTEMPLATE with DS_SETFONT, then DLGITEMTEMPLATE items, all 16-bit words in little-endian order).
// Pure code: the block that receives the bytes is given by the caller.
#ifndef TARNWICK_CONTROLS_TASKDIALOGTEMPLATE_H
#define TARNWICK_CONTROLS_TASKDIALOGTEMPLATE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One row of the common-button table: the flag that selects it, its default text and its command id.
struct TaskDialogCommonButton {
    int flag;
    char16_t text[17];
    int commandId;
};

// The rows in display order; the table ends with a row whose flag is -1.
extern const TaskDialogCommonButton g_taskDialogCommonButtons[];

namespace taskdlg {

// Dialog units of the built form.
constexpr int kDefaultWidth = 242;
constexpr int kDefaultHeight = 102;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 15;
constexpr int kButtonPitch = 56;
constexpr int kMargin = 6;

// Control ids of the built form: the separator, and below it the image, instruction and content.
constexpr int kSeparatorId = 255;
constexpr int kImageId = kSeparatorId - 1;
constexpr int kInstructionId = kSeparatorId - 2;
constexpr int kContentId = kSeparatorId - 3;

// Window and static styles the template uses.
constexpr uint32_t kDialogStyle = 0x10C800C0;  // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
constexpr uint32_t kDialogExStyle = 0x00000001;  // WS_EX_DLGMODALFRAME
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kSsIcon = 0x03;
constexpr uint32_t kSsBitmap = 0x0E;
constexpr uint32_t kSsEtchedHorz = 0x10;
constexpr uint32_t kSsCenterImage = 0x200;
constexpr uint16_t kButtonClass = 0x0080;
constexpr uint16_t kStaticClass = 0x0082;
constexpr uint16_t kPointSize = 8;
constexpr char16_t kFaceName[] = u"MS Sans Serif";

// Image codes of the message box and the system icons they stand for.
constexpr uint32_t kIconCodeExclamation = 0xFFFF;
constexpr uint32_t kIconCodeHand = 0xFFFE;
constexpr uint32_t kIconCodeAsterisk = 0xFFFD;
constexpr uint32_t kIconCodeQuestion = 0xFFF7;
// Resource ids above this are system images, loaded from no module.
constexpr uint32_t kLastProgramImageId = 32000;

// 0xFFFF → 32515 (IDI_EXCLAMATION), 0xFFFE → 32513 (IDI_HAND), 0xFFFD → 32516 (IDI_ASTERISK),
// 0xFFF7 → 32514 (IDI_QUESTION); every other value is kept.
uint32_t ResolveIconCode(uint32_t icon);
// No flags means OK alone.
int NormalizeButtonFlags(int flags);
// The number of table rows that the flags select.
int CountButtons(int flags);
// The program's file name without folder (after the last "\" or ":"), cut at its first dot.
std::u16string CaptionFromModulePath(const std::u16string& path);

// The growing block that receives the template. AppendBytes returns that many new zero bytes at the
// end, or null once the block is lost; Data is the block's start as it stands now (it may move at
// every append).
class TemplateBlock {
public:
    virtual ~TemplateBlock() = default;
    virtual uint8_t* AppendBytes(size_t count) = 0;
    virtual uint8_t* Data() = 0;
    virtual size_t Used() const = 0;
};

// The text in UTF-16 with its terminating zero; an empty or missing text is written as " ".
bool AppendString(TemplateBlock& block, const char16_t* text);
// A resource ordinal as a title or class: 0xFFFF and the id.
bool AppendOrdinal(TemplateBlock& block, uint16_t id);
// One control: a zero word first when the block is not DWORD-aligned, the DLGITEMTEMPLATE with
// style | WS_CHILD, and the class ordinal; the caller appends the title and a zero word. The header's
// item count grows by one.
bool AppendItem(TemplateBlock& block, uint32_t style, uint16_t classOrdinal, int x, int y, int cx, int cy, int id);
// DLGTEMPLATE of the built form (242 × 102 units), no menu, the default class, the caption, the font.
bool AppendHeader(TemplateBlock& block, const char16_t* caption);

// Offsets of the header's fields that the writer changes.
constexpr size_t kHeaderItemCountOffset = 8;
constexpr size_t kHeaderWidthOffset = 14;
constexpr size_t kHeaderHeightOffset = 16;

// What the built form shows. imageStyle is 0 (no image), kSsIcon or kSsBitmap; buttonText gives the
// title of a button (the string-table entry numbered like its command id, else its default text).
struct TaskDialogContent {
    const char16_t* caption = nullptr;
    const char16_t* instruction = nullptr;
    const char16_t* content = nullptr;
    int buttonFlags = 0;
    uint32_t imageStyle = 0;
    uint16_t imageId = 0;
    std::function<std::u16string(const TaskDialogCommonButton&)> buttonText;
};

// Writes the whole template: header, the selected buttons in table order along the bottom (the
// dialog widened when they need more than its width), the hidden separator, the image, the instruction
// and the content statics. False when the block was lost on the way.
bool BuildTemplate(TemplateBlock& block, const TaskDialogContent& content);

}  // namespace taskdlg

namespace taskdlg {

// The colour of the content band's controls: per channel 0.7 × the window colour + 0.3 × the face
// colour, truncated toward zero (COLORREF values 0x00BBGGRR).
uint32_t ContentColour(uint32_t windowColour, uint32_t faceColour);

}  // namespace taskdlg

#endif
