#include "tests/common/AcceptedAgreements.h"

#include "engine/config/ConfigStore.h"

namespace {

// The one thing a first run asks of the engine: the processor's signature.
class SignatureOnly : public IConfigEngine {
public:
    explicit SignatureOnly(uint32_t signature) : m_signature(signature) {}
    uint32_t CpuSignature() const override { return m_signature; }
    size_t PStateCount() const override { return 0; }
    size_t VidTableSize() const override { return 0; }
    size_t UnlockedVidTableSize() const override { return 0; }
    void StoreInto(ConfigurationBlob*) const override {}
    void LoadFrom(const ConfigurationBlob&) override {}
    void SetCustomTjMax(uint8_t, int32_t) override {}
    ConfigMachineFacts MachineFacts() const override { return {}; }

private:
    uint32_t m_signature;
};

}  // namespace

bool StoreAcceptedAgreements(uint32_t cpuSignature)
{
    CConfigStore store;
    CRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.KeyExists(store.GetKeyPath())) {
        SignatureOnly engine(cpuSignature);
        ConfigParticipants participants;
        participants.engine = &engine;
        store.Attach(participants);
        store.OpenSession();  // a first run: the key, "CPUID" and "SessionOpenToken"
        store.CloseSession(1);  // ended in order with the defaults: "SessionCloseToken", no configuration
    }
    return store.SetEulaAccepted() == 1 && store.SetNoticeAccepted() == 1;
}
