/*
 * Checks how CompareProcessLists sets the list kept so far against a newer snapshot. Its results
 * are positions, not copies: ended indexes the kept list, started the snapshot, and changed pairs
 * one of each. The shares belong to the list as it stands afterwards, survivors in their kept
 * order and then the started processes, so a caller has to drop and append in that same order to
 * line them up.
 */
#include "engine/policy/ProcessListChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<size_t, size_t>>;
using Indices = std::vector<size_t>;

// User time comes before kernel time; both are uint64_t, so a swapped pair would compile
// unnoticed.
ProcessView P(int64_t pid, uint64_t create, const char16_t* name, uint64_t user, uint64_t kernel)
{
    ProcessView p;
    p.pid = pid;
    p.createTime = create;
    p.imageName = name;
    p.userTime = user;
    p.kernelTime = kernel;
    return p;
}

}  // namespace

TEST(ProcessListChanges, EndedChangedAndStartedProcessesWithTheirSharesAfterwards)
{
    const std::vector<ProcessView> kept = {
        P(0, 0, u"Idle Time", 0, 900),      // the idle time: no share, not in the total
        P(4, 10, u"System", 0, 100),        // unchanged
        P(200, 20, u"editor.exe", 50, 50),  // ended
        P(300, 30, u"game.exe", 100, 100),  // more time now
    };
    const std::vector<ProcessView> snapshot = {
        P(300, 30, u"game.exe", 250, 150), P(0, 0, u"Idle Time", 0, 990), P(4, 10, u"System", 0, 100),
        P(500, 50, u"new.exe", 0, 100),
    };
    const ProcessListChanges c = CompareProcessLists(kept, snapshot);
    EXPECT_EQ(c.ended, Indices{2});
    // Pairs follow the kept order, here Idle Time before game.exe, although the snapshot lists
    // game.exe first.
    EXPECT_EQ(c.changed, (Pairs{{0, 1}, {3, 0}})) << "the idle time's times changed too";
    EXPECT_EQ(c.started, Indices{3});
    // Listed afterwards: Idle Time, System (100), game.exe (400), new.exe (100); total 600.
    EXPECT_EQ(c.shares, (std::vector<int>{0, 16, 66, 16}));
}

TEST(ProcessListChanges, AProcessIsItsIdTheExactImageNameAndItsCreationTime)
{
    struct Case {
        const char* what;
        ProcessView now;
        bool same;
    } cases[] = {
        {"the same process", P(7, 70, u"a.exe", 1, 1), true},
        {"an id used again by a newer process", P(7, 71, u"a.exe", 1, 1), false},
        {"another image under the same id", P(7, 70, u"b.exe", 1, 1), false},
        {"the name in other letters", P(7, 70, u"A.EXE", 1, 1), false},
        {"another id", P(8, 70, u"a.exe", 1, 1), false},
    };
    for (const Case& k : cases) {
        const ProcessListChanges c = CompareProcessLists({P(7, 70, u"a.exe", 1, 1)}, {k.now});
        EXPECT_EQ(c.ended.empty(), k.same) << k.what;
        EXPECT_EQ(c.started.empty(), k.same) << k.what;
        // The times are 1 and 1 in each case, so a match has nothing to update, and a mismatch is
        // reported as an end and a start instead of a change.
        EXPECT_TRUE(c.changed.empty()) << k.what;
        EXPECT_EQ(c.shares, std::vector<int>{100}) << k.what << ": one process listed afterwards";
    }
}

TEST(ProcessListChanges, AProcessTheSnapshotHoldsTwiceIsMatchedWithTheFirstAndStartsOnce)
{
    const ProcessView first = P(9, 90, u"twice.exe", 10, 0);
    const ProcessView second = P(9, 90, u"twice.exe", 30, 0);
    // Kept already: both entries match it, the first one decides its times.
    ProcessListChanges c = CompareProcessLists({P(9, 90, u"twice.exe", 20, 0)}, {first, second});
    EXPECT_TRUE(c.ended.empty());
    // The kept 20 against the first entry's 10 counts as a change although the time went down.
    EXPECT_EQ(c.changed, (Pairs{{0, 0}}));
    EXPECT_TRUE(c.started.empty());
    EXPECT_EQ(c.shares, std::vector<int>{100});
    // New: it is listed once, with the first entry's times.
    c = CompareProcessLists({}, {first, second, P(3, 30, u"other.exe", 30, 0)});
    EXPECT_EQ(c.started, (Indices{0, 2}));
    // 10 of 40 is 25 %; with the second entry's 30 the split would have been 50 and 50.
    EXPECT_EQ(c.shares, (std::vector<int>{25, 75}));
}

TEST(ProcessListChanges, EmptyListsAndNoProcessorTimeAtAll)
{
    ProcessListChanges c = CompareProcessLists({}, {});
    EXPECT_TRUE(c.ended.empty() && c.changed.empty() && c.started.empty() && c.shares.empty());
    c = CompareProcessLists({P(1, 1, u"a.exe", 5, 5)}, {});
    EXPECT_EQ(c.ended, Indices{0});
    EXPECT_TRUE(c.shares.empty());
    c = CompareProcessLists({}, {P(1, 1, u"a.exe", 0, 0), P(2, 2, u"b.exe", 0, 0)});
    EXPECT_EQ(c.shares, (std::vector<int>{0, 0})) << "a total of 0 gives every process 0";
}
