// What the configuration store saves from and loads into: the engine, the policy manager and the
// voltage-test session, each seen through a small interface that fills or takes its part of a stored
// value, and the user interface that shows the store's messages and asks its questions. Owners implement
// these over their own objects; tests answer them directly.
#ifndef TARNWICK_ENGINE_CONFIG_CONFIGPARTICIPANTS_H
#define TARNWICK_ENGINE_CONFIG_CONFIGPARTICIPANTS_H

#include <cstddef>
#include <cstdint>

#include "engine/config/ConfigBlob.h"
#include "engine/config/ConfigMessages.h"

// The engine's part: processor identity, table sizes, the P-state entries and the stress-test settings.
class IConfigEngine {
public:
    virtual ~IConfigEngine() = default;
    virtual uint32_t CpuSignature() const = 0;
    virtual size_t PStateCount() const = 0;
    virtual size_t VidTableSize() const = 0;          // the locked VID choices
    virtual size_t UnlockedVidTableSize() const = 0;  // VID 0 to 63
    // Fills pStates, stopAtTempLimit and stressTempLimit.
    virtual void StoreInto(ConfigurationBlob* blob) const = 0;
    // Takes the same fields from a checked configuration (one entry per P-state of the table), under the
    // engine's locks, deriving multiplier, voltage, Super LFM flag and frequency of every entry.
    virtual void LoadFrom(const ConfigurationBlob& blob) = 0;
    virtual void SetCustomTjMax(uint8_t on, int32_t degrees) = 0;
    // What a stored configuration must fit: the table's FID bytes as built and the TJmax in force.
    virtual ConfigMachineFacts MachineFacts() const = 0;
};

// The policy manager's part: the profile choice, its two flags, the profiles, the "Custom" speed policy
// and the per-application list.
class IConfigPolicies {
public:
    virtual ~IConfigPolicies() = default;
    virtual size_t ProfileCount() const = 0;
    virtual size_t SpeedPolicyCount() const = 0;
    virtual void StoreInto(ConfigurationBlob* blob) const = 0;
    // Takes a checked configuration: every index in it fits the lists. Applications are added in order.
    virtual void LoadFrom(const ConfigurationBlob& blob) = 0;
};

// The voltage-test session's part: its entries and minutes per voltage, and resuming a crashed run.
class IVoltageTestState {
public:
    virtual ~IVoltageTestState() = default;
    virtual size_t EntryCount() const = 0;
    // Fills minutesPerVoltage and one entry per session entry, in order.
    virtual void StoreInto(VoltageTestBlob* blob) const = 0;
    // Sets the resume flag, the entry under test, VID index, test number and minutes per voltage, and
    // restores every entry from a checked record.
    virtual void Resume(const VoltageTestBlob& blob) = 0;
};

// The message box and the question dialog.
class IConfigPrompts {
public:
    virtual ~IConfigPrompts() = default;
    virtual void ShowMessage(const ConfigMessage& message) = 0;
    // kAnswerFirst, kAnswerSecond or kAnswerClosed.
    virtual int Ask(const ConfigQuestion& question) = 0;
};

#endif
