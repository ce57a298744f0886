// The two binary registry values whose layout the configuration store defines: "ConfigurationData", the
// user's whole CPU configuration, and "VoltageTestingData", the resume record of a voltage optimization
// run. Both begin with a 24-byte header (version, total length, MD5 of the rest). All integers are 32-bit
// little-endian; flags are written as 0 or 1 and any non-zero value reads as on.
//
// The readers check every count, length, index and enumeration against the value's size and the tables it
// refers to before anything is handed out; the digest only recognises damage and nothing relies on it.
#ifndef TARNWICK_ENGINE_CONFIG_CONFIGBLOB_H
#define TARNWICK_ENGINE_CONFIG_CONFIGBLOB_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/config/ConfigMessages.h"
#include "engine/config/Md5.h"
#include "engine/config/SessionToken.h"
#include "engine/policy/SpeedPolicies.h"

constexpr uint32_t kConfigBlobVersion = 1;
constexpr size_t kConfigBlobHeaderSize = 24;
// A stored value of this many bytes or fewer cannot hold a header and is ignored without a message.
constexpr size_t kIgnoredBlobSize = 40;

struct ConfigBlobHeader {
    uint32_t version = kConfigBlobVersion;
    uint32_t length = 0;  // of the whole value, header included
    Md5Bytes digest{};    // of bytes 24 to length - 1
};

// "ConfigurationData" layout.
constexpr size_t kConfigFixedSize = 68;  // header and the eleven fixed fields
constexpr size_t kConfigPStateEntrySize = 12;
constexpr size_t kConfigSpeedPolicyRecordSize = 48;
constexpr size_t ConfigProfileRecordSize(size_t pStateCount) { return 96 + 8 * pStateCount; }
constexpr size_t kConfigAppRecordMinimumSize = 14;  // length, an empty path's terminator, two indices

constexpr int kTemperatureUnitCount = 2;  // 0 Celsius, 1 Fahrenheit

// One record of the engine's P-state table as stored.
struct ConfigPStateEntry {
    int32_t fid = 0;  // FID byte
    int32_t vid = 0;
    uint8_t available = 0;
};

struct ConfigProfileRecord {
    int32_t batterySpeedPolicy = 0;
    int32_t acSpeedPolicy = 0;
    uint8_t batteryTransitions = 0;
    uint8_t acTransitions = 0;
    uint8_t batteryThrottling = 0;
    uint8_t acThrottling = 0;
    std::vector<uint8_t> batteryStates;  // one flag per P-state index
    std::vector<uint8_t> acStates;
    std::array<uint8_t, kThrottleLevelCount> batteryThrottleLevels{};
    std::array<uint8_t, kThrottleLevelCount> acThrottleLevels{};
};

// The "Custom" speed policy's tunables, six numbers for each power source (the reserved field is not stored).
struct ConfigSpeedPolicyRecord {
    GovernorTunables battery;
    GovernorTunables ac;
};

struct ConfigAppRecord {
    std::wstring path;  // stored as UTF-16 with its terminating zero
    int32_t batteryProfile = 0;
    int32_t acProfile = 0;
};

struct ConfigurationBlob {
    int32_t batteryProfile = kBalancedProfile;
    int32_t acProfile = kBalancedProfile;
    uint8_t perAppEnabled = 0;
    uint8_t voltagesUnlocked = 0;
    int32_t temperatureUnit = 0;
    uint8_t stopAtTempLimit = 0;
    int32_t stressTempLimit = 0;
    uint8_t startMinimized = 0;
    uint8_t cpuManagementEnabled = 0;
    std::vector<ConfigPStateEntry> pStates;      // K
    std::vector<ConfigProfileRecord> profiles;   // J, each with K battery and K AC flags
    ConfigSpeedPolicyRecord customPolicy;
    std::vector<ConfigAppRecord> applications;   // N, in priority order
};

// What a configuration must fit: the engine's P-state table and the policy manager's lists as built.
struct ConfigBlobLimits {
    size_t pStateCount = 0;
    size_t profileCount = kProfileCount;
    size_t speedPolicyCount = kSpeedPolicyCount;
};

enum class BlobStatus {
    Ok,
    Ignored,       // too short to hold a header: no message
    OtherVersion,  // message 185
    Corrupted,     // message 188 (203 for the resume record)
    OtherCpu,      // another P-state count: message 187
};

// The two-pass writer: with no buffer, returns the value's length; with a buffer of exactly that length,
// fills it (length and digest included) and returns the length. Returns 0, and writes nothing usable, when
// the buffer's size is not the length or the configuration is not self-consistent (a profile whose flag
// vectors do not have one flag per P-state, a path with a zero character, a value past 4 GiB).
size_t WriteConfigurationBlob(const ConfigurationBlob& blob, uint8_t* buffer, size_t bufferSize);

// Reads and checks a stored value; `out` is changed only when the result is Ok.
BlobStatus ReadConfigurationBlob(const uint8_t* data, size_t size, const ConfigBlobLimits& limits,
                                 ConfigurationBlob* out);

// What a configuration read from the registry must fit on this machine beyond its layout.
struct ConfigMachineFacts {
    std::vector<int32_t> rowFids;       // the FID byte of every row of the table as built
    std::vector<int32_t> superLfmFids;  // the FID bytes a Super LFM row may be given
    int32_t tjMax = 0;                  // the TJmax in force
};

// Every stored P-state has its row's FID byte (a Super LFM row one of the Super LFM FID bytes), and the
// stress-test limit lies between 0 and the TJmax in force, the range the Settings page keeps it in. (The
// layout's reader has already checked the VIDs against the 64 VIDs and every index against its list.)
bool ConfigurationFitsMachine(const ConfigurationBlob& blob, const ConfigMachineFacts& facts);

// The message that tells the user a configuration was not loaded; null for Ok and Ignored.
const ConfigMessage* ConfigurationLoadMessage(BlobStatus status);

// FID bytes a stored P-state may carry: ratio bits 1 to 31, the half-ratio bit and the Super LFM bit only.
bool IsStoredFid(int32_t fid);
bool IsStoredVid(int32_t vid);

// What the engine derives from a stored entry: multiplier, Super LFM flag and frequency (half the bus
// clock for a Super LFM state), the frequency truncated toward zero.
struct StoredPStateValues {
    float multiplier;
    uint8_t superLfm;
    uint32_t frequencyKhz;
};
StoredPStateValues DeriveStoredPState(const ConfigPStateEntry& entry, uint32_t busClockKhz,
                                      uint32_t halfBusClockKhz);

// "VoltageTestingData" layout: length = 60 + 28 n.
constexpr size_t kVoltageTestFixedSize = 60;
constexpr size_t kVoltageTestEntrySize = 28;
constexpr size_t kTokenPrefixSize = 16;
using SessionTokenPrefix = std::array<uint8_t, kTokenPrefixSize>;
constexpr int32_t kMaxMinutesPerVoltage = 24 * 60;

struct VoltageTestBlobEntry {
    int32_t stateIndex = 0;
    uint8_t unlockedVids = 0;  // the entry's VID indices refer to the 64-entry unlocked table
    int32_t startVidIndex = -1;
    int32_t stableVidIndex = -1;  // -1 while none passed
    int32_t firstMaxTemperatureMilli = 0;  // degrees Celsius x 1000
    int32_t bestMaxTemperatureMilli = 0;
    uint8_t done = 0;
};

struct VoltageTestBlob {
    SessionTokenPrefix tokenPrefix{};  // first 16 bytes of the writing run's session token
    int32_t entryUnderTest = 0;
    int32_t vidIndexUnderTest = 0;
    int32_t testNumber = 0;
    int32_t minutesPerVoltage = 0;
    std::vector<VoltageTestBlobEntry> entries;
};

// What a resume record must fit: the crashed run's open token, the session's entries, the engine's tables.
struct VoltageTestLimits {
    SessionTokenPrefix openTokenPrefix{};
    size_t entryCount = 0;
    size_t pStateCount = 0;
    size_t vidTableSize = 0;
    size_t unlockedVidTableSize = 64;
};

size_t WriteVoltageTestBlob(const VoltageTestBlob& blob, uint8_t* buffer, size_t bufferSize);

// Ok, Ignored, or Corrupted for everything else (one message, 203, covers every rejection).
BlobStatus ReadVoltageTestBlob(const uint8_t* data, size_t size, const VoltageTestLimits& limits,
                               VoltageTestBlob* out);

const ConfigMessage* VoltageTestLoadMessage(BlobStatus status);

// Temperatures are stored as thousandths of a degree, truncated toward zero (saturating; NaN stores 0).
int32_t TemperatureToStored(float celsius);
float StoredToTemperature(int32_t milli);

SessionTokenPrefix TokenPrefix(const SessionToken& token);

#endif
