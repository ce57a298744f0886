// The program's whole persistent configuration, in one registry key under HKEY_LOCAL_MACHINE. Once at
// every start it tells a first run, a start on another processor, a start after a clean exit and a start
// after a crash apart (by the session tokens), loads the saved configuration when that is safe, offers to
// resume a voltage test that crashed the machine, and at the orderly end saves the configuration (or
// deletes it for a restore of defaults) and records the clean end.
//
// All operations run on the user-interface thread, except BuildVoltageTestData, SaveVoltageTestData and
// DeleteVoltageTestData, which the voltage-test session's worker calls; the latter two write through a
// registry helper of their own.
#ifndef TARNWICK_ENGINE_CONFIG_CONFIGSTORE_H
#define TARNWICK_ENGINE_CONFIG_CONFIGSTORE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/config/ConfigParticipants.h"
#include "engine/config/ProductKey.h"
#include "engine/config/Registry.h"
#include "engine/config/SessionToken.h"

// Value names under the product key.
inline constexpr const wchar_t* kCpuIdValue = L"CPUID";
inline constexpr const wchar_t* kSessionOpenTokenValue = L"SessionOpenToken";
inline constexpr const wchar_t* kSessionCloseTokenValue = L"SessionCloseToken";
inline constexpr const wchar_t* kConfigurationDataValue = L"ConfigurationData";
inline constexpr const wchar_t* kVoltageTestingDataValue = L"VoltageTestingData";
inline constexpr const wchar_t* kEnableCustomTjMaxValue = L"EnableCustomTJMax";
inline constexpr const wchar_t* kCustomTjMaxValue = L"CustomTJMax";
inline constexpr const wchar_t* kCustomStartupDelayValue = L"CustomStartupDelay";
inline constexpr const wchar_t* kEulaAcceptedValue = L"EulaAccepted";
inline constexpr const wchar_t* kNoticeAcceptedValue = L"NoticeAccepted";
inline constexpr const wchar_t* kUnlockVoltageQuestionValue = L"ReriZar_UnlockVoltageQuestion";
inline constexpr const wchar_t* kVoltageTestQuestionValue = L"ReriZar_VoltageTestQuestion";

constexpr int32_t kMaxStartupDelaySec = 300;
constexpr int32_t kMinCustomTjMax = 65;
constexpr int32_t kMaxCustomTjMax = 105;

struct ConfigParticipants {
    IConfigEngine* engine = nullptr;
    IConfigPolicies* policies = nullptr;
    IVoltageTestState* session = nullptr;  // none: a crashed voltage test is not offered for resuming
    IConfigPrompts* prompts = nullptr;
    // Whether autostart at log-on is registered (the log-on task, or the Run value before Vista); none: 0.
    std::function<int()> autorunRegistered;
};

// What the orderly end writes, built in memory where the configuration is read (the user-interface thread:
// the engine's and the policies' tables) and then written on any thread through a registry helper of its
// own, so that the writes, which may hang, read nothing but this.
struct SessionCloseWrites {
    std::wstring keyPath;
    bool restoreDefaults = false;
    int32_t customTjMaxOn = 0;
    int32_t customTjMax = 0;
    int32_t startupDelaySec = 0;
    // "ConfigurationData"; empty when it is not written (no participants, or it could not be built).
    std::vector<uint8_t> configuration;
    SessionToken closeToken{};
    // The end of the log-on also deletes the resume record of a run it ended.
    bool deleteResumeRecord = false;
    // Run on the writing thread right before the writes; a test holds them there.
    std::function<void()> beforeWrites;
};

// What OpenSession found.
enum class StartKind { NotOpened, FirstRun, ProcessorChanged, CleanStart, Crash };

class CConfigStore {
public:
    // Sets the defaults, the registry root and the key path; touches neither the registry nor the engine.
    explicit CConfigStore(std::wstring keyPath = ProductKeyPath());

    // The objects the session loads into and saves from; given before OpenSession.
    void Attach(const ConfigParticipants& participants) { m_participants = participants; }

    // Reads "CustomStartupDelay" (unsigned, at most 300) into m_startupDelaySec and returns it.
    int ReadStartupDelay();
    // ReadStartupDelay, then sleeps that many seconds (before Windows Vista only).
    void WaitStartupDelay();

    // The start-up decision; returns 1 on every path.
    int OpenSession();
    StartKind LastStart() const { return m_lastStart; }
    // The values kept outside the blob, then "ConfigurationData"; 1 when the blob was applied.
    int LoadConfiguration();
    // The orderly end: saves (or, with the restore flag, deletes the configuration and the remembered
    // answers) and writes "SessionCloseToken". Nothing when the product key does not exist.
    void CloseSession(int restoreDefaults);
    // CloseSession in two steps: what it would write, built here; then written, on any thread.
    SessionCloseWrites BuildSessionClose(int restoreDefaults) const;
    static void WriteSessionClose(const SessionCloseWrites& writes);
    // A hook that every SessionCloseWrites built from now on runs before its writes (a test's hold).
    void SetBeforeCloseWrites(std::function<void()> hook) { m_beforeCloseWrites = std::move(hook); }
    // "EnableCustomTJMax", "CustomTJMax", "CustomStartupDelay" and "ConfigurationData".
    int Save();

    // The resume record: built in two passes like the configuration (no buffer gives the length).
    size_t BuildVoltageTestData(const IVoltageTestState& session, uint8_t* buffer, size_t bufferSize,
                                int entryUnderTest, int vidIndexUnderTest, int testNumber) const;
    // Writes "VoltageTestingData" only when the product key exists; its own registry helper.
    int SaveVoltageTestData(const uint8_t* bytes, size_t length) const;
    // After a crash: checks the record, asks whether to resume and restores the session; 1 to resume.
    int LoadVoltageTestData(IVoltageTestState& session, const SessionToken& crashedOpenToken);
    // Deletes "VoltageTestingData"; its own registry helper.
    int DeleteVoltageTestData() const;

    bool IsEulaAccepted();
    bool IsNoticeAccepted();
    int SetEulaAccepted();
    int SetNoticeAccepted();

    // Remembered answers ("ReriZar_..."): the 4-byte value, or -1 when missing or unreadable.
    int32_t GetInt(const wchar_t* name);
    int SetInt(const wchar_t* name, int32_t value);

    std::wstring GetKeyPath() const { return m_keyPath; }
    const SessionToken& Token() const { return m_sessionToken; }

    // Read and written directly by the pages that show them and by start-up.
    int32_t m_temperatureUnit = 0;  // 0 Celsius, 1 Fahrenheit
    int32_t m_startMinimized = 0;
    int32_t m_autorun = 0;
    int32_t m_cpuManagementEnabled = 0;
    int32_t m_customTjMaxOn = 0;
    int32_t m_startupDelaySec = 10;
    int32_t m_customTjMax = 105;
    uint32_t m_cpuSignature = 0;

private:
    // Makes the product key current; every operation acts only when it opens, so a failure never leaves
    // the helper working on another key.
    bool OpenKey();
    // Reads a 32-byte token value into `token` only when it is exactly 32 bytes long.
    void ReadToken(const wchar_t* name, SessionToken* token);
    // The values Save writes, into `writes`; false when "ConfigurationData" is not to be written.
    bool BuildSaved(SessionCloseWrites* writes) const;
    // Writes them under the registry helper's current key; 1 when "ConfigurationData" was written.
    static int WriteSaved(CRegistry& registry, const SessionCloseWrites& writes);
    void ShowMessage(const ConfigMessage& message);
    int Ask(const ConfigQuestion& question);

    CRegistry m_registry;
    std::wstring m_keyPath;
    SessionToken m_sessionToken{};
    ConfigParticipants m_participants;
    StartKind m_lastStart = StartKind::NotOpened;
    std::function<void()> m_beforeCloseWrites;
};

#endif
