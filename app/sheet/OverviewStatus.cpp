/*
 * Maps plain flags to string-table ids and a colour; it touches no window and loads no text. The
 * undervolting flag is an input here, and AnyStateUndervolted derives such a flag from two P-state
 * tables.
 */
#include "app/sheet/OverviewStatus.h"

#include "engine/cpu/PStateTable.h"
#include "resources/resource.h"

OverviewStatus DescribeOverviewStatus(const OverviewStatusInputs& inputs)
{
    OverviewStatus status{};
    status.management = inputs.governorOn ? IDS_ON : IDS_OFF;
    status.managementColour = inputs.governorOn ? kStatusOnColour : kStatusOffColour;
    // The switch caption names the action, not the state: a running governor gets the Disable
    // caption.
    status.managementSwitch = inputs.governorOn ? IDS_DISABLE_MANAGEMENT : IDS_ENABLE_MANAGEMENT;
    status.throttling = inputs.throttlingOn ? IDS_ON : IDS_OFF;
    status.throttlingSwitch = inputs.throttlingOn ? IDS_DISABLE_THROTTLING : IDS_ENABLE_THROTTLING;
    status.perApplication = inputs.perAppEnabled && inputs.applicationCount > 0 ? IDS_ON : IDS_OFF;
    status.undervolting = inputs.undervolted ? IDS_ON : IDS_OFF;
    return status;
}

bool AnyStateUndervolted(const std::vector<PStateRecord>& table, const std::vector<PStateRecord>& factory)
{
    // Entries are paired by index and the shorter table ends the loop, so an empty table gives
    // false.
    for (size_t i = 0; i < table.size() && i < factory.size(); ++i) {
        const PStateRecord& state = table[i];
        if (state.available == 1 && state.voltage != factory[i].voltage)
            return true;
    }
    return false;
}
