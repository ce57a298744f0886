// What the Overview page shows of the engine and the policy manager.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/sheet/OverviewStatus.h"
#include "engine/cpu/PStateTable.h"
#include "resources/resource.h"

// Each switch caption names the action that is possible next, the opposite of the state beside it:
// "on" goes with the disabling caption. The per-application line needs both its flag and a count
// above 0, which the last two cases take apart.
TEST(OverviewStatus, ValuesColoursAndSwitchCaptionsFollowTheState)
{
    struct Case {
        OverviewStatusInputs in;
        int management, managementSwitch;
        uint32_t colour;
        int throttling, throttlingSwitch, perApp, undervolt;
    } cases[] = {
        {{}, IDS_OFF, IDS_ENABLE_MANAGEMENT, kStatusOffColour, IDS_OFF, IDS_ENABLE_THROTTLING, IDS_OFF, IDS_OFF},
        {{true, true, true, 2, true}, IDS_ON, IDS_DISABLE_MANAGEMENT, kStatusOnColour, IDS_ON, IDS_DISABLE_THROTTLING,
         IDS_ON, IDS_ON},
        {{false, false, true, 0, false}, IDS_OFF, IDS_ENABLE_MANAGEMENT, kStatusOffColour, IDS_OFF,
         IDS_ENABLE_THROTTLING, IDS_OFF, IDS_OFF},  // per-application policies on, but nothing listed
        {{false, false, false, 3, false}, IDS_OFF, IDS_ENABLE_MANAGEMENT, kStatusOffColour, IDS_OFF,
         IDS_ENABLE_THROTTLING, IDS_OFF, IDS_OFF},  // listed, but the policies are off
    };
    for (const Case& c : cases) {
        const OverviewStatus s = DescribeOverviewStatus(c.in);
        EXPECT_EQ(s.management, c.management);
        EXPECT_EQ(s.managementSwitch, c.managementSwitch);
        EXPECT_EQ(s.managementColour, c.colour);
        EXPECT_EQ(s.throttling, c.throttling);
        EXPECT_EQ(s.throttlingSwitch, c.throttlingSwitch);
        EXPECT_EQ(s.perApplication, c.perApp);
        EXPECT_EQ(s.undervolting, c.undervolt);
    }
    // A Windows colour value keeps red in its lowest byte.
    EXPECT_EQ(kStatusOffColour, 0x0000FFu) << "red";
}

TEST(OverviewStatus, UndervoltingMeansAnAvailableStateBelowItsFactoryVoltage)
{
    struct Table {
        // Builds a table in which only voltage and availability are set; other fields keep their
        // defaults.
        std::vector<PStateRecord> records;
        void Add(float voltage, uint8_t available)
        {
            records.emplace_back();
            records.back().voltage = voltage;
            records.back().available = available;
        }
    };
    Table factory;
    factory.Add(1.100f, 1);
    factory.Add(1.200f, 1);

    // All three have as many rows as the factory table and differ from it at most in the second,
    // where 1.150 stands against 1.200. The last one repeats that lowered voltage in a state
    // marked unavailable, so availability alone decides the result.
    Table same, lowered, unavailableLowered;
    same.Add(1.100f, 1);
    same.Add(1.200f, 1);
    lowered.Add(1.100f, 1);
    lowered.Add(1.150f, 1);
    unavailableLowered.Add(1.100f, 1);
    unavailableLowered.Add(1.150f, 0);
    EXPECT_FALSE(AnyStateUndervolted(same.records, factory.records));
    EXPECT_TRUE(AnyStateUndervolted(lowered.records, factory.records));
    EXPECT_FALSE(AnyStateUndervolted(unavailableLowered.records, factory.records)) << "only available states count";
    // The same lowered table now has no rows to be compared with, and the answer must be false.
    EXPECT_FALSE(AnyStateUndervolted(lowered.records, {})) << "no factory table: nothing to compare";
}
