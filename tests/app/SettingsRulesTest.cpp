// The Settings page's numbers: typed texts, spin steps and a TJmax change, as one table.
#include <gtest/gtest.h>

#include "app/sheet/SettingsRules.h"

namespace {

// Selects the function under test, and with it which fields of a case count.
enum class Input { Typed, Spin, TjMaxChange };

// Typed ignores delta; TjMaxChange uses only previous and tjMax, so its field and text are
// fillers.
struct SettingsCase {
    const char* name;
    Input input;
    SettingsField field;
    // For a spin step, the text in the box before the step. If it is no number the step starts
    // from previous: "x" with 25 and +1 gives 26.
    const wchar_t* text;
    int previous;  // the value in force (for a TJmax change: the stress limit)
    int delta;
    // Bounds the stress limit only. The other two fields have fixed ranges, 0 to 300 and 65 to
    // 105, which is why a delay of 300 and a custom TJmax of 105 stay although this is 100.
    int tjMax;
    int expected;
};

// Unreadable text and a number out of range end differently: "12x" keeps the 25 in force, while
// twenty nines are all digits, so they count as a huge number and are clamped to 300 instead of
// overflowing or being refused.
const SettingsCase kCases[] = {
    {"stress limit above TJmax comes down to it", Input::Typed, SettingsField::StressTempLimit, L"200", 90, 0, 100, 100},
    {"stress limit at TJmax stays", Input::Typed, SettingsField::StressTempLimit, L"100", 90, 0, 100, 100},
    {"stress limit below TJmax stays", Input::Typed, SettingsField::StressTempLimit, L"85", 90, 0, 100, 85},
    {"stress limit 0 stays (no lower bound)", Input::Typed, SettingsField::StressTempLimit, L"0", 90, 0, 100, 0},
    {"stress limit spin up stops at TJmax", Input::Spin, SettingsField::StressTempLimit, L"100", 100, 1, 100, 100},
    {"stress limit spin down steps", Input::Spin, SettingsField::StressTempLimit, L"90", 90, -1, 100, 89},
    {"stress limit spin down stops at 0", Input::Spin, SettingsField::StressTempLimit, L"0", 0, -1, 100, 0},
    {"TJmax drop pulls the limit down", Input::TjMaxChange, SettingsField::StressTempLimit, L"", 100, 0, 80, 80},
    {"TJmax rise leaves the limit", Input::TjMaxChange, SettingsField::StressTempLimit, L"", 90, 0, 105, 90},
    {"delay 400 becomes 300", Input::Typed, SettingsField::StartupDelay, L"400", 10, 0, 100, 300},
    {"delay 300 stays", Input::Typed, SettingsField::StartupDelay, L"300", 10, 0, 100, 300},
    {"delay 0 stays", Input::Typed, SettingsField::StartupDelay, L"0", 10, 0, 100, 0},
    {"delay spin up steps", Input::Spin, SettingsField::StartupDelay, L"10", 10, 1, 100, 11},
    {"delay spin up stops at 300", Input::Spin, SettingsField::StartupDelay, L"300", 300, 1, 100, 300},
    {"delay spin down stops at 0", Input::Spin, SettingsField::StartupDelay, L"0", 0, -1, 100, 0},
    {"custom TJmax 60 becomes 65", Input::Typed, SettingsField::CustomTjMax, L"60", 100, 0, 100, 65},
    {"custom TJmax 65 stays", Input::Typed, SettingsField::CustomTjMax, L"65", 100, 0, 100, 65},
    {"custom TJmax 104 stays", Input::Typed, SettingsField::CustomTjMax, L"104", 100, 0, 100, 104},
    {"custom TJmax 105 stays", Input::Typed, SettingsField::CustomTjMax, L"105", 100, 0, 100, 105},
    {"custom TJmax 110 becomes 105", Input::Typed, SettingsField::CustomTjMax, L"110", 100, 0, 100, 105},
    {"custom TJmax spin down stops at 65", Input::Spin, SettingsField::CustomTjMax, L"65", 65, -1, 100, 65},
    {"custom TJmax spin up steps", Input::Spin, SettingsField::CustomTjMax, L"99", 99, 1, 100, 100},
    {"empty text keeps the value", Input::Typed, SettingsField::StartupDelay, L"", 25, 0, 100, 25},
    {"letters keep the value", Input::Typed, SettingsField::CustomTjMax, L"abc", 90, 0, 100, 90},
    {"minus sign keeps the value", Input::Typed, SettingsField::StressTempLimit, L"-5", 90, 0, 100, 90},
    {"digits then letters keep the value", Input::Typed, SettingsField::StartupDelay, L"12x", 25, 0, 100, 25},
    {"spaces around digits are read", Input::Typed, SettingsField::StartupDelay, L" 42 ", 25, 0, 100, 42},
    {"too many digits count as the largest", Input::Typed, SettingsField::StartupDelay, L"99999999999999999999", 25, 0,
     100, 300},
    {"spin from letters steps from the value", Input::Spin, SettingsField::StartupDelay, L"x", 25, 1, 100, 26},
};

TEST(SettingsRules, ClampsTypedTextSpinStepsAndTjMaxChanges)
{
    for (const SettingsCase& c : kCases) {
        int value = 0;
        switch (c.input) {
        case Input::Typed:
            value = ValueOfTypedText(c.field, c.text, c.previous, c.tjMax);
            break;
        case Input::Spin:
            // The bounds apply to the result of the step: 100 + 1 comes back to 100, and 0 - 1 to
            // 0.
            value = ValueAfterSpinStep(c.field, c.text, c.previous, c.delta, c.tjMax);
            break;
        case Input::TjMaxChange:
            // This only ever lowers the limit: 100 under a TJmax of 80 becomes 80, but 90 under
            // 105 stays 90. A later rise therefore does not bring an earlier limit back.
            value = StressLimitUnderTjMax(c.previous, c.tjMax);
            break;
        }
        // EXPECT rather than ASSERT, so one failing case does not hide those after it; the name
        // tells which row failed.
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

}  // namespace
