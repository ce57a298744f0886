/*
 * Compares two process lists by identity and returns their differences as indices, leaving both
 * lists as they were. A first pass splits the kept list into ended and surviving processes, and a
 * second finds the identities only the snapshot has. Both passes feed one combined list, from
 * which the shares are worked out last.
 */
#include "engine/policy/ProcessListChanges.h"

#include "engine/policy/ProcessSnapshot.h"

namespace {

// Windows reuses process ids, so the id alone would take a new process for an ended one.
bool SameProcess(const ProcessView& a, const ProcessView& b)
{
    return a.pid == b.pid && a.createTime == b.createTime && a.imageName == b.imageName;
}

// Index of the first process of the list with the identity of p; the list's size when there is none.
size_t FirstOf(const std::vector<ProcessView>& list, const ProcessView& p)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (SameProcess(list[i], p))
            return i;
    return list.size();
}

uint64_t TimeOf(const ProcessView& p) { return p.kernelTime + p.userTime; }

}  // namespace

ProcessListChanges CompareProcessLists(const std::vector<ProcessView>& kept, const std::vector<ProcessView>& snapshot)
{
    ProcessListChanges c;
    // Every process listed afterwards, with the times it will show.
    std::vector<ProcessView> after;
    after.reserve(kept.size() + snapshot.size());

    for (size_t i = 0; i < kept.size(); ++i) {
        const size_t at = FirstOf(snapshot, kept[i]);
        if (at == snapshot.size()) {
            c.ended.push_back(i);
            continue;
        }
        const ProcessView& now = snapshot[at];
        if (now.userTime != kept[i].userTime || now.kernelTime != kept[i].kernelTime)
            c.changed.emplace_back(i, at);
        after.push_back(now);
    }

    std::vector<ProcessView> started;
    for (size_t n = 0; n < snapshot.size(); ++n) {
        const ProcessView& p = snapshot[n];
        if (FirstOf(kept, p) != kept.size() || FirstOf(started, p) != started.size())
            continue;
        c.started.push_back(n);
        started.push_back(p);
        after.push_back(p);
    }

    // The total must be complete before the first share is computed. With times 30 and 10 beside
    // process 0 with 60, the total is 40 and the shares are 75, 25 and 0.
    uint64_t total = 0;
    for (const ProcessView& p : after)
        if (p.pid != 0)
            total += TimeOf(p);
    c.shares.reserve(after.size());
    for (const ProcessView& p : after)
        c.shares.push_back(p.pid == 0 ? 0 : ProcessorTimeShare(TimeOf(p), total));
    return c;
}
