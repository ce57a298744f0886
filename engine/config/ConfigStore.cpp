/*
 * Works out how the previous run ended and moves settings between the registry and the engine, the
 * policies and the voltage-test session. A start stores a fresh token as the open token and an
 * orderly end stores the same one as the close token, so equal tokens mean that end was reached.
 * Stored bytes pass through the blob readers before any participant takes them. Saving is split
 * into gathering the values and writing them. The participants must be set before OpenSession,
 * which identifies the processor through them.
 */
#include "engine/config/ConfigStore.h"

#include <vector>

namespace {

// A stored delay is taken unsigned, so a negative number counts as huge and becomes the maximum.
int32_t ClampStartupDelay(int32_t stored)
{
    const uint32_t seconds = static_cast<uint32_t>(stored);
    return seconds > static_cast<uint32_t>(kMaxStartupDelaySec) ? kMaxStartupDelaySec : static_cast<int32_t>(seconds);
}

}  // namespace

CConfigStore::CConfigStore(std::wstring keyPath) : m_keyPath(std::move(keyPath))
{
    m_registry.SetRootKey(HKEY_LOCAL_MACHINE);
}

// Callers point the shared helper at the product key again before using it, and treat false as
// nothing stored or nothing written.
bool CConfigStore::OpenKey() { return m_registry.SetKey(m_keyPath, 0) != 0; }

void CConfigStore::ShowMessage(const ConfigMessage& message)
{
    if (m_participants.prompts != nullptr)
        m_participants.prompts->ShowMessage(message);
}

int CConfigStore::Ask(const ConfigQuestion& question)
{
    // With no prompts the answer matches neither button, so a crashed voltage test is not resumed
    // and a configuration from before a crash is not loaded.
    return m_participants.prompts != nullptr ? m_participants.prompts->Ask(question) : kAnswerClosed;
}

int CConfigStore::ReadStartupDelay()
{
    if (OpenKey() && m_registry.ValueExists(kCustomStartupDelayValue))
        m_startupDelaySec = ClampStartupDelay(m_registry.ReadInt(kCustomStartupDelayValue, m_startupDelaySec));
    // With no key or no stored value, the delay already in the member stands.
    return m_startupDelaySec;
}

void CConfigStore::WaitStartupDelay()
{
    const int seconds = ReadStartupDelay();
    // Blocks the calling thread; a delay of 5 seconds becomes Sleep(5000).
    Sleep(static_cast<DWORD>(seconds) * 1000);
}

void CConfigStore::ReadToken(const wchar_t* name, SessionToken* token)
{
    // Read into a copy and keep it only when the value is exactly a token: a missing, shorter, longer or
    // unreadable value leaves the fresh random bytes, which never compare equal by chance.
    SessionToken read{};
    DWORD size = 0;
    if (m_registry.ReadBinary(name, read.data(), static_cast<DWORD>(read.size()), &size) && size == read.size())
        *token = read;
}

// The return value is 1 on every path; the outcome is in m_lastStart. The checks run in order:
// missing key, changed processor, equal tokens, differing tokens. The open token is replaced here
// while the close token keeps its old value until the session closes, so a run that dies in
// between leaves the two different.
int CConfigStore::OpenSession()
{
    const bool keyExisted = m_registry.KeyExists(m_keyPath) != 0;
    m_autorun = m_participants.autorunRegistered ? (m_participants.autorunRegistered() ? 1 : 0) : 0;
    MakeSessionToken(&m_sessionToken);
    m_cpuSignature = m_participants.engine != nullptr ? m_participants.engine->CpuSignature() : 0;

    if (!keyExisted) {
        // First run: nothing loaded or shown; the built-in defaults stay.
        m_lastStart = StartKind::FirstRun;
        if (m_registry.CreateKey(m_keyPath)) {
            m_registry.WriteInt(kCpuIdValue, static_cast<int32_t>(m_cpuSignature));
            m_registry.WriteBinary(kSessionOpenTokenValue, m_sessionToken.data(),
                                   static_cast<DWORD>(m_sessionToken.size()));
        }
        return 1;
    }
    if (!OpenKey()) {
        m_lastStart = StartKind::FirstRun;  // the key vanished meanwhile: nothing to load
        return 1;
    }

    // A missing "CPUID" reads as 0.
    const uint32_t storedSignature = static_cast<uint32_t>(m_registry.ReadInt(kCpuIdValue, 0));
    // The cast restores the bits that WriteInt stored as a signed number. A missing value takes
    // this branch too, unless the current signature is itself 0, as it is without an engine.
    if (storedSignature != m_cpuSignature) {
        m_lastStart = StartKind::ProcessorChanged;
        ShowMessage(kHardwareChangedMessage);
        // A resume record of the other processor goes too: its states are not this processor's.
        m_registry.DeleteValue(kConfigurationDataValue);
        m_registry.DeleteValue(kVoltageTestingDataValue);
        m_registry.WriteInt(kCpuIdValue, static_cast<int32_t>(m_cpuSignature));
        m_registry.WriteBinary(kSessionOpenTokenValue, m_sessionToken.data(), static_cast<DWORD>(m_sessionToken.size()));
        return 1;
    }

    // Each token starts with its own random bytes so that two missing values do not match. If both
    // started as zeros, a key with neither token would pass for a clean start. After a first run
    // that died, the open token is read, the close token stays random, and the start counts as a
    // crash.
    SessionToken lastOpen;
    SessionToken lastClose;
    MakeSessionToken(&lastOpen);
    MakeSessionToken(&lastClose);
    ReadToken(kSessionOpenTokenValue, &lastOpen);
    ReadToken(kSessionCloseTokenValue, &lastClose);

    if (lastOpen == lastClose) {
        m_lastStart = StartKind::CleanStart;
        // Written before loading, so that a crash while the configuration is being applied is
        // already recognised at the next start.
        m_registry.WriteBinary(kSessionOpenTokenValue, m_sessionToken.data(), static_cast<DWORD>(m_sessionToken.size()));
        LoadConfiguration();
        return 1;
    }

    // The last run never reached its orderly end.
    m_lastStart = StartKind::Crash;
    bool load = false;
    if (m_registry.ValueExists(kVoltageTestingDataValue)) {
        // The crashed run's open token goes along because the record carries the first 16 bytes of
        // its writer's token and must match it.
        if (m_participants.session != nullptr)
            LoadVoltageTestData(*m_participants.session, lastOpen);
        // The record is used up by one attempt, whether it was resumed, declined or rejected. A
        // resumed run has to save a new one before it can be resumed again.
        if (OpenKey())
            m_registry.DeleteValue(kVoltageTestingDataValue);
        // The configuration loads without a question here, even when the user declines to resume.
        load = true;
    } else {
        // Yes and closing the dialog both leave the defaults running; the stored value is not
        // deleted at this point.
        load = Ask(kCrashQuestion) == kAnswerSecond;  // "Keep the current configuration"
    }
    if (OpenKey())
        m_registry.WriteBinary(kSessionOpenTokenValue, m_sessionToken.data(), static_cast<DWORD>(m_sessionToken.size()));
    if (load)
        LoadConfiguration();
    return 1;
}

// Returns 1 when the stored configuration was applied. A result of 0 does not mean nothing
// changed: the custom TJmax and the startup delay may have been taken before the configuration was
// rejected.
int CConfigStore::LoadConfiguration()
{
    if (!OpenKey() || !m_registry.ValueExists(kConfigurationDataValue))
        return 0;

    IConfigEngine* engine = m_participants.engine;
    // TJmax comes before the configuration because the fit check below compares the stress-test
    // limit with the TJmax in force: a stored limit of 95 fits under 100 but is rejected under 90.
    // A missing enable value turns the custom TJmax off in the engine; one that is present but not
    // 1 leaves the engine as it was.
    if (!m_registry.ValueExists(kEnableCustomTjMaxValue)) {
        if (engine != nullptr)
            engine->SetCustomTjMax(0, m_customTjMax);
    } else if (m_registry.ReadInt(kEnableCustomTjMaxValue, 0) == 1 && m_registry.ValueExists(kCustomTjMaxValue)) {
        const int32_t tjMax = m_registry.ReadInt(kCustomTjMaxValue, 0);
        // An out-of-range TJmax is dropped, not clamped as the startup delay is.
        if (tjMax >= kMinCustomTjMax && tjMax <= kMaxCustomTjMax) {
            m_customTjMaxOn = 1;
            m_customTjMax = tjMax;
            if (engine != nullptr)
                engine->SetCustomTjMax(1, tjMax);
        }
    }
    if (m_registry.ValueExists(kCustomStartupDelayValue))
        m_startupDelaySec = ClampStartupDelay(m_registry.ReadInt(kCustomStartupDelayValue, m_startupDelaySec));

    if (engine == nullptr || m_participants.policies == nullptr)
        return 0;
    std::vector<uint8_t> value;
    if (!m_registry.ReadBinaryValue(kConfigurationDataValue, &value) || value.size() <= kIgnoredBlobSize)
        return 0;

    // The limits come from the live participants, so every index that passes the reader fits the
    // lists it will be used on.
    ConfigBlobLimits limits;
    limits.pStateCount = engine->PStateCount();
    limits.profileCount = m_participants.policies->ProfileCount();
    limits.speedPolicyCount = m_participants.policies->SpeedPolicyCount();
    ConfigurationBlob blob;
    BlobStatus status = ReadConfigurationBlob(value.data(), value.size(), limits, &blob);
    // A configuration that reads well but does not fit this machine's table counts as damaged.
    if (status == BlobStatus::Ok && !ConfigurationFitsMachine(blob, engine->MachineFacts()))
        status = BlobStatus::Corrupted;
    if (status != BlobStatus::Ok) {
        // The value stays in the registry until the next orderly end replaces it, after the user was told.
        if (const ConfigMessage* message = ConfigurationLoadMessage(status))
            ShowMessage(*message);
        return 0;
    }

    // Nothing from the configuration value has been applied before this point, so a rejected one
    // leaves no partial state.
    m_temperatureUnit = blob.temperatureUnit;
    m_startMinimized = blob.startMinimized;
    m_cpuManagementEnabled = blob.cpuManagementEnabled;
    // The engine goes first so that its P-state entries are in place when loading the policies
    // applies a profile.
    engine->LoadFrom(blob);
    m_participants.policies->LoadFrom(blob);  // applications last: adding one applies a profile
    return 1;
}

void CConfigStore::CloseSession(int restoreDefaults) { WriteSessionClose(BuildSessionClose(restoreDefaults)); }

// Copies all that the write needs, including the key path and token, so that WriteSessionClose can
// run on another thread without touching the participants or the shared registry helper.
SessionCloseWrites CConfigStore::BuildSessionClose(int restoreDefaults) const
{
    SessionCloseWrites writes;
    writes.keyPath = m_keyPath;
    writes.restoreDefaults = restoreDefaults != 0;
    if (!writes.restoreDefaults)
        BuildSaved(&writes);
    writes.closeToken = m_sessionToken;
    writes.beforeWrites = m_beforeCloseWrites;
    return writes;
}

void CConfigStore::WriteSessionClose(const SessionCloseWrites& writes)
{
    // Runs before the key is opened, so it is called even when the key turns out to be missing.
    if (writes.beforeWrites)
        writes.beforeWrites();
    CRegistry registry;  // the writing thread's own helper
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Nothing when the product key does not exist: it is never made here.
    if (!registry.SetKey(writes.keyPath, 0))
        return;
    // A record left behind would send the next crash down the voltage-test branch of OpenSession.
    if (writes.deleteResumeRecord && registry.ValueExists(kVoltageTestingDataValue))
        registry.DeleteValue(kVoltageTestingDataValue);
    if (writes.restoreDefaults) {
        // The TJmax and delay values stay in the key, but LoadConfiguration returns before reading
        // them while this value is missing.
        registry.DeleteValue(kConfigurationDataValue);
        registry.DeleteValue(kUnlockVoltageQuestionValue);
        registry.DeleteValue(kVoltageTestQuestionValue);
    } else {
        WriteSaved(registry, writes);
    }
    // Must stay the last write: if the process ends earlier, the tokens still differ and the next
    // start treats the run as crashed.
    registry.WriteBinary(kSessionCloseTokenValue, writes.closeToken.data(),
                         static_cast<DWORD>(writes.closeToken.size()));
}

int CConfigStore::Save()
{
    if (!OpenKey())
        return 0;
    SessionCloseWrites writes;
    // The result can be ignored because an empty configuration already tells WriteSaved that there
    // is none to write.
    BuildSaved(&writes);
    return WriteSaved(m_registry, writes);
}

bool CConfigStore::BuildSaved(SessionCloseWrites* writes) const
{
    writes->customTjMaxOn = m_customTjMaxOn;
    writes->customTjMax = m_customTjMax;
    writes->startupDelaySec = m_startupDelaySec;
    // Empty stands for no configuration, so it is cleared before the first early return. The three
    // integers above are filled in either way.
    writes->configuration.clear();
    if (m_participants.engine == nullptr || m_participants.policies == nullptr)
        return false;

    ConfigurationBlob blob;
    m_participants.engine->StoreInto(&blob);
    m_participants.policies->StoreInto(&blob);
    // These fields belong to the store, so they are set after both participants have filled in
    // theirs.
    blob.temperatureUnit = m_temperatureUnit;
    blob.startMinimized = m_startMinimized != 0;
    blob.cpuManagementEnabled = m_cpuManagementEnabled != 0;
    const size_t length = WriteConfigurationBlob(blob, nullptr, 0);
    // The registry call takes its length as a DWORD, so a longer value could not be passed whole.
    if (length == 0 || length > MAXDWORD)
        return false;  // nothing at all is written
    std::vector<uint8_t> value(length);
    if (WriteConfigurationBlob(blob, value.data(), value.size()) != length)
        return false;
    writes->configuration = std::move(value);
    return true;
}

// The integers are written even without a configuration, and a ConfigurationData value already
// stored then stays as it is. The result reflects the configuration write alone.
int CConfigStore::WriteSaved(CRegistry& registry, const SessionCloseWrites& writes)
{
    registry.WriteInt(kEnableCustomTjMaxValue, writes.customTjMaxOn);
    registry.WriteInt(kCustomTjMaxValue, writes.customTjMax);
    registry.WriteInt(kCustomStartupDelayValue, writes.startupDelaySec);
    if (writes.configuration.empty())
        return 0;
    return registry.WriteBinary(kConfigurationDataValue, writes.configuration.data(),
                                static_cast<DWORD>(writes.configuration.size()));
}

size_t CConfigStore::BuildVoltageTestData(const IVoltageTestState& session, uint8_t* buffer, size_t bufferSize,
                                          int entryUnderTest, int vidIndexUnderTest, int testNumber) const
{
    VoltageTestBlob blob;
    session.StoreInto(&blob);
    // This run's token is also the open token in the registry, which lets the next start tie the
    // record to the crashed run. With two entries the record takes 60 + 28 x 2 = 116 bytes.
    blob.tokenPrefix = TokenPrefix(m_sessionToken);
    blob.entryUnderTest = entryUnderTest;
    blob.vidIndexUnderTest = vidIndexUnderTest;
    blob.testNumber = testNumber;
    return WriteVoltageTestBlob(blob, buffer, bufferSize);
}

// Takes finished bytes and uses a local helper, so of the store's members it reads just the key
// path.
int CConfigStore::SaveVoltageTestData(const uint8_t* bytes, size_t length) const
{
    if (bytes == nullptr || length == 0 || length > MAXDWORD)
        return 0;
    CRegistry registry;  // the worker thread's own helper
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.SetKey(m_keyPath, 0))
        return 0;  // never creates the key
    return registry.WriteBinary(kVoltageTestingDataValue, bytes, static_cast<DWORD>(length));
}

int CConfigStore::LoadVoltageTestData(IVoltageTestState& session, const SessionToken& crashedOpenToken)
{
    if (!OpenKey() || !m_registry.ValueExists(kVoltageTestingDataValue))
        return 0;
    std::vector<uint8_t> value;
    if (!m_registry.ReadBinaryValue(kVoltageTestingDataValue, &value) || value.size() <= kIgnoredBlobSize)
        return 0;

    VoltageTestLimits limits;
    limits.openTokenPrefix = TokenPrefix(crashedOpenToken);
    limits.entryCount = session.EntryCount();
    if (m_participants.engine != nullptr) {
        limits.pStateCount = m_participants.engine->PStateCount();
        limits.vidTableSize = m_participants.engine->VidTableSize();
        limits.unlockedVidTableSize = m_participants.engine->UnlockedVidTableSize();
    }
    VoltageTestBlob blob;
    const BlobStatus status = ReadVoltageTestBlob(value.data(), value.size(), limits, &blob);
    if (status != BlobStatus::Ok) {
        if (const ConfigMessage* message = VoltageTestLoadMessage(status))
            ShowMessage(*message);
        return 0;
    }
    // Asked after the record has passed its checks, so the user is not offered a test that cannot
    // be resumed. Closing the dialog counts as No.
    if (Ask(kResumeQuestion) != kAnswerFirst)
        return 0;
    session.Resume(blob);
    return 1;
}

int CConfigStore::DeleteVoltageTestData() const
{
    CRegistry registry;  // the caller's own helper: the session's worker deletes the record of a stopped run
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.SetKey(m_keyPath, 0) || !registry.ValueExists(kVoltageTestingDataValue))
        return 0;
    return registry.DeleteValue(kVoltageTestingDataValue);
}

// Acceptance is the presence of the value, not its content: a stored 0 also counts as accepted.
bool CConfigStore::IsEulaAccepted() { return OpenKey() && m_registry.ValueExists(kEulaAcceptedValue); }
bool CConfigStore::IsNoticeAccepted() { return OpenKey() && m_registry.ValueExists(kNoticeAcceptedValue); }
int CConfigStore::SetEulaAccepted() { return OpenKey() ? m_registry.WriteInt(kEulaAcceptedValue, 1) : 0; }
int CConfigStore::SetNoticeAccepted() { return OpenKey() ? m_registry.WriteInt(kNoticeAcceptedValue, 1) : 0; }

// A result of -1 means no key or no value, so a stored -1 cannot be told apart from a missing one.
int32_t CConfigStore::GetInt(const wchar_t* name) { return OpenKey() ? m_registry.ReadInt(name, -1) : -1; }

int CConfigStore::SetInt(const wchar_t* name, int32_t value)
{
    return OpenKey() ? m_registry.WriteInt(name, value) : 0;
}
