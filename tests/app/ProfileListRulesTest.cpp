/*
 * Checks the rules behind the profile list with plain numbers and no window: where row controls
 * and captions stand, how control ids map to columns and rows, and how a VID, a multiplier or an
 * answer to a question leads to an action. Most tests walk a table of cases and compare the
 * rectangles, indices or enum values returned. The VID tests build their lists from one helper of
 * consecutive VIDs, so an expected index is the VID minus the list's first VID. The tests share no
 * state and need no order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/profiles/ProfileListRules.h"
#include "controls/dialogs/RememberedQuestion.h"

namespace {

// A VID list of consecutive VIDs, as the engine builds them (volts do not matter here).
class VidList {
public:
    // Both ends are included: 0x17 to 0x2A gives 20 entries, and entry i is VID 0x17 + i. A last
    // below first leaves the list empty.
    VidList(int first, int last)
    {
        for (int vid = first; vid <= last; ++vid) {
            m_owned.push_back(std::make_unique<VidChoice>(VidChoice{vid, 0.7125f + 0.0125f * static_cast<float>(vid)}));
            // This pointer stays good while m_owned grows, because a reallocation moves the
            // unique_ptr and not the VidChoice it holds.
            m_list.push_back(m_owned.back().get());
        }
    }
    // The pointers are borrowed, so the VidList must outlive each use of them.
    const std::vector<VidChoice*>& List() const { return m_list; }

private:
    std::vector<std::unique_ptr<VidChoice>> m_owned;
    std::vector<VidChoice*> m_list;
};

}  // namespace

TEST(ProfileListRules, RowControlsStandInTheirColumnsAndRowsDoNotOverlap)
{
    // The order expected on screen: each column is checked against the right edge of the entry
    // before it.
    const RowColumn order[] = {RowColumn::Enable,  RowColumn::Acpi,      RowColumn::StateType, RowColumn::Multiplier,
                               RowColumn::Voltage, RowColumn::Frequency, RowColumn::Test};
    int previousRight = 0;
    for (RowColumn column : order) {
        const RowRect r = RowControlRect(column, 0);
        EXPECT_GT(r.left, previousRight) << "columns leave a gap, left to right";
        EXPECT_GT(r.right, r.left);
        previousRight = r.right;
        // Every control of row 1 lies below every control of row 0.
        EXPECT_LT(r.bottom, RowControlRect(column, 1).top);
    }
    EXPECT_EQ(previousRight, 496) << "the Test buttons end the row";

    struct Case {
        RowColumn column;
        int row;
        RowRect rect;
    };
    // Rows are 32 apart, so row 3 starts at 96 and row 6 at 192. Controls are 24 high; the 16-high
    // label starts 4 lower, at (24 - 16) / 2.
    const Case cases[] = {
        {RowColumn::Enable, 0, {12, 0, 44, 24}},
        {RowColumn::Acpi, 0, {50, 4, 96, 20}},  // the label is shorter, centred in the row
        {RowColumn::Voltage, 3, {276, 96, 340, 120}},
        {RowColumn::Test, 6, {448, 192, 496, 216}},
    };
    for (const Case& c : cases) {
        const RowRect r = RowControlRect(c.column, c.row);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
    }
    // Seven rows need 234. The last row's controls end at 216, so the list's height covers them
    // with 18 to spare.
    EXPECT_EQ(ListDisplayHeight(7), 7 * 32 + 10);
    EXPECT_EQ(ListDisplayHeight(0), 10);
}

TEST(ProfileListRules, ControlIdsDecodeToTheirColumnAndRowOnly)
{
    struct Case {
        RowColumn column;
        int base;
    };
    // Each column has its own block of ids and the row is added to the base: Voltage in row 6 is
    // 0x1F06.
    const Case cases[] = {{RowColumn::Enable, 0x2D00},     {RowColumn::StateType, 0x2C00}, {RowColumn::Multiplier, 0x1E00},
                          {RowColumn::Voltage, 0x1F00},    {RowColumn::Frequency, 0x2B00}, {RowColumn::Test, 0x2E00}};
    const int rows = 7;
    for (const Case& c : cases) {
        for (int row : {0, rows - 1}) {
            const int id = RowControlId(c.column, row);
            EXPECT_EQ(id, c.base + row);
            RowColumn column{};
            // No row is -1, so a decode that returns true without setting the row fails below.
            int decodedRow = -1;
            ASSERT_TRUE(DecodeRowControl(id, rows, &column, &decodedRow)) << std::hex << id;
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(decodedRow, row);
        }
        RowColumn column{};
        int row = -1;
        EXPECT_FALSE(DecodeRowControl(c.base + rows, rows, &column, &row)) << "one past the last row";
        // For Test this is 0x2DFF, which lies in Enable's block but would be row 255, so the row
        // limit must reject it too.
        EXPECT_FALSE(DecodeRowControl(c.base - 1, rows, &column, &row));
    }
    EXPECT_EQ(RowControlId(RowColumn::Acpi, 2), 0) << "the ACPI labels have no id";
    RowColumn column{};
    int row = -1;
    // The same id is Enable's row 0 in the seven-row table above; only the row count differs here.
    EXPECT_FALSE(DecodeRowControl(0x2D00, 0, &column, &row)) << "an empty table has no rows";
    EXPECT_FALSE(DecodeRowControl(1047, 7, &column, &row));
}

TEST(ProfileListRules, ListAndCaptionsStandWhereThePageMarksThem)
{
    // The list is inset by 10 on the left, 8 on the right and 8 at the bottom; its top is the
    // given 214 itself.
    const RowRect list = ListPlacement(0, 560, 214, 378);
    EXPECT_EQ(list.left, 10);
    EXPECT_EQ(list.top, 214);
    EXPECT_EQ(list.right, 552);
    EXPECT_EQ(list.bottom, 370);

    // A caption is centred over its column, also when it is wider than the column's control.
    struct Case {
        RowColumn column;
        int textWidth;
        int left, right;
    };
    // Column edges count from the list, so its left edge is added first. Test spans 448 to 496,
    // thus 458 to 506 here; a text of 21 leaves 27 over, 13 on the left and 14 on the right,
    // giving 471 to 492.
    const Case cases[] = {
        {RowColumn::Enable, 32, 22, 54},        // as wide as the column: exactly over it (list at 10)
        {RowColumn::Multiplier, 84, 192, 276},  // 64 wide, so 10 on each side
        {RowColumn::Test, 21, 471, 492},        // odd: the spare pixel stays on the right
    };
    for (const Case& c : cases) {
        const ColumnSpan span = CaptionSpan(c.column, 10, c.textWidth);
        EXPECT_EQ(span.left, c.left);
        EXPECT_EQ(span.right, c.right);
    }
}

TEST(ProfileListRules, CaptionsWiderThanTheirColumnsMakeRoomForEachOther)
{
    // Narrow captions stay centred over their columns.
    const std::array<ColumnSpan, kRowColumnCount> narrow = ArrangeCaptions(10, 8, {20, 20, 20, 20, 20, 20, 20});
    for (int c = 0; c < kRowColumnCount; ++c) {
        const ColumnSpan column = ColumnSpanOf(static_cast<RowColumn>(c));
        // The sum of both edges is twice the centre, which compares centres without halving. The
        // list's offset of 10 counts once for each edge, hence 2 * 10. For Enable both sides are
        // 76.
        EXPECT_EQ(narrow[c].left + narrow[c].right, 2 * 10 + column.left + column.right) << c;
    }

    // "Enabled" over a 32-pixel column beside "ACPI State" over a 46-pixel one: they would overlap centred.
    const std::array<int, kRowColumnCount> widths = {43, 55, 68, 77, 70, 87, 48};
    // Centred over 22 to 54, the 43-pixel caption would end near 60, while the 55-pixel one over
    // 60 to 106 would start near 55. They have to move apart without either being cut.
    const std::array<ColumnSpan, kRowColumnCount> spans = ArrangeCaptions(10, 8, widths);
    EXPECT_GE(spans[0].left, 8) << "not beyond the left bound";
    for (int c = 0; c < kRowColumnCount; ++c) {
        EXPECT_EQ(spans[c].right - spans[c].left, widths[c]) << "as wide as asked: " << c;
        if (c > 0)
            EXPECT_GE(spans[c].left - spans[c - 1].right, kCaptionGap) << "apart: " << c;
        // Each still overlaps its own column, so it reads as its caption.
        const ColumnSpan column = ColumnSpanOf(static_cast<RowColumn>(c));
        EXPECT_LT(spans[c].left, 10 + column.right) << c;
        EXPECT_GT(spans[c].right, 10 + column.left) << c;
    }
    EXPECT_EQ(spans[6].left, CaptionSpan(RowColumn::Test, 10, 48).left) << "room enough: centred";
}

TEST(ProfileListRules, AVidIsFoundInTheCurrentListOrShownByAPlaceholder)
{
    const VidList factory(0x17, 0x2A);
    // Here the index equals the VID, so 64 and -1 are the nearest misses at either end.
    const VidList unlocked(0, 63);
    EXPECT_EQ(VidListSelector(true), 1);
    EXPECT_EQ(VidListSelector(false), 0);

    struct Case {
        const VidList* list;
        int vid;
        int index;
    };
    const Case cases[] = {
        {&factory, 0x17, 0},  {&factory, 0x2A, 0x2A - 0x17}, {&factory, 0x20, 0x20 - 0x17},
        {&factory, 0x16, -1},  // below the factory range
        {&factory, 0x2B, -1},  {&unlocked, 0x05, 5},          {&unlocked, 64, -1},
        {&unlocked, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindVidIndex(c.list->List(), c.vid), c.index) << c.vid;
        // An index of 0 alone is ambiguous: 0x17 and the missing 0x16 both give it. The
        // placeholder flag has to be read before the index is taken as the record's VID.
        const VidSelection shown = SelectVid(c.list->List(), c.vid);
        EXPECT_EQ(shown.placeholder, c.index < 0);
        EXPECT_EQ(shown.index, c.index < 0 ? 0 : c.index) << "entry 0 stands in for a VID the list lacks";
    }
    EXPECT_EQ(FindVidIndex(std::vector<VidChoice*>{}, 0x20), -1);
}

TEST(ProfileListRules, LockingMovesOnlyVidsOutsideTheFactoryRangeToItsNearestEnd)
{
    const VidList factory(0x17, 0x2A);
    struct Case {
        int vid;
        int index;  // -1: stays
    };
    // The result is a list index, not a VID: 0x3F gives 19, the entry that holds 0x2A.
    const Case cases[] = {
        {0x00, 0},  {0x16, 0},          // below: the lowest factory VID
        {0x17, -1}, {0x20, -1}, {0x2A, -1},  // inside, both ends included
        {0x2B, 0x2A - 0x17}, {0x3F, 0x2A - 0x17},  // above: the highest
    };
    for (const Case& c : cases)
        EXPECT_EQ(LockClampIndex(c.vid, 0x17, 0x2A, factory.List()), c.index) << c.vid;
    // A limit the list does not hold gives nothing to move to.
    EXPECT_EQ(LockClampIndex(0x10, 0x17, 0x2A, {}), -1);
}

TEST(ProfileListRules, OnlyASuperLfmRowOffersEveryRatio)
{
    FidChoice six{6, 6.0f}, seven{7, 7.0f}, eight{8, 8.0f};
    const std::vector<FidChoice*> fids = {&six, &seven, &eight};
    PStateRecord normal;
    normal.multiplier = 7.0f;
    normal.superLfm = 0;
    // A normal row offers its own multiplier alone, although the list passed in has three.
    MultiplierChoices c = MultiplierChoicesFor(normal, fids);
    ASSERT_EQ(c.multipliers.size(), 1u);
    EXPECT_EQ(c.multipliers[0], 7.0f);
    EXPECT_EQ(c.selected, 0);

    PStateRecord slfm;
    slfm.superLfm = 1;
    slfm.multiplier = 8.0f;
    c = MultiplierChoicesFor(slfm, fids);
    // The choices keep the order of fids, which puts 8.0 at index 2.
    EXPECT_EQ(c.multipliers, (std::vector<float>{6.0f, 7.0f, 8.0f}));
    EXPECT_EQ(c.selected, 2);
    slfm.multiplier = 3.0f;  // not among them: the first entry
    EXPECT_EQ(MultiplierChoicesFor(slfm, fids).selected, 0);
}

TEST(ProfileListRules, OnlyTheUsersOwnMovesChangeStatesAndVoltages)
{
    struct EnableCase {
        bool filling, ticked, available;
        EnableChange change;
    };
    // A change is reported when the list is not being filled and the tick differs from the state.
    // Without the first condition, filling the rows would itself switch states on or off.
    const EnableCase enables[] = {
        {false, true, false, EnableChange::Enable},   {false, false, true, EnableChange::Disable},
        {true, true, false, EnableChange::None},      // the list filling its rows
        {true, false, true, EnableChange::None},      {false, true, true, EnableChange::None},  // as it is
        {false, false, false, EnableChange::None},
    };
    for (const EnableCase& c : enables)
        EXPECT_EQ(EnableBoxChange(c.filling, c.ticked, c.available), c.change)
            << c.filling << c.ticked << c.available;

    EXPECT_EQ(VidQuestionAction(kQuestionFirst), VidChoiceAction::TestFirst);
    EXPECT_EQ(VidQuestionAction(kQuestionSecond), VidChoiceAction::ApplyUntested);
    // Closing the question is no consent: the choice is taken back rather than applied untested.
    EXPECT_EQ(VidQuestionAction(kQuestionClosed), VidChoiceAction::Revert);
    EXPECT_EQ(VidQuestionAction(-1), VidChoiceAction::Revert);

    EXPECT_TRUE(UnlockAnswerUnlocks(kQuestionSecond));
    EXPECT_FALSE(UnlockAnswerUnlocks(kQuestionFirst)) << "declined";
    EXPECT_FALSE(UnlockAnswerUnlocks(kQuestionClosed));
}

TEST(ProfileListRules, TestingAPlaceholderTestsTheRecordsOwnVidAndWritesNothing)
{
    const VidList factory(0x17, 0x2A);
    // Entry 3 is VID 0x1A. The record's 0x20 plays no part, since a real entry is chosen.
    TestPlan plan = PlanRowTest({3, false}, factory.List(), 0x20);
    EXPECT_EQ(plan.vid, 0x17 + 3) << "the chosen entry";
    EXPECT_TRUE(plan.writeOnPass);

    // SelectVid returns entry 0 as a placeholder here. Reading that entry would test 0x17 in place
    // of 0x12, and a pass would then write a VID nobody chose.
    plan = PlanRowTest(SelectVid(factory.List(), 0x12), factory.List(), 0x12);
    EXPECT_EQ(plan.vid, 0x12) << "a VID below the factory range, shown by entry 0";
    EXPECT_FALSE(plan.writeOnPass);

    // The index has to be checked before it is used on the list, as -1 is no entry.
    plan = PlanRowTest({-1, false}, factory.List(), 0x20);  // nothing selected
    EXPECT_EQ(plan.vid, 0x20);
    EXPECT_FALSE(plan.writeOnPass);
}
