// The pure side of the application monitor: reading a process snapshot buffer as Windows lays it out,
// turning device paths into drive-letter paths, the "hh:mm:ss" texts and the processor-time shares.
#ifndef TARNWICK_ENGINE_POLICY_PROCESSSNAPSHOT_H
#define TARNWICK_ENGINE_POLICY_PROCESSSNAPSHOT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ProcessSample {
    uint32_t pid = 0;
    uint64_t createTime = 0;  // 100 ns units
    uint64_t userTime = 0;
    uint64_t kernelTime = 0;
    std::u16string imageName;
};

// Smallest entry the snapshot walk counts with: at most size / 184 entries are taken.
constexpr size_t kProcessEntryStride = 184;

// Reads a SystemProcessInformation buffer laid out for a process of the given pointer size (4 or 8),
// whose first byte sits at bufferAddress (image names point into the buffer). Every entry, offset and name
// is checked against the buffer; false when any of them does not fit (the snapshot is then unusable).
bool ParseProcessSnapshot(const uint8_t* buffer, size_t size, uint64_t bufferAddress, unsigned pointerSize,
                          std::vector<ProcessSample>* processes);

// A drive name ("C:") and the device it stands for ("\Device\HarddiskVolume1").
using DriveMapping = std::pair<std::u16string, std::u16string>;

// Replaces the first device prefix of a path (case-insensitive, shorter than 260 characters, and ending at
// a path separator or at the end of the path) by its drive name. True when one was replaced.
bool ReplaceDevicePrefix(std::u16string* path, const std::vector<DriveMapping>& drives);

// Case-insensitive equality of two paths (ASCII letters and the Latin-1 range fold).
bool SamePathIgnoringCase(const std::u16string& a, const std::u16string& b);

// "hh:mm:ss": each part two digits when below 10 padded with 0; hours are not limited.
std::string FormatFileTimeHms(uint64_t hundredNanoseconds);
std::string FormatMillisecondsHms(uint64_t milliseconds);

// Share of all processor time in percent: 0 when the total is 0; trunc(part * 100 / total) otherwise.
int ProcessorTimeShare(uint64_t processTime, uint64_t totalTime);

#endif
