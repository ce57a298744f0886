// The whole configuration through the real objects: an engine on a fake processor and the policy manager,
// customised in one run, written at the orderly end and read back identically at the next start.
#include <gtest/gtest.h>

#include "engine/config/ConfigStore.h"
#include "engine/config/EngineConfigAdapter.h"
#include "engine/config/PolicyConfigAdapter.h"
#include "engine/policy/PolicyManager.h"
#include "tests/common/StoredBlob.h"
#include "tests/config/ConfigFakes.h"
#include "tests/config/TestKey.h"
#include "tests/engine/EngineOnFake.h"

namespace {

// One start of the program as far as the configuration goes: engine, manager, store.
struct Start {
    explicit Start(const std::wstring& key) : fake(FakeCpuSpec(), {Core2DuoAcpiStates()})
    {
        CCpuEngine& e = fake.Start();
        manager = std::make_unique<CPolicyManager>(&e, true);
        manager->StopMonitor();  // the list of running processes plays no part here
        engine = std::make_unique<CEngineConfigAdapter>(&e);
        policies = std::make_unique<CPolicyConfigAdapter>(manager.get());
        store = std::make_unique<CConfigStore>(key);
        store->Attach({engine.get(), policies.get(), nullptr, &prompts, {}});
        store->OpenSession();
    }
    ~Start()
    {
        store.reset();
        manager.reset();  // before the engine it uses
    }

    std::vector<uint8_t> Saved()
    {
        ConfigurationBlob blob;
        engine->StoreInto(&blob);
        policies->StoreInto(&blob);
        return StoredBlobBytes(blob);
    }

    EngineOnFake fake;
    std::unique_ptr<CPolicyManager> manager;
    std::unique_ptr<CEngineConfigAdapter> engine;
    std::unique_ptr<CPolicyConfigAdapter> policies;
    ScriptedPrompts prompts;
    std::unique_ptr<CConfigStore> store;
};

}  // namespace

TEST(PolicyConfigAdapter, ConfigurationWrittenAtCloseIsReadBackIdenticallyAtTheNextStart)
{
    TestKey key;
    std::vector<uint8_t> written;
    {
        Start first(key.Path());
        ASSERT_EQ(first.store->LastStart(), StartKind::FirstRun);
        CPolicyManager& m = *first.manager;
        ASSERT_EQ(m.m_profiles.size(), 5u);
        ASSERT_FALSE(m.m_profiles[4]->acStates.empty());
        m.m_batteryProfile = 1;
        m.m_acProfile = 4;
        m.m_perAppEnabled = 1;
        m.m_voltagesUnlocked = 1;
        m.m_profiles[4]->acStates[0] = false;
        m.m_profiles[4]->acSpeedPolicy = kCustomSpeedPolicy;
        m.m_profiles[3]->batteryThrottling = 1;
        m.m_speedPolicies[kCustomSpeedPolicy]->ac.increaseTimeMs = 1500;
        m.m_speedPolicies[kCustomSpeedPolicy]->battery.upDownPolicy = UpDownPolicy_MinMaxOnly;
        m.AddApplication(L"C:\\Program Files\\Game\\game.exe", 0, 3);
        m.AddApplication(L"C:\\Tools\\encoder.exe", 4, 4);
        first.fake.engine->DisableState(1);
        written = first.Saved();
        first.store->CloseSession(0);
    }
    Start second(key.Path());
    EXPECT_EQ(second.store->LastStart(), StartKind::CleanStart);
    EXPECT_TRUE(second.prompts.shown.empty());
    EXPECT_EQ(second.Saved(), written);
    ASSERT_EQ(second.manager->m_applications.size(), 2u);
    EXPECT_EQ(second.manager->m_applications[0]->path, L"C:\\Program Files\\Game\\game.exe");
    EXPECT_EQ(second.manager->m_applications[1]->acProfile, 4);
    EXPECT_EQ(second.manager->m_speedPolicies[kCustomSpeedPolicy]->name, L"Custom");
    EXPECT_EQ(second.fake.engine->PState(1).available, 0);
}
