// The power-scheme guard on the virtual laptop: its three schemes (Balanced active, minimums at 5, Power
// Saver's battery maximum at 80) are pinned, saved once, restored once, and re-activated.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include "engine/config/PowerSchemeGuard.h"
#include "engine/config/Registry.h"
#include "platform/virtual/VirtualPowerScheme.h"
#include "tests/common/PollUntil.h"
#include "tests/config/TestKey.h"
#include "tests/virtual/VirtualLaptopTestSupport.h"

namespace {

// Two of the laptop's schemes, by the names the user sees.
const GUID& kBalanced = GUID_TYPICAL_POWER_SAVINGS;
const GUID& kPowerSaver = GUID_MAX_POWER_SAVINGS;

// The order of these fields is the order of the braced expectations below: {100, 80, 5, 5} is a
// battery maximum of 80 and both minimums at 5.
struct Values {
    DWORD maxAc, maxDc, minAc, minDc;
    bool operator==(const Values& o) const
    {
        return maxAc == o.maxAc && maxDc == o.maxDc && minAc == o.minAc && minDc == o.minDc;
    }
};

class LaptopSchemes {
public:
    // Of and Activate call through this table, so it has to be bound before either is used.
    LaptopSchemes() { Machine().BindPowerScheme(&f); }

    Values Of(const GUID& scheme)
    {
        return {Read(f.PowerReadACValue, scheme, GUID_PROCESSOR_THROTTLE_MAXIMUM),
                Read(f.PowerReadDCValue, scheme, GUID_PROCESSOR_THROTTLE_MAXIMUM),
                Read(f.PowerReadACValue, scheme, GUID_PROCESSOR_THROTTLE_MINIMUM),
                Read(f.PowerReadDCValue, scheme, GUID_PROCESSOR_THROTTLE_MINIMUM)};
    }
    void Activate(const GUID& scheme) { f.PowerSetActiveScheme(nullptr, &scheme); }

private:
    template <typename ReadFn>
    DWORD Read(ReadFn read, const GUID& scheme, const GUID& setting)
    {
        // No percentage equals 0xFFFF, so a read that leaves the value untouched fails the
        // comparison instead of passing for a real setting.
        DWORD value = 0xFFFF;
        DWORD size = sizeof value;
        read(nullptr, &scheme, &GUID_PROCESSOR_SETTINGS_SUBGROUP, &setting, nullptr, reinterpret_cast<UCHAR*>(&value),
             &size);
        return value;
    }
    PowerSchemeFunctions f{};
};

// Opens the scheme's key without creating it: a scheme with nothing saved counts as 0, and
// counting leaves no key behind.
int SavedCount(const std::wstring& key, const GUID& scheme)
{
    // A GUID in braces takes 38 characters and the terminator one more.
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
    // The starting values asserted below, and the absolute activation count of 1 after the first
    // pin, need a fresh start.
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
        guard.Enforce();
        // Enforce only asks for the pin; the values may be read once the request has been carried
        // out.
        ASSERT_TRUE(guard.WaitForRequests(kPollBoundMs));
        EXPECT_TRUE((schemes.Of(kBalanced) == Values{100, 100, 100, 100}));
        // Only values below 100 are saved: here the two minimums, for Power Saver its battery
        // maximum of 80 as well, which makes 3.
        EXPECT_EQ(SavedCount(key.Path(), kBalanced), 2);
        EXPECT_EQ(VirtualPowerSchemeActivations(), 1u);
        guard.Enforce();
        ASSERT_TRUE(guard.WaitForRequests(kPollBoundMs));
        EXPECT_EQ(VirtualPowerSchemeActivations(), 1u);  // saved once: nothing changed

        schemes.Activate(kPowerSaver);  // the user switches schemes
        guard.Enforce();
        ASSERT_TRUE(guard.WaitForRequests(kPollBoundMs));
        EXPECT_TRUE((schemes.Of(kPowerSaver) == Values{100, 100, 100, 100}));
        EXPECT_EQ(SavedCount(key.Path(), kPowerSaver), 3);

        // Counted from here because the second scheme's pin has moved the count past 1. Two
        // schemes are then restored, but only one activation follows.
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
        // 60 is neither the original 80 nor the pinned 100, so the final check tells a value left
        // alone from one written by the guard.
        ASSERT_EQ(f.PowerWriteDCValueIndex(nullptr, &kPowerSaver, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                                           &GUID_PROCESSOR_THROTTLE_MAXIMUM, 60),
                  0u);
        guard.RestoreOriginals();
        EXPECT_EQ(schemes.Of(kPowerSaver).maxDc, 60u);
    }
    // Runs after the block has destroyed the guard, so nothing the guard writes back on its way
    // out can follow the reset.
    ResetVirtualPowerSchemes();
}
