// The application monitor's decision each tick, apart from the records and the list rows it updates: which
// processes of the kept list ended, which still run with other processor times, which are new in the
// snapshot, and every listed process's share of all processor time afterwards.
#ifndef TARNWICK_ENGINE_POLICY_PROCESSLISTCHANGES_H
#define TARNWICK_ENGINE_POLICY_PROCESSLISTCHANGES_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// What the comparison sees of a process: who it is (id, exact image name, creation time) and the processor
// time it has used so far. The name is viewed, not copied: its text must outlive the comparison.
struct ProcessView {
    int64_t pid = 0;
    uint64_t createTime = 0;  // 100 ns units
    std::u16string_view imageName;
    uint64_t userTime = 0;
    uint64_t kernelTime = 0;
};

struct ProcessListChanges {
    // Indices into the kept list of the processes the snapshot no longer has, in the list's order.
    std::vector<size_t> ended;
    // (kept, snapshot) indices of the processes still running whose times differ, in the kept list's order.
    // A process is matched with the first snapshot entry of the same identity.
    std::vector<std::pair<size_t, size_t>> changed;
    // Indices into the snapshot of the processes the kept list does not have, in the snapshot's order; an
    // identity the snapshot holds twice is new once.
    std::vector<size_t> started;
    // Share of all processor time in percent of every process listed afterwards: the kept ones that still
    // run (in their order, with the snapshot's times), then the new ones. Process 0 (the idle time) counts
    // for neither its own share (0) nor the total.
    std::vector<int> shares;
};

ProcessListChanges CompareProcessLists(const std::vector<ProcessView>& kept, const std::vector<ProcessView>& snapshot);

#endif
