// The P-state list's decisions, apart from its windows: where each row's controls stand and which ids
// they carry, which VID list the voltage choices offer, where a VID stands in it, how locking brings
// VIDs back to the processor's factory range, and what the user's answers and clicks change.
#ifndef TARNWICK_APP_PROFILES_PROFILELISTRULES_H
#define TARNWICK_APP_PROFILES_PROFILELISTRULES_H

#include <array>
#include <vector>

#include "engine/cpu/PStateTable.h"

// ---- Rows and their controls ----------------------------------------------------------------------------

// The columns of a row, left to right.
enum class RowColumn { Enable, Acpi, StateType, Multiplier, Voltage, Frequency, Test };
constexpr int kRowColumnCount = 7;

constexpr int kRowPitch = 32;          // rows start 32 pixels apart, the first at the list's top
constexpr int kRowControlHeight = 24;  // every control of a row, except the ACPI label
// Below the last row, so that its controls do not touch the list's bottom edge.
constexpr int kRowsBottomMargin = 10;
// A drop-down list opens this far below its selection field, a few entries at a time.
constexpr int kDropDownListHeight = 160;

// Pixel rectangle in the list's own coordinates (before scrolling).
struct RowRect {
    int left, top, right, bottom;
};

// The horizontal span of a column's control.
struct ColumnSpan {
    int left, right;
};
ColumnSpan ColumnSpanOf(RowColumn column);

// Where a column's control of row `row` stands: 24 pixels high at the row's top; the ACPI label from 4 to
// 20 pixels below it. A drop-down list's rectangle is its selection field's (its list opens below).
RowRect RowControlRect(RowColumn column, int row);

// The control id of a column in row `row`; the ACPI labels have none (0).
int RowControlId(RowColumn column, int row);

// The column and row of a control id among `rowCount` rows; false for an id that is no row's control.
bool DecodeRowControl(int id, int rowCount, RowColumn* column, int* row);

// The scrolled display: all rows and the margin below them.
int ListDisplayHeight(int rowCount);

// ---- The list on the Profiles page ---------------------------------------------------------------------

// The list's place on its page: from 10 pixels right of the client's left edge to 8 pixels before its
// right edge, from the top of the hidden marker label to 8 pixels above the wizard's button.
RowRect ListPlacement(int clientLeft, int clientRight, int markerTop, int buttonTop);

// A column caption of `textWidth` pixels centred over its column of a list whose left edge is at
// `listLeft` (the caption's own coordinates): its left and right.
ColumnSpan CaptionSpan(RowColumn column, int listLeft, int textWidth);

// Captions closer than this would read as one.
constexpr int kCaptionGap = 6;

// Every column's caption, `widths` pixels wide, centred over its column where it can be: where two would
// come closer than kCaptionGap the left one moves left, down to leftBound, and what still crowds its
// left neighbour then moves right.
std::array<ColumnSpan, kRowColumnCount> ArrangeCaptions(int listLeft, int leftBound,
                                                        const std::array<int, kRowColumnCount>& widths);

// ---- Voltage lists --------------------------------------------------------------------------------------

// SetStateVid's selector of the list the choices offer: 1 the unlocked list (every VID), 0 the factory one.
int VidListSelector(bool unlocked);

// What a voltage drop-down shows for a record's VID: its entry, or entry 0 standing in for a VID the list
// does not hold (the placeholder: it stands for nothing the user chose).
struct VidSelection {
    int index;
    bool placeholder;
};
VidSelection SelectVid(const std::vector<VidChoice*>& list, int vid);

// Locking again: the factory-list index a record's VID is moved to, -1 when it stays. A VID below the
// processor's lowest (highest) factory VID goes to that VID; one inside the range stays, as does any VID
// when the factory list lacks the limit it would go to.
int LockClampIndex(int recordVid, int minVid, int maxVid, const std::vector<VidChoice*>& factoryList);

// ---- The multiplier choice ------------------------------------------------------------------------------

// What a row's multiplier drop-down offers: a Super LFM record every ratio of the FID list, with the entry
// of its multiplier selected (the first when none is equal); any other record only its own multiplier.
struct MultiplierChoices {
    std::vector<float> multipliers;
    int selected;
};
MultiplierChoices MultiplierChoicesFor(const PStateRecord& record, const std::vector<FidChoice*>& fidList);

// ---- What the user's moves change -----------------------------------------------------------------------

// The enable box of a row was clicked: what happens to its state. Changes of the box while the list fills
// its rows are the program's own and change nothing, nor does a click that leaves the box as the state is.
enum class EnableChange { None, Enable, Disable };
EnableChange EnableBoxChange(bool filling, bool ticked, bool available);

// The answer to the question asked when a VID is chosen: test it first, apply it untested, or (closed)
// show the record's VID again.
enum class VidChoiceAction { TestFirst, ApplyUntested, Revert };
VidChoiceAction VidQuestionAction(int answer);

// The answer to the unlock question: true when the voltages are unlocked. Any other answer leaves them
// locked, and the "Unlock Voltages" box is unticked again.
bool UnlockAnswerUnlocks(int answer);

// "Test" on a row: the VID tested and whether a pass writes it to the record. The entry the drop-down
// shows is tested and written on a pass; a placeholder is no VID the user chose, so the record's own VID
// is tested and nothing is written.
struct TestPlan {
    int vid;
    bool writeOnPass;
};
TestPlan PlanRowTest(const VidSelection& shown, const std::vector<VidChoice*>& list, int recordVid);

#endif
