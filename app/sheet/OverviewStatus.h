// What the Overview page shows of the engine and the policy manager: the four On/Off values, the colour
// of the CPU management value and the captions of the two switches.
#ifndef TARNWICK_APP_SHEET_OVERVIEWSTATUS_H
#define TARNWICK_APP_SHEET_OVERVIEWSTATUS_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct PStateRecord;

// Colours of the CPU management value (COLORREF layout 0x00BBGGRR).
constexpr uint32_t kStatusOnColour = 0x000000;   // black
constexpr uint32_t kStatusOffColour = 0x0000FF;  // red

struct OverviewStatusInputs {
    bool governorOn = false;
    bool throttlingOn = false;
    bool perAppEnabled = false;
    size_t applicationCount = 0;
    bool undervolted = false;
};

// String-table ids to show, and the management value's colour.
struct OverviewStatus {
    int management;        // "On" / "Off"
    uint32_t managementColour;
    int managementSwitch;  // "&Disable CPU Management" / "&Enable CPU Management"
    int throttling;        // "On" / "Off", always black
    int throttlingSwitch;  // "Disable Throttling" / "Enable Throttling"
    int perApplication;    // "On" only with the policies on and an application listed
    int undervolting;      // "On" when some available state runs below its factory voltage
};

OverviewStatus DescribeOverviewStatus(const OverviewStatusInputs& inputs);

// Some P-state that is available has a voltage other than the same entry of the factory table.
bool AnyStateUndervolted(const std::vector<PStateRecord>& table, const std::vector<PStateRecord>& factory);

#endif
