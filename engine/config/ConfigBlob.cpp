/*
 * Turns configuration and voltage-test records into checksummed little-endian byte blocks and
 * back. Writing runs one walk twice, first to count the bytes and then to fill a buffer of exactly
 * that size, after which Seal stores length and digest. Reading checks version, length and digest
 * first, then the counts that must match the caller's limits, then the fields in order through
 * Cursor, and hands over a result only when the whole block parsed. The walks and the readers must
 * list the same fields in the same order, since the block carries no field tags.
 */
#include "engine/config/ConfigBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/cpu/CpuCodes.h"

namespace {

// Both writers walk their fields once per pass: the first pass (no buffer) only counts.
class Sink {
public:
    Sink(uint8_t* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    void Put32(uint32_t v)
    {
        // Bytes are stored only when they fit, but the position below advances either way; that is
        // what lets a Sink without a buffer measure the length.
        if (m_buffer != nullptr && m_at + 4 <= m_capacity) {
            // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02
            // 01.
            for (int i = 0; i < 4; ++i)
                m_buffer[m_at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        m_at += 4;
    }
    // A negative number keeps its bit pattern, so -1 becomes four FF bytes and GetInt brings it
    // back as -1.
    void PutInt(int32_t v) { Put32(static_cast<uint32_t>(v)); }
    // A flag takes four bytes like an int, and any nonzero value is stored as 1, so equal settings
    // give equal blocks and equal digests.
    void PutFlag(uint8_t v) { Put32(v != 0 ? 1 : 0); }
    void Put16(uint16_t v)
    {
        if (m_buffer != nullptr && m_at + 2 <= m_capacity) {
            m_buffer[m_at] = static_cast<uint8_t>(v);
            m_buffer[m_at + 1] = static_cast<uint8_t>(v >> 8);
        }
        m_at += 2;
    }
    uint64_t At() const { return m_at; }

private:
    uint8_t* m_buffer;
    size_t m_capacity;
    // 64 bits wide even where size_t is 32, so a count too large for the length field is noticed
    // by WriteTwoPass instead of wrapping round.
    uint64_t m_at = 0;
};

// Reads fields in order and fails once anything would lie past the end.
class Cursor {
public:
    // The start must not lie past size: the bounds tests subtract m_at from m_size, and an
    // unsigned difference below zero would look like plenty of room.
    Cursor(const uint8_t* data, size_t size, size_t at) : m_data(data), m_size(size), m_at(at) {}

    bool Get32(uint32_t* v)
    {
        // A failed read leaves both the position and *v as they were. Comparing the bytes left
        // avoids the overflow that m_at + 4 could run into.
        if (m_size - m_at < 4)
            return false;
        *v = static_cast<uint32_t>(m_data[m_at]) | (static_cast<uint32_t>(m_data[m_at + 1]) << 8) |
             (static_cast<uint32_t>(m_data[m_at + 2]) << 16) | (static_cast<uint32_t>(m_data[m_at + 3]) << 24);
        m_at += 4;
        return true;
    }
    bool GetInt(int32_t* v)
    {
        uint32_t u;
        if (!Get32(&u))
            return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
    bool GetFlag(uint8_t* v)
    {
        uint32_t u;
        if (!Get32(&u))
            return false;
        *v = u != 0 ? 1 : 0;
        return true;
    }
    // An int that must lie in [0, count).
    bool GetIndex(int32_t* v, size_t count) { return GetInt(v) && *v >= 0 && static_cast<uint64_t>(*v) < count; }
    bool Get16(uint16_t* v)
    {
        if (m_size - m_at < 2)
            return false;
        *v = static_cast<uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    size_t Remaining() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
};

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Paths are UTF-16 in the value; wchar_t is UTF-16 on Windows and UTF-32 elsewhere (the native tests).
std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string out;
    for (wchar_t c : text) {
        const uint32_t cp = static_cast<uint32_t>(c);
        // Only a wide wchar_t needs splitting. U+1F600 less 0x10000 is 0xF600; its upper bits give
        // 0xD83D and its lower ten bits 0xDE00.
        if (sizeof(wchar_t) > 2 && cp > 0xFFFF && cp <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::wstring FromUtf16(const std::u16string& units)
{
    std::wstring out;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        // The reverse of ToUtf16: 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The range tests on the next unit run only if there is one.
        if (sizeof(wchar_t) > 2 && u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            // The low surrogate is already part of the character just added, so the loop must pass
            // over it.
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(u));  // unpaired surrogates stay as they are, as Windows keeps them
        }
    }
    return out;
}

void PutTunables(Sink* s, const GovernorTunables& p)
{
    // GetTunables reads these six fields back in this order; change both together.
    s->PutInt(p.increaseTimeMs);
    s->PutInt(p.decreaseTimeMs);
    s->PutInt(p.increaseThreshold);
    s->PutInt(p.decreaseThreshold);
    s->PutFlag(p.scaleBySpeed);
    s->PutInt(p.upDownPolicy);
}

bool GetTunables(Cursor* c, GovernorTunables* p)
{
    // Times and thresholds are accepted as any int; only the policy is range-checked, against
    // kUpDownPolicyCount.
    return c->GetInt(&p->increaseTimeMs) && c->GetInt(&p->decreaseTimeMs) && c->GetInt(&p->increaseThreshold) &&
           c->GetInt(&p->decreaseThreshold) && c->GetFlag(&p->scaleBySpeed) &&
           c->GetIndex(&p->upDownPolicy, kUpDownPolicyCount);
}

// Stores length and digest into a filled buffer.
void Seal(uint8_t* buffer, size_t length)
{
    // The cast loses nothing, because WriteTwoPass has already refused lengths above 32 bits.
    const uint32_t l = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i)
        buffer[4 + i] = static_cast<uint8_t>(l >> (8 * i));
    // The digest covers only what follows the header, so storing length and digest inside the
    // header does not alter it. The fields must all be in place by now.
    Md5Digest(static_cast<ptrdiff_t>(length - kConfigBlobHeaderSize), buffer + kConfigBlobHeaderSize, buffer + 8);
}

// The header checks both values share: version, length field and digest, in this order.
BlobStatus CheckHeader(const uint8_t* data, size_t size)
{
    // Tested before the rest so that a block of another version is reported as such and not as
    // damaged.
    if (Le32(data) != kConfigBlobVersion)
        return BlobStatus::OtherVersion;
    // The stored length counts the whole value, header included, so a block that was cut short or
    // extended fails here before any hashing.
    if (Le32(data + 4) != size)
        return BlobStatus::Corrupted;
    const Md5Bytes digest = Md5Of(data + kConfigBlobHeaderSize, size - kConfigBlobHeaderSize);
    if (std::memcmp(digest.data(), data + 8, kMd5DigestSize) != 0)
        return BlobStatus::Corrupted;
    return BlobStatus::Ok;
}

// A walk that writes a ConfigurationBlob; false when the blob is not self-consistent.
bool WalkConfiguration(const ConfigurationBlob& b, Sink* s)
{
    const size_t k = b.pStates.size();
    // Version, length and digest fill bytes 0 to 23. The zeros hold their places so that the
    // counting pass includes them and Seal can overwrite them later.
    s->Put32(kConfigBlobVersion);
    s->Put32(0);  // length, sealed afterwards
    for (size_t i = 0; i < kMd5DigestSize / 4; ++i)
        s->Put32(0);  // digest, sealed afterwards
    // The two counts land at offsets 24 and 28, where ReadConfigurationBlob looks for them before
    // it starts its Cursor at 32.
    s->Put32(static_cast<uint32_t>(k));
    s->Put32(static_cast<uint32_t>(b.profiles.size()));
    s->PutInt(b.batteryProfile);
    s->PutInt(b.acProfile);
    s->PutFlag(b.perAppEnabled);
    s->PutFlag(b.voltagesUnlocked);
    s->PutInt(b.temperatureUnit);
    s->PutFlag(b.stopAtTempLimit);
    s->PutInt(b.stressTempLimit);
    s->PutFlag(b.startMinimized);
    s->PutFlag(b.cpuManagementEnabled);
    for (const ConfigPStateEntry& e : b.pStates) {
        s->PutInt(e.fid);
        s->PutInt(e.vid);
        s->PutFlag(e.available);
    }
    for (const ConfigProfileRecord& p : b.profiles) {
        // The lists carry no count of their own; the reader takes k flags for each. A list of
        // another length would shift every later field, so the blob is refused, already in the
        // counting pass.
        if (p.batteryStates.size() != k || p.acStates.size() != k)
            return false;
        s->PutInt(p.batterySpeedPolicy);
        s->PutInt(p.acSpeedPolicy);
        s->PutFlag(p.batteryTransitions);
        s->PutFlag(p.acTransitions);
        s->PutFlag(p.batteryThrottling);
        s->PutFlag(p.acThrottling);
        for (uint8_t f : p.batteryStates)
            s->PutFlag(f);
        for (uint8_t f : p.acStates)
            s->PutFlag(f);
        for (uint8_t f : p.batteryThrottleLevels)
            s->PutFlag(f);
        for (uint8_t f : p.acThrottleLevels)
            s->PutFlag(f);
    }
    PutTunables(s, b.customPolicy.battery);
    PutTunables(s, b.customPolicy.ac);
    s->Put32(static_cast<uint32_t>(b.applications.size()));
    for (const ConfigAppRecord& a : b.applications) {
        const std::u16string units = ToUtf16(a.path);
        // The reader takes a zero unit as the end of the path and refuses one further in, so such
        // a path must not be written.
        if (units.find(u'\0') != std::u16string::npos)
            return false;
        // The length is in bytes and includes the closing zero: a path of 10 units is stored as
        // 22.
        s->Put32(static_cast<uint32_t>(2 * units.size() + 2));
        for (char16_t u : units)
            s->Put16(u);
        s->Put16(0);
        s->PutInt(a.batteryProfile);
        s->PutInt(a.acProfile);
    }
    return true;
}

bool WalkVoltageTest(const VoltageTestBlob& b, Sink* s)
{
    s->Put32(kConfigBlobVersion);
    s->Put32(0);
    for (size_t i = 0; i < kMd5DigestSize / 4; ++i)
        s->Put32(0);
    // Le32 and Put32 use the same byte order, so the prefix lands byte for byte as it is in memory
    // and the reader can compare it with memcmp.
    for (size_t i = 0; i < kTokenPrefixSize; i += 4)
        s->Put32(Le32(b.tokenPrefix.data() + i));
    // This count sits at offset 40, after the 24-byte header and the token prefix; the entries
    // come after the four session fields.
    s->Put32(static_cast<uint32_t>(b.entries.size()));
    s->PutInt(b.entryUnderTest);
    s->PutInt(b.vidIndexUnderTest);
    s->PutInt(b.testNumber);
    s->PutInt(b.minutesPerVoltage);
    for (const VoltageTestBlobEntry& e : b.entries) {
        s->PutInt(e.stateIndex);
        s->PutFlag(e.unlockedVids);
        s->PutInt(e.startVidIndex);
        s->PutInt(e.stableVidIndex);
        s->PutInt(e.firstMaxTemperatureMilli);
        s->PutInt(e.bestMaxTemperatureMilli);
        s->PutFlag(e.done);
    }
    return true;
}

template <typename Blob, typename Walk>
size_t WriteTwoPass(const Blob& blob, uint8_t* buffer, size_t bufferSize, Walk walk)
{
    Sink count(nullptr, 0);
    // A refused walk or a length that fits neither the 32-bit field nor size_t ends here, before
    // the buffer is touched. 0 means failure, since a valid block has at least its header.
    if (!walk(blob, &count) || count.At() > std::numeric_limits<uint32_t>::max() ||
        count.At() > std::numeric_limits<size_t>::max())
        return 0;
    const size_t length = static_cast<size_t>(count.At());
    if (buffer == nullptr)
        return length;
    // The size must match exactly, larger is refused too. Callers ask for the length with a null
    // buffer first and must not change the blob before the second call.
    if (bufferSize != length)
        return 0;
    Sink fill(buffer, bufferSize);
    // The result needs no test: the same unchanged blob has just passed this walk.
    walk(blob, &fill);
    Seal(buffer, length);
    return length;
}

// A VID index of a resume record: -1 (none) allowed where the session keeps it.
bool InVidRange(int32_t index, size_t tableSize, bool noneAllowed)
{
    // -1 is settled first, so the cast below sees only values known not to be negative.
    if (index == -1)
        return noneAllowed;
    return index >= 0 && static_cast<uint64_t>(index) < tableSize;
}

}  // namespace

bool IsStoredFid(int32_t fid)
{
    // Bits outside the ratio, half-ratio and Super LFM fields are refused, and so is a zero ratio:
    // the half-ratio bit on its own does not pass.
    return fid >= 0 && fid <= 0xFF && (fid & ~(kFidRatioMask | kFidHalfRatio | kFidSuperLfm)) == 0 &&
           (fid & kFidRatioMask) != 0;
}

bool IsStoredVid(int32_t vid) { return vid >= 0 && vid <= kVidMask; }

size_t WriteConfigurationBlob(const ConfigurationBlob& blob, uint8_t* buffer, size_t bufferSize)
{
    return WriteTwoPass(blob, buffer, bufferSize, WalkConfiguration);
}

BlobStatus ReadConfigurationBlob(const uint8_t* data, size_t size, const ConfigBlobLimits& limits,
                                 ConfigurationBlob* out)
{
    // Ignored means there is nothing to load; ConfigurationLoadMessage gives no message for it,
    // unlike for a damaged value.
    if (data == nullptr || size <= kIgnoredBlobSize)
        return BlobStatus::Ignored;
    const BlobStatus header = CheckHeader(data, size);
    if (header != BlobStatus::Ok)
        return header;
    if (size < kConfigFixedSize)
        return BlobStatus::Corrupted;
    // Tested after the digest, so a differing count belongs to an intact block and points to
    // another processor, not to damage.
    if (Le32(data + 24) != limits.pStateCount)
        return BlobStatus::OtherCpu;
    if (Le32(data + 28) != limits.profileCount)
        return BlobStatus::Corrupted;

    const size_t k = limits.pStateCount;
    const size_t j = limits.profileCount;
    // Everything up to N must lie inside the value before any count is trusted.
    const uint64_t fixedPart = kConfigFixedSize + uint64_t{kConfigPStateEntrySize} * k +
                               uint64_t{ConfigProfileRecordSize(0)} * j + uint64_t{8} * k * j +
                               kConfigSpeedPolicyRecordSize + 4;
    // In the sum, 8 * k * j stands for the two lists of 4-byte flags per profile: 6 states and 5
    // profiles take 240 bytes. The last 4 are the application count. 64-bit terms keep the
    // products from wrapping.
    if (fixedPart > size)
        return BlobStatus::Corrupted;

    // Everything is parsed into this local, so *out keeps its old content on every failure.
    ConfigurationBlob b;
    Cursor c(data, size, 32);
    bool ok = c.GetIndex(&b.batteryProfile, j) && c.GetIndex(&b.acProfile, j) && c.GetFlag(&b.perAppEnabled) &&
              c.GetFlag(&b.voltagesUnlocked) && c.GetIndex(&b.temperatureUnit, kTemperatureUnitCount) &&
              c.GetFlag(&b.stopAtTempLimit) && c.GetInt(&b.stressTempLimit) && c.GetFlag(&b.startMinimized) &&
              c.GetFlag(&b.cpuManagementEnabled);
    b.pStates.resize(k);
    // Once ok turns false, this loop and the later ones stop and the && chains read nothing more,
    // so one test at the end covers all steps.
    for (size_t i = 0; ok && i < k; ++i) {
        ConfigPStateEntry& e = b.pStates[i];
        ok = c.GetInt(&e.fid) && IsStoredFid(e.fid) && c.GetInt(&e.vid) && IsStoredVid(e.vid) &&
             c.GetFlag(&e.available);
    }
    b.profiles.resize(j);
    for (size_t p = 0; ok && p < j; ++p) {
        ConfigProfileRecord& r = b.profiles[p];
        ok = c.GetIndex(&r.batterySpeedPolicy, limits.speedPolicyCount) &&
             c.GetIndex(&r.acSpeedPolicy, limits.speedPolicyCount) && c.GetFlag(&r.batteryTransitions) &&
             c.GetFlag(&r.acTransitions) && c.GetFlag(&r.batteryThrottling) && c.GetFlag(&r.acThrottling);
        r.batteryStates.resize(k);
        r.acStates.resize(k);
        for (size_t i = 0; ok && i < k; ++i)
            ok = c.GetFlag(&r.batteryStates[i]);
        for (size_t i = 0; ok && i < k; ++i)
            ok = c.GetFlag(&r.acStates[i]);
        for (size_t i = 0; ok && i < kThrottleLevelCount; ++i)
            ok = c.GetFlag(&r.batteryThrottleLevels[i]);
        for (size_t i = 0; ok && i < kThrottleLevelCount; ++i)
            ok = c.GetFlag(&r.acThrottleLevels[i]);
    }
    ok = ok && GetTunables(&c, &b.customPolicy.battery) && GetTunables(&c, &b.customPolicy.ac);

    uint32_t n = 0;
    // The count comes from the block itself, so it is held to what the remaining bytes could
    // contain before the resize. Dividing avoids a product that might overflow.
    ok = ok && c.Get32(&n) && n <= c.Remaining() / kConfigAppRecordMinimumSize;
    if (ok)
        b.applications.resize(n);
    for (uint32_t a = 0; ok && a < n; ++a) {
        ConfigAppRecord& r = b.applications[a];
        uint32_t length = 0;
        // At least the closing zero, and whole units only. The path must fit and leave 8 bytes for
        // the two profile indexes; testing the fit first keeps the subtraction from wrapping.
        ok = c.Get32(&length) && length >= 2 && length % 2 == 0 && length <= c.Remaining() &&
             c.Remaining() - length >= 8;
        std::u16string units;
        // With length 6 there are three units: the first two must be nonzero and the third zero.
        // The zero is not added to the path.
        for (uint32_t i = 0; ok && i < length / 2; ++i) {
            uint16_t u = 0;
            ok = c.Get16(&u);
            // Exactly one zero, the last unit: an unterminated path or one cut short inside is refused.
            const bool last = i + 1 == length / 2;
            ok = ok && ((u == 0) == last);
            if (ok && !last)
                units.push_back(static_cast<char16_t>(u));
        }
        ok = ok && c.GetIndex(&r.batteryProfile, j) && c.GetIndex(&r.acProfile, j);
        if (ok)
            r.path = FromUtf16(units);
    }
    // The length must end exactly after the last record.
    if (!ok || c.Remaining() != 0)
        return BlobStatus::Corrupted;
    *out = std::move(b);
    return BlobStatus::Ok;
}

bool ConfigurationFitsMachine(const ConfigurationBlob& blob, const ConfigMachineFacts& facts)
{
    // Rows are compared by position below, so the counts must agree first; otherwise rowFids could
    // be read past its end.
    if (blob.pStates.size() != facts.rowFids.size())
        return false;
    for (size_t i = 0; i < blob.pStates.size(); ++i) {
        const int32_t stored = blob.pStates[i].fid;
        // The built row decides the rule: with the Super LFM bit set, any FID listed in
        // superLfmFids will do; otherwise the stored FID must be identical. Voltages are not
        // compared here.
        const int32_t built = facts.rowFids[i];
        const bool fits = (built & kFidSuperLfm) != 0
                              ? std::find(facts.superLfmFids.begin(), facts.superLfmFids.end(), stored) !=
                                    facts.superLfmFids.end()
                              : stored == built;
        if (!fits)
            return false;
    }
    return blob.stressTempLimit >= 0 && blob.stressTempLimit <= facts.tjMax;
}

const ConfigMessage* ConfigurationLoadMessage(BlobStatus status)
{
    // No default case, so a compiler that checks enum switches can point out a status added later.
    // Ok and Ignored end in null, meaning nothing to show.
    switch (status) {
    case BlobStatus::OtherVersion:
        return &kOtherVersionMessage;
    case BlobStatus::Corrupted:
        return &kCorruptedMessage;
    case BlobStatus::OtherCpu:
        return &kOtherCpuMessage;
    case BlobStatus::Ok:
    case BlobStatus::Ignored:
        break;
    }
    return nullptr;
}

StoredPStateValues DeriveStoredPState(const ConfigPStateEntry& entry, uint32_t busClockKhz,
                                      uint32_t halfBusClockKhz)
{
    StoredPStateValues v;
    v.multiplier = FidToMultiplier(entry.fid);
    v.superLfm = (entry.fid & kFidSuperLfm) != 0 ? 1 : 0;
    // Super LFM states count their multiplier against the half bus clock. For a normal state, 6.5
    // at 200000 kHz gives 1300000 kHz; any fraction of a kHz is cut off.
    const uint32_t clock = v.superLfm ? halfBusClockKhz : busClockKhz;
    v.frequencyKhz = static_cast<uint32_t>(static_cast<double>(clock) * static_cast<double>(v.multiplier));
    return v;
}

size_t WriteVoltageTestBlob(const VoltageTestBlob& blob, uint8_t* buffer, size_t bufferSize)
{
    return WriteTwoPass(blob, buffer, bufferSize, WalkVoltageTest);
}

BlobStatus ReadVoltageTestBlob(const uint8_t* data, size_t size, const VoltageTestLimits& limits,
                               VoltageTestBlob* out)
{
    if (data == nullptr || size <= kIgnoredBlobSize)
        return BlobStatus::Ignored;
    // Every header failure, another version included, becomes Corrupted here, and so does a block
    // whose token prefix differs from the one in limits.
    if (CheckHeader(data, size) != BlobStatus::Ok ||
        std::memcmp(data + kConfigBlobHeaderSize, limits.openTokenPrefix.data(), kTokenPrefixSize) != 0)
        return BlobStatus::Corrupted;
    if (size < kVoltageTestFixedSize)
        return BlobStatus::Corrupted;
    // Read only after the size test above. Since the total size must then match n entries exactly,
    // no check for leftover bytes is needed at the end.
    const uint32_t n = Le32(data + 40);
    // The record must describe the session as built now, entry for entry, and end after its entries.
    if (n != limits.entryCount || size != kVoltageTestFixedSize + uint64_t{kVoltageTestEntrySize} * n)
        return BlobStatus::Corrupted;

    VoltageTestBlob b;
    std::memcpy(b.tokenPrefix.data(), data + kConfigBlobHeaderSize, kTokenPrefixSize);
    Cursor c(data, size, 44);
    // GetIndex also refuses n == 0, as no index is below zero, so an accepted record has an entry
    // under test. minutesPerVoltage must be 1 to kMaxMinutesPerVoltage.
    bool ok = c.GetIndex(&b.entryUnderTest, n) && c.GetInt(&b.vidIndexUnderTest) && c.GetInt(&b.testNumber) &&
              b.testNumber >= 0 && c.GetInt(&b.minutesPerVoltage) && b.minutesPerVoltage >= 1 &&
              b.minutesPerVoltage <= kMaxMinutesPerVoltage;
    b.entries.resize(n);
    for (uint32_t i = 0; ok && i < n; ++i) {
        VoltageTestBlobEntry& e = b.entries[i];
        ok = c.GetIndex(&e.stateIndex, limits.pStateCount) && c.GetFlag(&e.unlockedVids) &&
             c.GetInt(&e.startVidIndex) && c.GetInt(&e.stableVidIndex) && c.GetInt(&e.firstMaxTemperatureMilli) &&
             c.GetInt(&e.bestMaxTemperatureMilli) && c.GetFlag(&e.done);
        // Each entry's own flag selects the table its indexes refer to, so the flag has to be read
        // before they are checked. Both may be -1.
        const size_t table = e.unlockedVids ? limits.unlockedVidTableSize : limits.vidTableSize;
        ok = ok && InVidRange(e.startVidIndex, table, true) && InVidRange(e.stableVidIndex, table, true);
    }
    if (ok) {
        // This check has to wait until the entries are read, because the flag of the entry under
        // test decides the table size. Here -1 is refused: a test under way needs a real VID
        // index.
        const VoltageTestBlobEntry& current = b.entries[static_cast<size_t>(b.entryUnderTest)];
        const size_t table = current.unlockedVids ? limits.unlockedVidTableSize : limits.vidTableSize;
        ok = InVidRange(b.vidIndexUnderTest, table, false);
    }
    if (!ok)
        return BlobStatus::Corrupted;
    *out = std::move(b);
    return BlobStatus::Ok;
}

const ConfigMessage* VoltageTestLoadMessage(BlobStatus status)
{
    return (status == BlobStatus::Ok || status == BlobStatus::Ignored) ? nullptr : &kVoltageTestCorruptedMessage;
}

int32_t TemperatureToStored(float celsius)
{
    // Thousandths of a degree, cut toward zero: 61.25 becomes 61250 and -0.5 becomes -500.
    const double milli = std::trunc(static_cast<double>(celsius) * 1000.0);
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(milli))
        return 0;
    // Values beyond the int32_t range are held at its ends, since casting them would be undefined:
    // 3000000 degrees would need 3000000000, above 2147483647.
    if (milli >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (milli <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(milli);
}

// Read as a signed number: a temperature below zero (the session's "nothing measured yet" value) comes
// back as itself rather than as four million degrees.
float StoredToTemperature(int32_t milli) { return static_cast<float>(milli) / 1000.0f; }

SessionTokenPrefix TokenPrefix(const SessionToken& token)
{
    SessionTokenPrefix prefix;
    // Only the first kTokenPrefixSize bytes are kept; ReadVoltageTestBlob compares that many to
    // tie a record to its session.
    std::memcpy(prefix.data(), token.data(), kTokenPrefixSize);
    return prefix;
}
