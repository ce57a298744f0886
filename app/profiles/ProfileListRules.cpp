/*
 * Computes the layout, control ids and choices of the P-state list without touching a window. One
 * column table feeds the row rectangles, the ids and the captions, so a change to a column there
 * moves its controls and its caption together. RowControlId and DecodeRowControl are inverses and
 * must keep using the same bases. The voltage functions look VIDs up with FindVidIndex, and the
 * selection that SelectVid returns is what PlanRowTest later takes to decide which VID is tested.
 */
#include "app/profiles/ProfileListRules.h"

#include "controls/dialogs/RememberedQuestion.h"

namespace {

// A control's id is idBase plus its row. The bases in use lie at least 0x100 apart, so ids stay
// distinct for up to 256 rows.
struct ColumnLayout {
    ColumnSpan span;
    int idBase;  // 0: no id
};

// Indexed by RowColumn.
constexpr ColumnLayout kColumns[kRowColumnCount] = {
    {{12, 44}, 0x2D00},    // Enable: auto check box " <row>"
    {{50, 96}, 0},         // ACPI State: label "Yes" or "No"
    {{104, 172}, 0x2C00},  // State Type: "Super LFM" or "Normal"
    {{192, 256}, 0x1E00},  // Multiplier (FID)
    {{276, 340}, 0x1F00},  // Voltage (VID)
    {{360, 430}, 0x2B00},  // State Frequency
    {{448, 496}, 0x2E00},  // Test
};

constexpr int kAcpiLabelTop = 4;
constexpr int kAcpiLabelBottom = 20;
constexpr int kListLeftInset = 10;
constexpr int kListRightInset = 8;
constexpr int kListGapAboveButton = 8;

const ColumnLayout& LayoutOf(RowColumn column) { return kColumns[static_cast<int>(column)]; }

}  // namespace

ColumnSpan ColumnSpanOf(RowColumn column) { return LayoutOf(column).span; }

RowRect RowControlRect(RowColumn column, int row)
{
    const ColumnSpan span = ColumnSpanOf(column);
    const int top = row * kRowPitch;
    // In row 2 the top is 64: the label spans 68 to 84, the other controls 64 to 88.
    if (column == RowColumn::Acpi)
        return {span.left, top + kAcpiLabelTop, span.right, top + kAcpiLabelBottom};
    return {span.left, top, span.right, top + kRowControlHeight};
}

int RowControlId(RowColumn column, int row)
{
    const int base = LayoutOf(column).idBase;
    return base == 0 ? 0 : base + row;
}

bool DecodeRowControl(int id, int rowCount, RowColumn* column, int* row)
{
    for (int c = 0; c < kRowColumnCount; ++c) {
        const int base = kColumns[c].idBase;
        // Without the check for base 0, a small id such as 2 would decode as an ACPI label. With 5
        // rows, 0x1E03 is row 3 of the multipliers and 0x1E05 is rejected. The outputs are written
        // only on success.
        if (base != 0 && id >= base && id - base < rowCount) {
            *column = static_cast<RowColumn>(c);
            *row = id - base;
            return true;
        }
    }
    return false;
}

// Five rows give 170 pixels; no rows leave just the margin of 10.
int ListDisplayHeight(int rowCount) { return rowCount * kRowPitch + kRowsBottomMargin; }

RowRect ListPlacement(int clientLeft, int clientRight, int markerTop, int buttonTop)
{
    return {clientLeft + kListLeftInset, markerTop, clientRight - kListRightInset, buttonTop - kListGapAboveButton};
}

ColumnSpan CaptionSpan(RowColumn column, int listLeft, int textWidth)
{
    // For the Enable column (12 to 44), a list at 10 and a text 21 wide, left is 10 + 12 + 5 = 27
    // and right is 48. A text wider than its column sticks out on both sides.
    const ColumnSpan span = ColumnSpanOf(column);
    // Centred on the column; the spare pixel of an odd difference stays on the right.
    const int left = listLeft + span.left + (span.right - span.left - textWidth) / 2;
    return {left, left + textWidth};
}

std::array<ColumnSpan, kRowColumnCount> ArrangeCaptions(int listLeft, int leftBound,
                                                        const std::array<int, kRowColumnCount>& widths)
{
    std::array<ColumnSpan, kRowColumnCount> spans{};
    for (int c = 0; c < kRowColumnCount; ++c)
        spans[c] = CaptionSpan(static_cast<RowColumn>(c), listLeft, widths[c]);
    auto shift = [](ColumnSpan& span, int by) {
        span.left += by;
        span.right += by;
    };
    // Runs from right to left, so that each caption is measured against a neighbour that has
    // already moved. If the neighbour starts at 100, a caption ending at 99 moves 5 pixels left,
    // to end at 94.
    for (int c = kRowColumnCount - 2; c >= 0; --c) {
        const int limit = spans[c + 1].left - kCaptionGap;
        if (spans[c].right > limit)
            shift(spans[c], limit - spans[c].right);
    }
    // The pass above may have pushed the first caption past the bound; bringing it back can crowd
    // the second, which the last pass settles.
    if (spans[0].left < leftBound)
        shift(spans[0], leftBound - spans[0].left);
    // Runs from left to right and has the last word, so the gap holds between all neighbours. No
    // right bound is applied: captions too wide for the space run on to the right.
    for (int c = 1; c < kRowColumnCount; ++c) {
        const int limit = spans[c - 1].right + kCaptionGap;
        if (spans[c].left < limit)
            shift(spans[c], limit - spans[c].left);
    }
    return spans;
}

int VidListSelector(bool unlocked) { return unlocked ? 1 : 0; }

VidSelection SelectVid(const std::vector<VidChoice*>& list, int vid)
{
    const int index = FindVidIndex(list, vid);
    return index < 0 ? VidSelection{0, true} : VidSelection{index, false};
}

int LockClampIndex(int recordVid, int minVid, int maxVid, const std::vector<VidChoice*>& factoryList)
{
    // With a range of 20 to 60, VID 15 gives the index of 20 and VID 61 the index of 60, while 20
    // and 60 themselves stay.
    if (recordVid < minVid)
        return FindVidIndex(factoryList, minVid);
    if (recordVid > maxVid)
        return FindVidIndex(factoryList, maxVid);
    return -1;
}

MultiplierChoices MultiplierChoicesFor(const PStateRecord& record, const std::vector<FidChoice*>& fidList)
{
    MultiplierChoices choices{{}, 0};
    // Only the exact value 1 counts as Super LFM. The single entry then sits at index 0, which
    // selected already names.
    if (record.superLfm != 1) {
        choices.multipliers.push_back(record.multiplier);
        return choices;
    }
    bool found = false;
    for (const FidChoice* fid : fidList) {
        if (fid == nullptr)
            continue;
        // The ratios must be exactly equal, and the first of several equal ones wins. The index
        // counts the entries copied so far, not the list's own positions: with a null entry, 6.0
        // and 7.0, a record at 7.0 selects 1.
        if (!found && fid->multiplier == record.multiplier) {
            choices.selected = static_cast<int>(choices.multipliers.size());
            found = true;
        }
        choices.multipliers.push_back(fid->multiplier);
    }
    // An empty FID list leaves no multipliers with selected still 0, so the size must be checked
    // before indexing.
    return choices;
}

EnableChange EnableBoxChange(bool filling, bool ticked, bool available)
{
    if (filling || ticked == available)
        return EnableChange::None;
    return ticked ? EnableChange::Enable : EnableChange::Disable;
}

VidChoiceAction VidQuestionAction(int answer)
{
    switch (answer) {
    case kQuestionFirst:
        return VidChoiceAction::TestFirst;
    case kQuestionSecond:
        return VidChoiceAction::ApplyUntested;
    default:
        return VidChoiceAction::Revert;
    }
}

bool UnlockAnswerUnlocks(int answer) { return answer == kQuestionSecond; }

TestPlan PlanRowTest(const VidSelection& shown, const std::vector<VidChoice*>& list, int recordVid)
{
    // The order matters: a negative index is caught before the cast would make it huge, and the
    // bound is checked before the entry is read.
    if (shown.placeholder || shown.index < 0 || static_cast<size_t>(shown.index) >= list.size() ||
        list[static_cast<size_t>(shown.index)] == nullptr)
        return {recordVid, false};
    return {list[static_cast<size_t>(shown.index)]->vid, true};
}
