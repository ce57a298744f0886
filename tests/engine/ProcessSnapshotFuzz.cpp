// Fuzzes the process snapshot reader: any buffer, for either pointer size, with names pointing anywhere.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/policy/ProcessSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned pointerSize = (data[0] & 1) ? 8 : 4;
    // Copy so the reader sees exactly `size - 1` bytes; the base address is the copy's own.
    std::vector<uint8_t> buffer(data + 1, data + size);
    std::vector<ProcessSample> out;
    const uint64_t base = reinterpret_cast<uintptr_t>(buffer.data());
    ParseProcessSnapshot(buffer.data(), buffer.size(), base, pointerSize, &out);
    return 0;
}
