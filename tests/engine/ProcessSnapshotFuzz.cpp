// Fuzzes the process snapshot reader: any buffer, for either pointer size, with names pointing anywhere;
// and the monitor's comparison of two lists read from it, whose results must stay within the lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/policy/ProcessListChanges.h"
#include "engine/policy/ProcessSnapshot.h"

namespace {

// Processor times of real processes: 2^52 units of 100 ns are 14 years, so the sums cannot wrap.
constexpr uint64_t kTimeMask = (uint64_t(1) << 52) - 1;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<ProcessView> Views(const std::vector<ProcessSample>& samples, size_t from, size_t to)
{
    std::vector<ProcessView> views;
    for (size_t i = from; i < to; ++i) {
        const ProcessSample& s = samples[i];
        views.push_back({s.pid, s.createTime, s.imageName, s.userTime & kTimeMask, s.kernelTime & kTimeMask});
    }
    return views;
}

void CheckComparison(const std::vector<ProcessView>& kept, const std::vector<ProcessView>& snapshot)
{
    const ProcessListChanges c = CompareProcessLists(kept, snapshot);
    Require(c.ended.size() <= kept.size());
    for (size_t i : c.ended)
        Require(i < kept.size());
    for (const auto& [k, s] : c.changed)
        Require(k < kept.size() && s < snapshot.size());
    for (size_t s : c.started)
        Require(s < snapshot.size());
    Require(c.shares.size() == kept.size() - c.ended.size() + c.started.size());
    for (int share : c.shares)
        Require(share >= 0 && share <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned pointerSize = (data[0] & 1) ? 8 : 4;
    // Copy so the reader sees exactly `size - 1` bytes; the base address is the copy's own.
    std::vector<uint8_t> buffer(data + 1, data + size);
    std::vector<ProcessSample> out;
    const uint64_t base = reinterpret_cast<uintptr_t>(buffer.data());
    if (!ParseProcessSnapshot(buffer.data(), buffer.size(), base, pointerSize, &out))
        return 0;

    // The entries read, split in two: the list kept so far and a new snapshot. Against itself a list has
    // nothing that ended or started.
    const size_t split = out.empty() ? 0 : (data[0] >> 1) % (out.size() + 1);
    CheckComparison(Views(out, 0, split), Views(out, split, out.size()));
    const std::vector<ProcessView> all = Views(out, 0, out.size());
    CheckComparison(all, all);
    const ProcessListChanges same = CompareProcessLists(all, all);
    Require(same.ended.empty() && same.started.empty());
    return 0;
}
