// Fuzzes both stored-value readers. The first byte chooses the reader and how the value is made:
//   raw        - the remaining bytes are the value as stored;
//   sealed     - the same, with a sound header (version, length, digest) put over them, so that the
//                structure checks behind the digest are reached;
//   structured - a configuration or resume record is built from the bytes, written by the writer, then
//                damaged at a few chosen places and (by another bit) sealed again.
// A value that reads must write back to a value that reads again and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/config/ConfigBlob.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hands out the fuzz input byte by byte. Past the end it gives zeros, so a short input still
// builds a complete record, and m_at never exceeds m_size.
class Source {
public:
    Source(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Reaches below the valid range, and above it where range is chosen large enough: Small(8)
    // turns byte 0 into -1, byte 7 into 6 and byte 8 into -1 again.
    int32_t Small(int range) { return static_cast<int32_t>(Byte() % range) - 1; }  // -1 .. range - 2
    bool Empty() const { return m_at >= m_size; }
    Bytes Rest() const { return Bytes(m_data + m_at, m_data + m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Must come after the last change to the value, since the length and the digest are taken from its
// present bytes. A value shorter than the header has no room for one and stays as it is.
void Seal(Bytes* b)
{
    if (b->size() < kConfigBlobHeaderSize)
        return;
    const uint32_t version = kConfigBlobVersion;
    const uint32_t length = static_cast<uint32_t>(b->size());
    std::memcpy(b->data(), &version, 4);  // the fuzz hosts are little-endian
    std::memcpy(b->data() + 4, &length, 4);
    Md5Digest(static_cast<ptrdiff_t>(b->size() - kConfigBlobHeaderSize), b->data() + kConfigBlobHeaderSize,
              b->data() + 8);
}

// Overwrites up to three bytes at offsets taken modulo the size, then for one byte value in eight
// cuts the tail. An emptied source reads 0 and so takes the cut.
void Damage(Source* s, Bytes* b)
{
    const int count = s->Byte() % 4;
    for (int i = 0; i < count && !b->empty(); ++i) {
        const size_t at = (s->Byte() | (s->Byte() << 8)) % b->size();
        (*b)[at] = s->Byte();
    }
    // The new size lies between 0 and size - 1: with 790 bytes and a source byte of 10 it is 790 -
    // 1 - 10 = 779.
    if (s->Byte() % 8 == 0 && !b->empty())
        b->resize(b->size() - 1 - s->Byte() % b->size());
}

// The table sizes follow the limits, so the counts agree with what the reader is told, while the
// field values may be out of range and lead to a refusal.
Bytes BuildConfiguration(Source* s, const ConfigBlobLimits& limits)
{
    ConfigurationBlob c;
    c.batteryProfile = s->Small(8);
    c.acProfile = s->Small(8);
    c.perAppEnabled = s->Byte();
    c.temperatureUnit = s->Small(4);
    c.stressTempLimit = s->Byte();
    for (size_t i = 0; i < limits.pStateCount; ++i)
        c.pStates.push_back({s->Byte(), s->Small(68), s->Byte()});
    for (size_t j = 0; j < limits.profileCount; ++j) {
        ConfigProfileRecord r;
        r.batterySpeedPolicy = s->Small(6);
        r.acSpeedPolicy = s->Small(6);
        // One source byte decides the flag for the whole row of P-states, which keeps the input
        // short.
        r.batteryStates.assign(limits.pStateCount, s->Byte() & 1);
        r.acStates.assign(limits.pStateCount, s->Byte() & 1);
        c.profiles.push_back(r);
    }
    c.customPolicy.battery.upDownPolicy = s->Small(5);
    c.customPolicy.ac.upDownPolicy = s->Small(5);
    const int apps = s->Byte() % 4;
    for (int a = 0; a < apps; ++a) {
        ConfigAppRecord r;
        const int length = s->Byte() % 12;
        for (int i = 0; i < length; ++i)
            r.path.push_back(static_cast<wchar_t>(1 + s->Byte()));
        r.batteryProfile = s->Small(8);
        r.acProfile = s->Small(8);
        c.applications.push_back(r);
    }
    // The first call, with a null buffer, only measures; the second fills a buffer of exactly that
    // length.
    Bytes b(WriteConfigurationBlob(c, nullptr, 0));
    WriteConfigurationBlob(c, b.data(), b.size());
    return b;
}

Bytes BuildResume(Source* s, const VoltageTestLimits& limits)
{
    VoltageTestBlob v;
    // Taken from the limits, so that the reader's token check passes and the checks on the entries
    // are reached.
    v.tokenPrefix = limits.openTokenPrefix;
    // Runs from -1 to entryCount + 1, past both ends of the entries: with two entries, -1 to 3.
    v.entryUnderTest = s->Small(static_cast<int>(limits.entryCount) + 3);
    v.vidIndexUnderTest = s->Small(72);
    v.testNumber = s->Small(10);
    v.minutesPerVoltage = s->Small(25);
    for (size_t i = 0; i < limits.entryCount; ++i) {
        VoltageTestBlobEntry e;
        e.stateIndex = s->Small(22);
        e.unlockedVids = s->Byte() % 3 == 0;
        e.startVidIndex = s->Small(72);
        e.stableVidIndex = s->Small(72);
        e.done = s->Byte();
        v.entries.push_back(e);
    }
    Bytes b(WriteVoltageTestBlob(v, nullptr, 0));
    WriteVoltageTestBlob(v, b.data(), b.size());
    return b;
}

// A refused value ends the check, as refusal is a normal outcome. The comparison is between two
// written values, not with the input, because a flag stored as 7 reads as 1 and is written back as
// 1.
void CheckConfiguration(const Bytes& value, const ConfigBlobLimits& limits)
{
    ConfigurationBlob blob;
    if (ReadConfigurationBlob(value.data(), value.size(), limits, &blob) != BlobStatus::Ok)
        return;
    Bytes again(WriteConfigurationBlob(blob, nullptr, 0));
    // The writer returns 0 when it refuses, so without the empty test a refusal would compare 0
    // with 0 and pass here. Aborting is how the fuzzer learns of a failure.
    if (again.empty() || WriteConfigurationBlob(blob, again.data(), again.size()) != again.size())
        std::abort();
    ConfigurationBlob reread;
    if (ReadConfigurationBlob(again.data(), again.size(), limits, &reread) != BlobStatus::Ok)
        std::abort();
    Bytes third(again.size());
    WriteConfigurationBlob(reread, third.data(), third.size());
    if (third != again)
        std::abort();
}

void CheckResume(const Bytes& value, const VoltageTestLimits& limits)
{
    VoltageTestBlob blob;
    if (ReadVoltageTestBlob(value.data(), value.size(), limits, &blob) != BlobStatus::Ok)
        return;
    Bytes again(WriteVoltageTestBlob(blob, nullptr, 0));
    if (WriteVoltageTestBlob(blob, again.data(), again.size()) != again.size())
        std::abort();
    VoltageTestBlob reread;
    if (ReadVoltageTestBlob(again.data(), again.size(), limits, &reread) != BlobStatus::Ok)
        std::abort();
    Bytes third(again.size());
    WriteVoltageTestBlob(reread, third.data(), third.size());
    if (third != again)
        std::abort();
}

}  // namespace

// Three bytes go to the mode and the table sizes before the value's own bytes start. Mode 6, for
// example, is a structured configuration that is sealed again after the damage.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source s(data, size);
    const uint8_t mode = s.Byte();
    const size_t tables = s.Byte();
    const size_t vids = s.Byte();
    const bool resume = (mode & 1) != 0;
    const bool seal = (mode & 2) != 0;
    const bool structured = (mode & 4) != 0;

    ConfigBlobLimits configLimits;
    // Table sizes vary with the input, so the limits are exercised too. A tables byte of 25 gives
    // 5 P-states here, and 1 entry with 6 P-states for a resume record.
    configLimits.pStateCount = tables % 20;
    configLimits.profileCount = 1 + vids % 6;

    // The prefix is a fixed pattern (1, 14, 27, ...), the same in each run, so that a saved input
    // behaves the same when replayed.
    VoltageTestLimits resumeLimits;
    for (size_t i = 0; i < kTokenPrefixSize; ++i)
        resumeLimits.openTokenPrefix[i] = static_cast<uint8_t>(i * 13 + 1);
    resumeLimits.entryCount = tables % 12;
    resumeLimits.pStateCount = 1 + tables % 20;
    resumeLimits.vidTableSize = vids % 70;

    Bytes value;
    if (structured) {
        value = resume ? BuildResume(&s, resumeLimits) : BuildConfiguration(&s, configLimits);
        Damage(&s, &value);
    } else {
        value = s.Rest();
    }
    // Sealing follows the damage; the other way round, the digest would refuse the damaged value
    // before its structure is looked at.
    if (seal)
        Seal(&value);

    if (resume)
        CheckResume(value, resumeLimits);
    else
        CheckConfiguration(value, configLimits);
    return 0;
}
