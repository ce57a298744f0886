// The configuration store under Wine: how each kind of start is told apart, what is loaded, shown and asked,
// the orderly end, and damaged values, against a registry key of the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/config/ConfigStore.h"
#include "engine/config/PolicySettings.h"
#include "tests/common/StoredBlob.h"
#include "tests/config/ConfigFakes.h"
#include "tests/config/TestKey.h"

namespace {

// One run of the program as far as the store sees it: its objects with their built-in defaults.
struct ProgramRun {
    // The engine and the policies get the same P-state count. The store is handed pointers to this
    // run's own members, so a run has to stay at one address while its store is in use.
    explicit ProgramRun(const std::wstring& key, size_t pStates = 4) : engine(pStates), policies(pStates), store(key)
    {
        ConfigParticipants p;
        p.engine = &engine;
        p.policies = &policies;
        p.session = &session;
        p.prompts = &prompts;
        store.Attach(p);
    }
    void Open(std::deque<int> answers = {})
    {
        // The answers have to be queued before the session opens, since the questions come up
        // inside OpenSession.
        prompts.answers = std::move(answers);
        store.OpenSession();
    }

    // Members are destroyed in reverse order, so the store, declared last, goes first while the
    // objects it points to still exist. Letting a run go out of scope without CloseSession is how
    // the tests play a crash.
    FakeConfigEngine engine;
    PolicySettings policies;
    FakeVoltageTestState session;
    ScriptedPrompts prompts;
    CConfigStore store;
};

// Changes every kind of field a configuration carries away from the defaults.
void Customise(ProgramRun* run)
{
    run->engine.states[1] = {7, 0x20, 0};  // its own ratio: a normal row keeps its FID byte
    // 88 differs from the fake's default of 95 and stays below its TJmax of 100, so the saved
    // value passes the load check against the machine's table.
    run->engine.stressTempLimit = 88;
    run->engine.stopAtTempLimit = 0;
    // The crash test uses this 1 as its mark: it reads batteryProfile to tell a loaded
    // configuration from the defaults, where it is kBalancedProfile.
    run->policies.batteryProfile = 1;
    run->policies.acProfile = 3;
    run->policies.perAppEnabled = 1;
    run->policies.voltagesUnlocked = 1;
    run->policies.profiles[4]->acStates[2] = false;
    run->policies.profiles[4]->batterySpeedPolicy = 3;
    run->policies.profiles[1]->acThrottleLevels[8] = 0;
    run->policies.speedPolicies[kCustomSpeedPolicy]->ac.increaseTimeMs = 450;
    run->policies.speedPolicies[kCustomSpeedPolicy]->battery.upDownPolicy = UpDownPolicy_SinglePState;
    // The second path holds a character outside ASCII, so the round trip also shows that wide
    // characters survive storing and loading.
    run->policies.applications = {{L"C:\\Games\\game.exe", 0, 3}, {L"C:\\Tools\\\u00e9dit.exe", 4, 4}};
    run->store.m_temperatureUnit = 1;
    run->store.m_startMinimized = 1;
    run->store.m_cpuManagementEnabled = 1;
}

// Gives an empty vector for a missing key and for a missing value alike; HasValue is the one to
// use when presence itself is the question.
std::vector<uint8_t> ReadValue(const std::wstring& key, const wchar_t* name)
{
    HKEY h;
    std::vector<uint8_t> bytes;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return bytes;
    DWORD size = 0;
    // The first query passes no buffer and only learns the size; the second fills a vector of
    // exactly that many bytes.
    if (RegQueryValueExW(h, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExW(h, name, nullptr, nullptr, bytes.data(), &size);
    }
    RegCloseKey(h);
    return bytes;
}

bool HasValue(const std::wstring& key, const wchar_t* name)
{
    HKEY h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    const bool has = RegQueryValueExW(h, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return has;
}

std::set<std::wstring> ValueNames(const std::wstring& key)
{
    // A set makes the comparison independent of the order in which the registry lists the values.
    std::set<std::wstring> names;
    HKEY h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumValueW overwrites length with the length of the name it found. Without the reset
        // on each pass, a longer name after a short one would not fit and would end the loop
        // early.
        DWORD length = 256;
        if (RegEnumValueW(h, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(h);
    return names;
}

void WriteValue(const std::wstring& key, const wchar_t* name, const std::vector<uint8_t>& bytes)
{
    HKEY h;
    // Opens the key if it exists and creates it otherwise. A failed ASSERT leaves only this
    // helper, not the test that called it, and needs the helper to return void.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(h);
}

void WriteInt(const std::wstring& key, const wchar_t* name, int32_t v)
{
    // The value is stored low byte first. Going through unsigned keeps the shifts well defined for
    // negative input: 300 becomes 2C 01 00 00 and -1 becomes FF FF FF FF.
    const uint32_t u = static_cast<uint32_t>(v);
    WriteValue(key, name, {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                           static_cast<uint8_t>(u >> 24)});
}

// Makes an edited blob formally valid again, so that a test reaches the checks on the contents
// instead of stopping at the length or the digest. The blob must hold at least the 24 header
// bytes.
void Reseal(std::vector<uint8_t>* b)
{
    // The length goes to bytes 4 to 7 and the MD5 digest to bytes 8 to 23. The digest covers only
    // what follows byte 24, so neither field influences it.
    const uint32_t length = static_cast<uint32_t>(b->size());
    for (int i = 0; i < 4; ++i)
        (*b)[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    Md5Digest(static_cast<ptrdiff_t>(b->size() - 24), b->data() + 24, b->data() + 8);
}

// Where N lies in a configuration of four P-states and five profiles: 68 + 12K + J(96 + 8K) + 48.
constexpr size_t kAppCountAt = 68 + 12 * 4 + 5 * (96 + 8 * 4) + 48;

// The value a run's close writes.
std::vector<uint8_t> ConfigurationOf(ProgramRun* run)
{
    // The expected bytes are built from the run's live objects, so call this after the last change
    // to them. The two flags are reduced to true or false, as any nonzero value means on.
    ConfigurationBlob blob;
    run->engine.StoreInto(&blob);
    run->policies.StoreInto(&blob);
    blob.temperatureUnit = run->store.m_temperatureUnit;
    blob.startMinimized = run->store.m_startMinimized != 0;
    blob.cpuManagementEnabled = run->store.m_cpuManagementEnabled != 0;
    return StoredBlobBytes(blob);
}

// A first run closed in order, so the key holds a saved configuration from a customised run.
void FirstRunClosedInOrder(const std::wstring& key)
{
    // The run is gone when this returns and only the key remains. It holds matching tokens and the
    // fake's default signature 0x10676, so a later run with that signature starts clean.
    ProgramRun first(key);
    first.Open();
    Customise(&first);
    first.store.CloseSession(0);
}

// The check on loads matters as much as the values: it shows that the engine was never handed a
// blob, not even one that was dropped halfway.
bool HasDefaults(const ProgramRun& run)
{
    return run.policies.batteryProfile == kBalancedProfile && run.policies.acProfile == kBalancedProfile &&
           run.policies.applications.empty() && run.engine.loads == 0 && run.store.m_temperatureUnit == 0;
}

}  // namespace

TEST(ConfigStore, ProductKeyIsTheMakersKeyUnderSoftware)
{
    EXPECT_EQ(ProductKeyPath(), L"SOFTWARE\\Brakmoorwell LLC\\Tarnwick");
    CConfigStore store;
    EXPECT_EQ(store.GetKeyPath(), ProductKeyPath());
    EXPECT_EQ(store.m_startupDelaySec, 10);
    EXPECT_EQ(store.m_customTjMax, 105);
    EXPECT_EQ(store.LastStart(), StartKind::NotOpened);
}

TEST(ConfigStore, FirstRunCreatesTheKeyQuietlyAndTheCleanExitSavesEverything)
{
    TestKey key;
    ProgramRun first(key.Path());
    first.Open();
    EXPECT_EQ(first.store.LastStart(), StartKind::FirstRun);
    EXPECT_TRUE(first.prompts.shown.empty());
    EXPECT_TRUE(first.prompts.asked.empty());
    // The close token is missing while a session is open. That absence, or a close token left from
    // an earlier run, is what marks a crash at the next start.
    EXPECT_EQ(ValueNames(key.Path()), (std::set<std::wstring>{L"CPUID", L"SessionOpenToken"}));
    const std::vector<uint8_t> cpuid = ReadValue(key.Path(), L"CPUID");
    // The signature 0x10676 is stored as four bytes with the low byte first.
    EXPECT_EQ(cpuid, (std::vector<uint8_t>{0x76, 0x06, 0x01, 0x00}));
    const std::vector<uint8_t> open = ReadValue(key.Path(), L"SessionOpenToken");
    EXPECT_EQ(open.size(), 32u);
    EXPECT_EQ(0, memcmp(open.data(), first.store.Token().data(), 32));

    Customise(&first);
    first.store.CloseSession(0);
    EXPECT_EQ(ValueNames(key.Path()),
              (std::set<std::wstring>{L"CPUID", L"SessionOpenToken", L"SessionCloseToken", L"EnableCustomTJMax",
                                      L"CustomTJMax", L"CustomStartupDelay", L"ConfigurationData"}));
    // An orderly end copies the open token into the close token; equal tokens are the record of a
    // clean exit.
    EXPECT_EQ(ReadValue(key.Path(), L"SessionCloseToken"), open);
    EXPECT_EQ(ReadValue(key.Path(), L"ConfigurationData"), ConfigurationOf(&first));
}

TEST(ConfigStore, CleanStartLoadsTheConfigurationWrittenAtCloseIdentically)
{
    TestKey key;
    ProgramRun first(key.Path());
    first.Open();
    Customise(&first);
    first.store.CloseSession(0);
    // Taken before the second run exists, so the comparison below is against what the first run
    // held, byte for byte.
    const std::vector<uint8_t> saved = ConfigurationOf(&first);

    ProgramRun second(key.Path());
    second.Open();
    EXPECT_EQ(second.store.LastStart(), StartKind::CleanStart);
    EXPECT_TRUE(second.prompts.shown.empty());
    EXPECT_TRUE(second.prompts.asked.empty());
    EXPECT_EQ(second.engine.loads, 1);
    EXPECT_EQ(ConfigurationOf(&second), saved);  // every field came back as written
    EXPECT_EQ(second.policies.applications.size(), 2u);
    EXPECT_EQ(second.policies.applications[1].path, L"C:\\Tools\\\u00e9dit.exe");
    EXPECT_EQ(second.store.m_temperatureUnit, 1);
    EXPECT_EQ(second.store.m_startMinimized, 1);
    EXPECT_EQ(second.store.m_cpuManagementEnabled, 1);
    // A clean start also writes a fresh open token. It no longer matches the first run's close
    // token, so this run counts as crashed until it closes in order.
    EXPECT_NE(second.store.Token(), first.store.Token());
    EXPECT_EQ(ReadValue(key.Path(), L"SessionOpenToken"),
              std::vector<uint8_t>(second.store.Token().begin(), second.store.Token().end()));
}

TEST(ConfigStore, CrashAsksAndOnlyKeepingTheConfigurationLoadsIt)
{
    struct Case {
        int answer;
        bool loads;
    };
    // Only the second answer keeps the configuration. Closing the window counts like the first
    // answer and leaves the defaults in place.
    const Case cases[] = {{kAnswerFirst, false}, {kAnswerSecond, true}, {kAnswerClosed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TestKey key;
        FirstRunClosedInOrder(key.Path());
        {
            // This run opens cleanly and replaces the open token, while the close token is still
            // the one from the first run. Leaving the block without CloseSession leaves the two
            // different.
            ProgramRun crashed(key.Path());
            crashed.Open();  // never closed: the process was killed
            // Guards the setup: if this start were already taken for a crash, the scripted answer
            // below would not be tested against the right situation.
            ASSERT_EQ(crashed.store.LastStart(), StartKind::CleanStart);
        }
        ProgramRun next(key.Path());
        next.Open({c.answer});
        EXPECT_EQ(next.store.LastStart(), StartKind::Crash);
        EXPECT_EQ(next.prompts.asked, std::vector<int>{141});
        EXPECT_TRUE(next.prompts.shown.empty());
        EXPECT_EQ(next.engine.loads, c.loads ? 1 : 0);
        EXPECT_EQ(next.policies.batteryProfile, c.loads ? 1 : kBalancedProfile);
        // The crashed run's token is replaced whatever the answer was, so this run can be closed
        // in order and paired with its own close token.
        EXPECT_EQ(ReadValue(key.Path(), L"SessionOpenToken"),
                  std::vector<uint8_t>(next.store.Token().begin(), next.store.Token().end()));

        // The defaults are saved at the next clean exit, and the start after that is clean.
        next.store.CloseSession(0);
        ProgramRun after(key.Path());
        after.Open();
        EXPECT_EQ(after.store.LastStart(), StartKind::CleanStart);
        EXPECT_EQ(after.policies.batteryProfile, c.loads ? 1 : kBalancedProfile);
    }
}

TEST(ConfigStore, MissingOrMalformedCloseTokenCountsAsACrash)
{
    // Each variant starts from a pair of matching tokens and spoils it in one way: the close token
    // deleted, both cut to 16 bytes, or both grown to 33. In the last two the tokens are still
    // equal, so equality alone is not enough; they must also be 32 bytes long.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        TestKey key;
        FirstRunClosedInOrder(key.Path());
        std::vector<uint8_t> open = ReadValue(key.Path(), L"SessionOpenToken");
        if (variant == 0) {
            HKEY h;
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_ALL_ACCESS, &h);
            RegDeleteValueW(h, L"SessionCloseToken");
            RegCloseKey(h);
        } else if (variant == 1) {
            open.resize(16);  // both tokens cut to the same 16 bytes
            WriteValue(key.Path(), L"SessionOpenToken", open);
            WriteValue(key.Path(), L"SessionCloseToken", open);
        } else {
            open.push_back(0);  // both tokens 33 bytes long
            WriteValue(key.Path(), L"SessionOpenToken", open);
            WriteValue(key.Path(), L"SessionCloseToken", open);
        }
        ProgramRun next(key.Path());
        next.Open({kAnswerClosed});
        EXPECT_EQ(next.store.LastStart(), StartKind::Crash);
        EXPECT_EQ(next.prompts.asked, std::vector<int>{141});
    }
}

TEST(ConfigStore, HardwareChangeTellsTheUserAndDropsTheConfiguration)
{
    TestKey key;
    FirstRunClosedInOrder(key.Path());

    ProgramRun moved(key.Path());
    // The key was written with signature 0x10676. The tokens still match, so the signature alone
    // causes the different kind of start.
    moved.engine.signature = 0x6FD;
    moved.Open();
    EXPECT_EQ(moved.store.LastStart(), StartKind::ProcessorChanged);
    EXPECT_EQ(moved.prompts.shown, std::vector<int>{178});
    EXPECT_EQ(kHardwareChangedMessage.captionId, 179);
    EXPECT_EQ(kHardwareChangedMessage.icon, MessageIcon::Information);
    EXPECT_TRUE(moved.prompts.asked.empty());
    EXPECT_TRUE(HasDefaults(moved));
    // Checked before the close: the configuration is removed while the session opens, so even a
    // run that dies at once cannot bring it back.
    EXPECT_FALSE(HasValue(key.Path(), L"ConfigurationData"));
    // The new signature is recorded at once as well, so the change is reported a single time.
    EXPECT_EQ(ReadValue(key.Path(), L"CPUID"), (std::vector<uint8_t>{0xFD, 0x06, 0, 0}));
    moved.store.CloseSession(0);

    // The new open token pairs with the close token of this run: no crash is reported next time.
    ProgramRun next(key.Path());
    // Without this the fake would report its default 0x10676 again, and the start would count as
    // another processor change.
    next.engine.signature = 0x6FD;
    next.Open();
    EXPECT_EQ(next.store.LastStart(), StartKind::CleanStart);
    EXPECT_TRUE(next.prompts.shown.empty());
    // The one load is of the configuration that the moved run saved when it closed.
    EXPECT_EQ(next.engine.loads, 1);
}

TEST(ConfigStore, DamagedConfigurationGivesItsMessageKeepsTheDefaultsAndStaysUntilTheNextExit)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> damage;
        // The stored value is always made by a run with four P-states; this is the count of the
        // machine that then tries to load it.
        size_t pStatesNow;
        int message;  // 0: none
    };
    // The version lies outside the digest, so changing it leaves the digest valid and gets a
    // message of its own, 185. Unsealed edits of the body or the digest fail the digest check, and
    // a dropped last byte contradicts the stored length. The resealed cases pass both checks and
    // must be caught by the checks on the contents. With 12 bytes per P-state row, offset 12 past
    // the fixed part is the first byte of row 1, where this machine has 7.
    const Case cases[] = {
        {"version 2", [](std::vector<uint8_t>* b) { (*b)[0] = 2; }, 4, 185},
        {"flipped body byte", [](std::vector<uint8_t>* b) { (*b)[100] ^= 1; }, 4, 188},
        {"flipped digest byte", [](std::vector<uint8_t>* b) { (*b)[9] ^= 1; }, 4, 188},
        {"length one short", [](std::vector<uint8_t>* b) { b->pop_back(); }, 4, 188},
        {"another P-state count", [](std::vector<uint8_t>*) {}, 5, 187},
        {"an index out of range", [](std::vector<uint8_t>* b) { (*b)[32] = 9; Reseal(b); }, 4, 188},
        {"an application count past the end",
         [](std::vector<uint8_t>* b) { (*b)[kAppCountAt + 3] = 0x7F; Reseal(b); }, 4, 188},
        {"40 bytes", [](std::vector<uint8_t>* b) { b->resize(40); }, 4, 0},
        // Well formed, but not for this machine's table (TJmax 100).
        {"a stress limit of 150 degrees", [](std::vector<uint8_t>* b) { (*b)[56] = 150; Reseal(b); }, 4, 188},
        {"a stress limit above TJmax", [](std::vector<uint8_t>* b) { (*b)[56] = 101; Reseal(b); }, 4, 188},
        {"row 1 with another ratio's FID byte",
         [](std::vector<uint8_t>* b) { (*b)[kConfigFixedSize + 12] = 0x1F; Reseal(b); }, 4, 188},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestKey key;
        FirstRunClosedInOrder(key.Path());
        std::vector<uint8_t> stored = ReadValue(key.Path(), L"ConfigurationData");
        c.damage(&stored);
        WriteValue(key.Path(), L"ConfigurationData", stored);

        ProgramRun next(key.Path(), c.pStatesNow);
        next.Open();
        EXPECT_EQ(next.store.LastStart(), StartKind::CleanStart);
        EXPECT_EQ(next.prompts.shown, c.message ? std::vector<int>{c.message} : std::vector<int>{});
        EXPECT_TRUE(next.prompts.asked.empty());
        // A rejected blob must leave nothing behind: profiles, applications, engine and
        // temperature unit are all still as built.
        EXPECT_TRUE(HasDefaults(next));
        // Not overwritten before the user could know: it stays until the orderly end replaces it.
        EXPECT_EQ(ReadValue(key.Path(), L"ConfigurationData"), stored);
        next.store.CloseSession(0);
        EXPECT_EQ(ReadValue(key.Path(), L"ConfigurationData"), ConfigurationOf(&next));
    }
}

TEST(ConfigStore, ValuesOutsideTheBlobAreCheckedBeforeUse)
{
    struct Case {
        int32_t enable;
        int32_t tjMax;
        bool on;
    };
    // The limits 65 and 105 are themselves accepted, while 64 and 106 are refused. The last case
    // has a temperature within the range, but an enable value of 2 counts as off.
    const Case tjCases[] = {{1, 64, false}, {1, 65, true}, {1, 105, true}, {1, 106, false}, {2, 90, false}};
    for (const Case& c : tjCases) {
        SCOPED_TRACE(c.tjMax);
        TestKey key;
        FirstRunClosedInOrder(key.Path());
        WriteInt(key.Path(), L"EnableCustomTJMax", c.enable);
        WriteInt(key.Path(), L"CustomTJMax", c.tjMax);
        ProgramRun next(key.Path());
        next.Open();
        EXPECT_EQ(next.store.m_customTjMaxOn, c.on ? 1 : 0);
        EXPECT_EQ(next.engine.customTjMaxOn, c.on ? 1 : 0);
        // With a refused pair the engine is not called at all, which differs from the missing
        // value further down, where it is called to switch the setting off.
        EXPECT_EQ(next.engine.tjMaxCalls, c.on ? 1 : 0);
        if (c.on) {
            EXPECT_EQ(next.engine.customTjMax, c.tjMax);
        }
    }

    // Without "EnableCustomTJMax" the engine's custom TJmax is switched off and given the store's value.
    TestKey key;
    FirstRunClosedInOrder(key.Path());
    HKEY h;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_ALL_ACCESS, &h);
    RegDeleteValueW(h, L"EnableCustomTJMax");
    RegCloseKey(h);
    ProgramRun next(key.Path());
    // Set to on beforehand, so that finding 0 after the start proves that the call switched it
    // off.
    next.engine.customTjMaxOn = 1;
    next.Open();
    EXPECT_EQ(next.engine.tjMaxCalls, 1);
    EXPECT_EQ(next.engine.customTjMaxOn, 0);
    EXPECT_EQ(next.engine.customTjMax, 105);

    // Start-up delay: unsigned, at most 300; 10 when missing.
    const std::pair<int32_t, int32_t> delays[] = {{0, 0}, {45, 45}, {300, 300}, {1000, 300}, {-1, 300}};
    for (const auto& d : delays) {
        WriteInt(key.Path(), L"CustomStartupDelay", d.first);
        // The delay can be read from a store that has no participants attached and no session
        // open.
        CConfigStore store(key.Path());
        EXPECT_EQ(store.ReadStartupDelay(), d.second) << d.first;
    }
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_ALL_ACCESS, &h);
    RegDeleteValueW(h, L"CustomStartupDelay");
    RegCloseKey(h);
    CConfigStore store(key.Path());
    EXPECT_EQ(store.ReadStartupDelay(), 10);
}

TEST(ConfigStore, RestoreOfDefaultsDeletesConfigurationAndAnswersButRecordsTheCleanEnd)
{
    TestKey key;
    FirstRunClosedInOrder(key.Path());
    ProgramRun run(key.Path());
    run.Open();
    // -1 means that the question has no stored answer yet, which keeps it apart from a stored 0.
    EXPECT_EQ(run.store.GetInt(L"ReriZar_VoltageTestQuestion"), -1);
    EXPECT_EQ(run.store.SetInt(L"ReriZar_VoltageTestQuestion", 1), 1);
    EXPECT_EQ(run.store.SetInt(L"ReriZar_UnlockVoltageQuestion", 0), 1);
    EXPECT_EQ(run.store.GetInt(L"ReriZar_VoltageTestQuestion"), 1);
    EXPECT_EQ(run.store.SetEulaAccepted(), 1);
    EXPECT_TRUE(run.store.IsEulaAccepted());
    EXPECT_FALSE(run.store.IsNoticeAccepted());
    // The argument 1 asks for the defaults to be restored: the configuration and the stored
    // answers are deleted, while the licence acceptance, signature, start-up delay and tokens
    // remain.
    run.store.CloseSession(1);

    EXPECT_FALSE(HasValue(key.Path(), L"ConfigurationData"));
    EXPECT_FALSE(HasValue(key.Path(), L"ReriZar_VoltageTestQuestion"));
    EXPECT_FALSE(HasValue(key.Path(), L"ReriZar_UnlockVoltageQuestion"));
    EXPECT_TRUE(HasValue(key.Path(), L"EulaAccepted"));
    EXPECT_TRUE(HasValue(key.Path(), L"CPUID"));
    EXPECT_TRUE(HasValue(key.Path(), L"CustomStartupDelay"));
    EXPECT_EQ(ReadValue(key.Path(), L"SessionCloseToken"), ReadValue(key.Path(), L"SessionOpenToken"));

    ProgramRun next(key.Path());
    next.Open();
    EXPECT_EQ(next.store.LastStart(), StartKind::CleanStart);
    // A clean start without a configuration is a normal case: the defaults stay and no message
    // appears.
    EXPECT_TRUE(HasDefaults(next));
    EXPECT_TRUE(next.prompts.shown.empty());
}

TEST(ConfigStore, WithoutTheKeyNothingIsWrittenAnywhere)
{
    TestKey key;
    CConfigStore store(key.Path());
    FakeVoltageTestState session;
    // This store was never opened and has no participants, and the test key's path does not exist
    // yet. The close must not create the key.
    store.CloseSession(0);
    EXPECT_EQ(store.GetInt(L"ReriZar_VoltageTestQuestion"), -1);
    EXPECT_EQ(store.SetInt(L"ReriZar_VoltageTestQuestion", 1), 0);
    // With a null buffer the call returns the number of bytes needed, and the second call fills a
    // buffer of that size.
    std::vector<uint8_t> record(store.BuildVoltageTestData(session, nullptr, 0, 0, 1, 2));
    ASSERT_EQ(store.BuildVoltageTestData(session, record.data(), record.size(), 0, 1, 2), record.size());
    EXPECT_EQ(store.SaveVoltageTestData(record.data(), record.size()), 0);
    HKEY h;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
}

namespace {

// A crashed run that had written a resume record with its own token.
std::vector<uint8_t> CrashDuringVoltageTest(const std::wstring& key)
{
    ProgramRun crashed(key);
    crashed.Open();
    // The arguments 1, 9 and 14 come back after a resume as the entry under test, its VID index
    // and the test number. The fake has two entries, so 1 is the highest valid index.
    std::vector<uint8_t> record(crashed.store.BuildVoltageTestData(crashed.session, nullptr, 0, 1, 9, 14));
    EXPECT_EQ(crashed.store.BuildVoltageTestData(crashed.session, record.data(), record.size(), 1, 9, 14),
              record.size());
    // Written from another thread with the store's own helper, as the session's worker does.
    int saved = 0;
    // The record carries this run's token, which the next start compares with the open token left
    // in the key. The join below has to come before saved is read.
    std::thread worker([&] { saved = crashed.store.SaveVoltageTestData(record.data(), record.size()); });
    worker.join();
    EXPECT_EQ(saved, 1);
    return record;
}

}  // namespace

// A resume record belongs to the processor it was written on: a processor change deletes it with the
// configuration, so that a later crash asks the crash question instead of reporting a damaged record.
TEST(ConfigStore, HardwareChangeAlsoDropsTheResumeRecord)
{
    TestKey key;
    FirstRunClosedInOrder(key.Path());
    WriteValue(key.Path(), L"VoltageTestingData", CrashDuringVoltageTest(key.Path()));

    {
        // The tokens disagree here too, since the run before crashed. The changed processor takes
        // precedence, and neither the crash nor the resume question is asked.
        ProgramRun moved(key.Path());
        moved.engine.signature = 0x6FD;
        moved.Open();  // never closed: it crashes
        EXPECT_EQ(moved.store.LastStart(), StartKind::ProcessorChanged);
        EXPECT_FALSE(HasValue(key.Path(), L"ConfigurationData"));
        EXPECT_FALSE(HasValue(key.Path(), L"VoltageTestingData"));
    }
    ProgramRun next(key.Path());
    next.engine.signature = 0x6FD;
    next.Open({kAnswerFirst});
    EXPECT_EQ(next.store.LastStart(), StartKind::Crash);
    // With a leftover record this start would have taken the voltage-test path; with the record
    // gone it is an ordinary crash.
    EXPECT_EQ(next.prompts.asked, std::vector<int>{141}) << "the crash question";
    EXPECT_TRUE(next.prompts.shown.empty()) << "no damaged record to report";
    EXPECT_FALSE(next.session.resumed);
}

TEST(ConfigStore, CrashDuringAVoltageTestOffersToResumeFromTheRecord)
{
    struct Case {
        int answer;
        bool resumes;
    };
    for (const Case& c : {Case{kAnswerFirst, true}, Case{kAnswerSecond, false}, Case{kAnswerClosed, false}}) {
        SCOPED_TRACE(c.answer);
        TestKey key;
        FirstRunClosedInOrder(key.Path());
        const std::vector<uint8_t> record = CrashDuringVoltageTest(key.Path());
        EXPECT_EQ(ReadValue(key.Path(), L"VoltageTestingData"), record);

        ProgramRun next(key.Path());
        next.Open({c.answer});
        EXPECT_EQ(next.store.LastStart(), StartKind::Crash);
        // A valid record replaces the general crash question 141 with 206; the two are not asked
        // together.
        EXPECT_EQ(next.prompts.asked, std::vector<int>{206});
        EXPECT_TRUE(next.prompts.shown.empty());
        EXPECT_EQ(next.session.resumed, c.resumes);
        if (c.resumes) {
            EXPECT_EQ(next.session.resumedFrom.entryUnderTest, 1);
            EXPECT_EQ(next.session.resumedFrom.vidIndexUnderTest, 9);
            EXPECT_EQ(next.session.resumedFrom.testNumber, 14);
            EXPECT_EQ(next.session.resumedFrom.minutesPerVoltage, 10);
            EXPECT_EQ(next.session.resumedFrom.entries[0].firstMaxTemperatureMilli, 71500);
        }
        // The record is used up by the question, whatever the answer, so a later crash cannot
        // offer the same test again.
        EXPECT_FALSE(HasValue(key.Path(), L"VoltageTestingData"));
        EXPECT_EQ(next.engine.loads, 1);  // the configuration is loaded afterwards either way
    }
}

TEST(ConfigStore, ResumeRecordOfAnotherRunOrDamagedIsReportedAndDeleted)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> damage;
        size_t sessionEntries;
    };
    // Byte 24 starts the token in the record, so the first case is well formed but belongs to
    // another run. The flipped byte is not resealed and fails the digest. In the third the record
    // holds two entries while the session has three. In the last, index 2 is out of range, as two
    // entries allow only 0 and 1.
    const Case cases[] = {
        {"written by an earlier run", [](std::vector<uint8_t>* b) { (*b)[24] ^= 0xFF; Reseal(b); }, 2},
        {"flipped byte", [](std::vector<uint8_t>* b) { (*b)[70] ^= 1; }, 2},
        {"another number of entries", [](std::vector<uint8_t>*) {}, 3},
        {"entry under test out of range", [](std::vector<uint8_t>* b) { (*b)[44] = 2; Reseal(b); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestKey key;
        FirstRunClosedInOrder(key.Path());
        std::vector<uint8_t> record = CrashDuringVoltageTest(key.Path());
        c.damage(&record);
        // Only the record is replaced; the crashed run's open token stays in the key, so the start
        // still counts as a crash.
        WriteValue(key.Path(), L"VoltageTestingData", record);

        ProgramRun next(key.Path());
        next.session.entries.resize(c.sessionEntries);
        next.Open();
        EXPECT_EQ(next.prompts.shown, std::vector<int>{203});
        // A bad record brings a message but no question, neither 206 nor 141, and the
        // configuration is still loaded.
        EXPECT_TRUE(next.prompts.asked.empty());
        EXPECT_FALSE(next.session.resumed);
        EXPECT_FALSE(HasValue(key.Path(), L"VoltageTestingData"));
        EXPECT_EQ(next.engine.loads, 1);
    }
}

TEST(ConfigStore, DeleteVoltageTestDataRemovesOnlyThatValue)
{
    TestKey key;
    ProgramRun run(key.Path());
    run.Open();
    // 0 reports that there was nothing to delete; the same call returns 1 once a record has been
    // saved.
    EXPECT_EQ(run.store.DeleteVoltageTestData(), 0);
    std::vector<uint8_t> record(run.store.BuildVoltageTestData(run.session, nullptr, 0, 0, 0, 0));
    run.store.BuildVoltageTestData(run.session, record.data(), record.size(), 0, 0, 0);
    EXPECT_EQ(run.store.SaveVoltageTestData(record.data(), record.size()), 1);
    EXPECT_EQ(run.store.DeleteVoltageTestData(), 1);
    EXPECT_FALSE(HasValue(key.Path(), L"VoltageTestingData"));
    EXPECT_TRUE(HasValue(key.Path(), L"SessionOpenToken"));
}

TEST(SessionToken, TokensDifferFromRunToRunAndThreadToThread)
{
    std::set<SessionToken> tokens;
    for (int i = 0; i < 50; ++i) {
        SessionToken t;
        MakeSessionToken(&t);
        tokens.insert(t);
    }
    // Sized in advance, so the elements never move and each thread writes only to its own.
    std::vector<SessionToken> fromThreads(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < fromThreads.size(); ++i)
        threads.emplace_back([&, i] { MakeSessionToken(&fromThreads[i]); });
    for (std::thread& t : threads)
        t.join();
    tokens.insert(fromThreads.begin(), fromThreads.end());
    // The set drops duplicates, so 50 tokens from the loop and 4 from the threads give 54 only if
    // no two are equal. A repeated token could make a crashed run look cleanly closed.
    EXPECT_EQ(tokens.size(), 54u);
}
