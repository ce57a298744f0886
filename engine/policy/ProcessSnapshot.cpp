/*
 * Decodes a raw process snapshot and offers the path and time helpers used around it, without
 * calling the system. ParseProcessSnapshot picks the field offsets for the pointer size, then
 * follows the chain of entries, checking each position before reading from it. The remaining
 * functions are independent of that walk and keep no state.
 */
#include "engine/policy/ProcessSnapshot.h"

#include <cstring>

namespace {

// Field offsets of SYSTEM_PROCESS_INFORMATION; they differ only where a pointer precedes them.
struct ProcessEntryLayout {
    size_t createTime = 32;
    size_t userTime = 40;
    size_t kernelTime = 48;
    size_t nameLength = 56;
    size_t nameBuffer;
    size_t processId;
    size_t processIdSize;
    size_t minimumEntry;
};

ProcessEntryLayout LayoutFor(unsigned pointerSize)
{
    ProcessEntryLayout l;
    if (pointerSize == 8) {
        l.nameBuffer = 64;  // UNICODE_STRING: two USHORTs, 4 bytes of padding, the pointer
        l.processId = 80;   // after BasePriority (4 bytes) and padding
        l.processIdSize = 8;
    } else {
        l.nameBuffer = 60;
        l.processId = 68;
        l.processIdSize = 4;
    }
    // An entry must reach to the end of its process id, the last field read: 88 bytes with 8-byte
    // pointers, 72 with 4-byte ones.
    l.minimumEntry = l.processId + l.processIdSize;
    return l;
}

template <typename T>
T Load(const uint8_t* p)
{
    // Copying the bytes works at any alignment; the offsets come from the buffer and are not
    // checked for it.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

char16_t Fold(char16_t c)
{
    // In both ranges the lower-case letter lies 0x20 higher, as 0xC0 to 0xE0. 0xD7 is the
    // multiplication sign and has no other case.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

std::string Hms(uint64_t seconds)
{
    // 3725 seconds give 1, 2 and 5, so "01:02:05"; 360000 seconds give "100:00:00".
    const uint64_t parts[3] = {seconds / 3600, (seconds / 60) % 60, seconds % 60};
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += ':';
        if (parts[i] <= 9)
            text += '0';
        text += std::to_string(parts[i]);
    }
    return text;
}

}  // namespace

bool ParseProcessSnapshot(const uint8_t* buffer, size_t size, uint64_t bufferAddress, unsigned pointerSize,
                          std::vector<ProcessSample>* processes)
{
    if (buffer == nullptr || (pointerSize != 4 && pointerSize != 8))
        return false;
    const ProcessEntryLayout l = LayoutFor(pointerSize);
    const size_t maxEntries = size / kProcessEntryStride;
    size_t offset = 0;
    for (size_t n = 0; n < maxEntries; ++n) {
        // The offset is compared first so that the unsigned subtraction cannot wrap around.
        if (offset > size || size - offset < l.minimumEntry)
            return false;
        const uint8_t* entry = buffer + offset;
        ProcessSample s;
        s.createTime = Load<uint64_t>(entry + l.createTime);
        s.userTime = Load<uint64_t>(entry + l.userTime);
        s.kernelTime = Load<uint64_t>(entry + l.kernelTime);
        s.pid = l.processIdSize == 8 ? static_cast<uint32_t>(Load<uint64_t>(entry + l.processId))
                                     : Load<uint32_t>(entry + l.processId);
        const uint16_t nameBytes = Load<uint16_t>(entry + l.nameLength);
        const uint64_t nameAddress =
            pointerSize == 8 ? Load<uint64_t>(entry + l.nameBuffer) : Load<uint32_t>(entry + l.nameBuffer);
        if (nameAddress != 0 && nameBytes != 0) {
            // The name must lie inside the buffer, whole characters only.
            if (nameAddress < bufferAddress || (nameBytes & 1) != 0)
                return false;
            // The stored address is valid where the snapshot was taken, so it is turned into an
            // offset into this buffer: 0x10100 with the buffer at 0x10000 gives 0x100.
            const uint64_t nameOffset = nameAddress - bufferAddress;
            if (nameOffset > size || size - nameOffset < nameBytes)
                return false;
            s.imageName.resize(nameBytes / 2);
            std::memcpy(&s.imageName[0], buffer + nameOffset, nameBytes);
        }
        // Entries are appended as they are read, so after a false result the vector still holds
        // those before the bad one.
        processes->push_back(std::move(s));

        // The first field is the distance from this entry to the next; 0 marks the last one.
        const uint32_t next = Load<uint32_t>(entry);
        if (next == 0)
            return true;
        // The lower bound keeps entries from overlapping the fields just read and makes every step
        // go forward.
        if (next < l.minimumEntry || next > size - offset)
            return false;
        offset += next;
    }
    // The walk stops after size / 184 entries, as many as a buffer of that size can hold; a buffer too
    // small for a single entry is no snapshot.
    return maxEntries > 0;
}

bool ReplaceDevicePrefix(std::u16string* path, const std::vector<DriveMapping>& drives)
{
    for (const DriveMapping& d : drives) {
        const std::u16string& target = d.second;
        // An empty target would match the start of any path.
        if (target.empty() || target.size() >= 260 || target.size() > path->size())
            continue;
        // "\Device\HarddiskVolume1" must not match "\Device\HarddiskVolume10\...".
        if (path->size() > target.size() && (*path)[target.size()] != u'\\')
            continue;
        if (!SamePathIgnoringCase(path->substr(0, target.size()), target))
            continue;
        // The separator is not part of the target and stays: "\Device\HarddiskVolume1\a.exe"
        // becomes "C:\a.exe".
        path->replace(0, target.size(), d.first);
        return true;
    }
    return false;
}

bool SamePathIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

std::string FormatFileTimeHms(uint64_t hundredNanoseconds)
{
    // One second is 10,000,000 units of 100 ns; the division drops the fraction.
    return Hms(hundredNanoseconds / 10000000u);
}

std::string FormatMillisecondsHms(uint64_t milliseconds)
{
    return Hms(milliseconds / 1000u);
}

int ProcessorTimeShare(uint64_t processTime, uint64_t totalTime)
{
    if (totalTime == 0)
        return 0;
    // Floating point keeps the multiplication by 100 from overflowing 64 bits. The cast cuts the
    // fraction, so three equal processes show 33 each and add up to 99.
    return static_cast<int>(static_cast<double>(processTime) * 100.0 / static_cast<double>(totalTime));
}
