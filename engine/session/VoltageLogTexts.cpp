/*
 * Turns log text numbers into finished strings for the voltage search. Each formatter first checks
 * that the number's text has the fields it can supply, then looks the text up in one constant
 * table and prints into a fixed buffer. A number of the wrong kind gives an empty string. The
 * functions share no changing state, so they may be called in any order.
 */
#include "engine/session/VoltageLogTexts.h"

#include <cwchar>
#include <initializer_list>

namespace {

struct LogText {
    int id;
    const wchar_t* text;
};

// The one copy of the texts. The format fields are the string table's and are filled in only by the
// functions below, each with the argument types its texts name.
constexpr LogText kLogTexts[] = {
    {kLogSessionStarted, L"Voltage Test Session Started"},
    {kLogStartingFid, L"Starting testing of FID: %2.1fx (%d MHz) - default voltage: %1.3fV"},
    {kLogStressBegin, L"Stress test begin for FID: %2.1fx (%d MHz) at voltage: %1.3fV"},
    {kLogSettingCpu, L"Setting CPU to FID: %2.1fx (%d MHz) and VID: %1.3fV"},
    {kLogUnknownError,
     L"Encountered unknown error during voltage test phase, abandoning test for FID: %2.1fx (%d MHz)"},
    {kLogPassed, L"Stress test PASSED for FID: %2.1fx (%d MHz) and Voltage: %1.3fV - marking the voltage as stable"},
    {kLogFailed, L"Stress test FAILED for FID: %2.1fx (%d MHz) and Voltage: %1.3fV - terminating FID session"},
    {kLogTerminated, L"Test session terminated per user request"},
    {kLogCooldown, L"CPU Cooldown / Recovery Log Cache flush for %d seconds..."},
    {kLogComplete, L"Voltage optimization for FID: %2.1fx (%d MHz) is complete, lowest stable VID is: %1.3fV"},
    {kLogMaxTemperature, L"Maximum temperature reached during the test: %3.1f\u00B0C"},
    {kLogDisabling, L"Disabling Automatic CPU Performance Management"},
    {kLogFileName, L"Log file name: %s"},
    {kLogResuming, L"Voltage Optimization Session Resuming after Crash"},
    {kLogFatal,
     L"Fatal error for P-State %d (frequency %d) - unable to find stable voltage!  Make sure your hardware is not "
     L"malfunctioning and that you are not undervolting your CPU in the BIOS"},
    {kLogContinuing, L"Continuing Stress test at P-State %d (frequency %d MHz)"},
    {kLogNotTestable,
     L"P-State %d (frequency %d MHz) cannot be tested - the CPU does not run it even at its default voltage, "
     L"which is kept"},
};

// This check keeps a number away from a formatter whose arguments do not match its text: with
// kLogFileName, for example, swprintf would read a number as the pointer for %s.
bool OneOf(int id, std::initializer_list<int> ids)
{
    for (int candidate : ids)
        if (candidate == id)
            return true;
    return false;
}

// Fills a text of the table in; the format is always one of the constant texts above, checked by the
// callers to take exactly these argument types.
template <typename... Args>
std::wstring Fill(int id, Args... args)
{
    wchar_t buffer[512];
    // swprintf returns a negative value when the text and its terminator do not fit in 512
    // characters, so an overlong text comes back empty, not cut short.
    const int n = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], VoltageLogText(id), args...);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace

// The result points to a literal, so it is never null and stays valid for the whole run.
const wchar_t* VoltageLogText(int id)
{
    for (const LogText& t : kLogTexts)
        if (t.id == id)
            return t.text;
    return L"";
}

std::wstring FormatLogPlain(int id)
{
    if (!OneOf(id, {kLogSessionStarted, kLogTerminated, kLogDisabling, kLogResuming}))
        return std::wstring();
    return VoltageLogText(id);
}

std::wstring FormatLogFidVolts(int id, float multiplier, uint32_t mhz, float volts)
{
    if (!OneOf(id, {kLogStartingFid, kLogStressBegin, kLogSettingCpu, kLogPassed, kLogFailed, kLogComplete}))
        return std::wstring();
    // The casts match the argument types to %f and %d: 10.0, 2000 and 1.1 print as "10.0x (2000
    // MHz)" and "1.100V".
    return Fill(id, static_cast<double>(multiplier), static_cast<int>(mhz), static_cast<double>(volts));
}

std::wstring FormatLogFid(int id, float multiplier, uint32_t mhz)
{
    if (id != kLogUnknownError)
        return std::wstring();
    return Fill(id, static_cast<double>(multiplier), static_cast<int>(mhz));
}

std::wstring FormatLogState(int id, int stateIndex, uint32_t mhz)
{
    if (!OneOf(id, {kLogFatal, kLogContinuing, kLogNotTestable}))
        return std::wstring();
    // Both arguments are int, so swapping them would still compile; the state index must come
    // first, as in the texts.
    return Fill(id, stateIndex, static_cast<int>(mhz));
}

std::wstring FormatLogCooldown(int seconds) { return Fill(kLogCooldown, seconds); }

std::wstring FormatLogMaxTemperature(float celsius)
{
    return Fill(kLogMaxTemperature, static_cast<double>(celsius));
}

std::wstring FormatLogFileName(const std::wstring& path)
{
    // The field is found before the path goes in, so a path that itself contains %s is kept
    // unchanged.
    std::wstring text = VoltageLogText(kLogFileName);
    const size_t field = text.find(L"%s");
    return text.substr(0, field) + path + text.substr(field + 2);
}

std::wstring LogSeparatorText() { return std::wstring(84, L'*'); }

std::wstring FormatLogTimestamp(const std::tm* localTime)
{
    if (localTime == nullptr)
        return std::wstring();
    wchar_t buffer[128];
    // wcsftime returns 0 when the stamp does not fit, which gives an empty string; %b takes the
    // month name from the current C locale.
    const size_t n = std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], L"%b/%d/%Y %H:%M:%S", localTime);
    return std::wstring(buffer, n);
}

// An empty timestamp still leaves its brackets, as in "[] - text".
std::wstring FormatLogLine(const std::wstring& timestamp, const std::wstring& text)
{
    return L"[" + timestamp + L"] - " + text + L"\r\n";
}
