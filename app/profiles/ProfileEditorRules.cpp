/*
 * Translates between profile data and what the profile pages' controls show and report.
 * SpeedPolicyRadioId goes from a policy index to a control id by way of the slot, and
 * SpeedPolicyChoiceOfRadio goes back from the id. List texts are formatted as narrow text and then
 * widened, and PStateBitEdit reads a row's tick through StateImageOf.
 */
#include "app/profiles/ProfileEditorRules.h"

#include <cstdio>

#include "engine/cpu/CpuCodes.h"

namespace {

constexpr uint32_t kStateImageMask = 0xF000;
constexpr int kStateImageShift = 12;

std::wstring Widened(const char* text)
{
    std::wstring wide;
    // Going through unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed.
    for (const char* c = text; *c; ++c)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return wide;
}

template <class... Args>
std::wstring Formatted(const char* format, Args... args)
{
    char text[64] = {};
    // Longer results are cut to 63 characters and still terminated. The argument types must match
    // the format, hence the casts in the callers.
    std::snprintf(text, sizeof text, format, args...);
    return Widened(text);
}

}  // namespace

bool IsSideActive(PowerSide side, int onBattery, int batteryProfile, int acProfile, int pageProfile)
{
    if (side == PowerSide::Battery)
        return onBattery == 1 && batteryProfile == pageProfile;
    // A flag other than 1 counts as AC, so the two sides can never both be active.
    return onBattery != 1 && acProfile == pageProfile;
}

int SpeedPolicyRadioSlot(int policyIndex)
{
    // Both -1 and an index past the last policy land on the Custom slot, so the radio id stays
    // within its side's range.
    return policyIndex >= 0 && policyIndex < kCustomPolicyRadioSlot ? policyIndex : kCustomPolicyRadioSlot;
}

int SpeedPolicyRadioId(PowerSide side, int policyIndex)
{
    const int first = side == PowerSide::Battery ? kFirstBatteryPolicyRadio : kFirstAcPolicyRadio;
    return first + SpeedPolicyRadioSlot(policyIndex);
}

SpeedPolicyChoice SpeedPolicyChoiceOfRadio(int controlId)
{
    SpeedPolicyChoice choice;
    for (PowerSide side : {PowerSide::Battery, PowerSide::Ac}) {
        const int first = side == PowerSide::Battery ? kFirstBatteryPolicyRadio : kFirstAcPolicyRadio;
        // The ranges of the two sides do not overlap, so at most one pass matches and the loop
        // needs no break. The id first + 2 gives policy index 2.
        if (controlId >= first && controlId < first + kSpeedPolicyRadioCount) {
            choice.isRadio = true;
            choice.side = side;
            choice.policyIndex = controlId - first;
        }
    }
    return choice;
}

PStateRowTexts PStateRowTextsOf(int index, float multiplier, uint32_t frequencyKhz, float voltage)
{
    PStateRowTexts texts;
    texts.index = Formatted("%d", index);
    texts.multiplier = Formatted("%2.1fx", static_cast<double>(multiplier));
    texts.frequency = Formatted("%d MHz", static_cast<int>(SnapFrequencyMHz(frequencyKhz)));
    texts.voltage = Formatted("%1.3fV", static_cast<double>(voltage));
    return texts;
}

std::wstring ThrottleLevelText(int level)
{
    // Level 3 gives "37.5%".
    return Formatted("%3.1f%%", 12.5 * level);
}

int StateImageOf(uint32_t itemState)
{
    // 0x2000 gives 2, the ticked image.
    return static_cast<int>((itemState & kStateImageMask) >> kStateImageShift);
}

bool IsUserItemChange(bool filling, uint32_t oldState, uint32_t newState)
{
    return !filling && (oldState != 0 || newState != 0);
}

StateBitEdit PStateBitEdit(uint32_t newState)
{
    switch (StateImageOf(newState)) {
    case kTickedImage:
        return StateBitEdit::Set;
    case kUntickedImage:
        return StateBitEdit::Clear;
    // A new state without a check image, such as 0, says nothing about the tick, so the profile's
    // bit stays.
    default:
        return StateBitEdit::Keep;
    }
}
