// The power-scheme guard on the virtual laptop: its three schemes (Balanced active, minimums at 5, Power
// Saver's battery maximum at 80) are pinned, saved once, restored once, and re-activated.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include "engine/config/PowerSchemeGuard.h"
#include "engine/config/Registry.h"
#include "platform/virtual/VirtualPowerScheme.h"
#include "tests/config/TestKey.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};
constexpr GUID kSubgroup = {0x54533251, 0x82be, 0x4824, {0x96, 0xc1, 0x47, 0xb6, 0x0b, 0x74, 0x0d, 0x00}};
constexpr GUID kMaximum = {0xbc5038f7, 0x23e0, 0x4960, {0x96, 0xda, 0x33, 0xab, 0xaf, 0x59, 0x35, 0xec}};
constexpr GUID kMinimum = {0x893dee8e, 0x2bef, 0x41e0, {0x89, 0xc6, 0xb5, 0x5d, 0x09, 0x29, 0x96, 0x4c}};

struct Values {
    DWORD maxAc, maxDc, minAc, minDc;
    bool operator==(const Values& o) const
    {
        return maxAc == o.maxAc && maxDc == o.maxDc && minAc == o.minAc && minDc == o.minDc;
    }
};

class LaptopSchemes {
public:
    LaptopSchemes() { Machine().BindPowerScheme(&f); }

    Values Of(const GUID& scheme)
    {
        return {Read(f.PowerReadACValue, scheme, kMaximum), Read(f.PowerReadDCValue, scheme, kMaximum),
                Read(f.PowerReadACValue, scheme, kMinimum), Read(f.PowerReadDCValue, scheme, kMinimum)};
    }
    void Activate(const GUID& scheme) { f.PowerSetActiveScheme(nullptr, &scheme); }

private:
    template <typename ReadFn>
    DWORD Read(ReadFn read, const GUID& scheme, const GUID& setting)
    {
        DWORD value = 0xFFFF;
        DWORD size = sizeof value;
        read(nullptr, &scheme, &kSubgroup, &setting, nullptr, reinterpret_cast<UCHAR*>(&value), &size);
        return value;
    }
    PowerSchemeFunctions f{};
};

int SavedCount(const std::wstring& key, const GUID& scheme)
{
    wchar_t text[40];
    StringFromGUID2(scheme, text, 40);
    CRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!r.SetKey(key + L"\\PowerPolicySubstitutions\\" + text, 0))
        return 0;
    int n = 0;
    for (const wchar_t* name : {kMaxStateAcValue, kMaxStateDcValue, kMinStateAcValue, kMinStateDcValue})
        n += r.ValueExists(name);
    return n;
}

}  // namespace

TEST(PowerSchemeGuardOnLaptop, PinsSavesOnceRestoresOnceAndReactivates)
{
    ScopedLaptop on("core2duo-mobile");
    ResetVirtualPowerSchemes();
    TestKey key;
    LaptopSchemes schemes;
    const Values balanced = schemes.Of(kBalanced);
    const Values saver = schemes.Of(kPowerSaver);
    ASSERT_TRUE((balanced == Values{100, 100, 5, 5}));
    ASSERT_TRUE((saver == Values{100, 80, 5, 5}));

    {
        CPowerSchemeGuard guard(key.Path(), 1);
        ASSERT_TRUE(guard.CanEnforce());
        EXPECT_EQ(guard.Enforce(), 1);
        EXPECT_TRUE((schemes.Of(kBalanced) == Values{100, 100, 100, 100}));
        EXPECT_EQ(SavedCount(key.Path(), kBalanced), 2);
        EXPECT_EQ(VirtualPowerSchemeActivations(), 1u);
        EXPECT_EQ(guard.Enforce(), 0);  // saved once
        EXPECT_EQ(VirtualPowerSchemeActivations(), 1u);

        schemes.Activate(kPowerSaver);  // the user switches schemes
        EXPECT_EQ(guard.Enforce(), 1);
        EXPECT_TRUE((schemes.Of(kPowerSaver) == Values{100, 100, 100, 100}));
        EXPECT_EQ(SavedCount(key.Path(), kPowerSaver), 3);

        const uint32_t before = VirtualPowerSchemeActivations();
        guard.RestoreOriginals();
        EXPECT_TRUE(schemes.Of(kBalanced) == balanced);
        EXPECT_TRUE(schemes.Of(kPowerSaver) == saver);
        EXPECT_EQ(SavedCount(key.Path(), kBalanced), 0);
        EXPECT_EQ(SavedCount(key.Path(), kPowerSaver), 0);
        EXPECT_EQ(VirtualPowerSchemeActivations(), before + 1);  // the active scheme made active again

        // Restored once: after the user changes a value, a second restore puts no old value back.
        PowerSchemeFunctions f{};
        Machine().BindPowerScheme(&f);
        ASSERT_EQ(f.PowerWriteDCValueIndex(nullptr, &kPowerSaver, &kSubgroup, &kMaximum, 60), 0u);
        guard.RestoreOriginals();
        EXPECT_EQ(schemes.Of(kPowerSaver).maxDc, 60u);
    }
    ResetVirtualPowerSchemes();
}
