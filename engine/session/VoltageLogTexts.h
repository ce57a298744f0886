// The voltage-test log: its texts (string-table numbers and their English texts, kept here as the one
// copy), how the worker fills them in, and the layout of a log line. Pure: the session writes the lines.
//
// A line is "[<time stamp>] - <text>\r\n"; the stamp is the local time as "%b/%d/%Y %H:%M:%S". Texts are
// filled in here with numbers only; a text that carries a path or any other outside string gets it by
// concatenation, so nothing from outside is ever used as a format.
#ifndef TARNWICK_ENGINE_SESSION_VOLTAGELOGTEXTS_H
#define TARNWICK_ENGINE_SESSION_VOLTAGELOGTEXTS_H

#include <cstdint>
#include <ctime>
#include <string>

// String-table numbers of the log texts.
enum VoltageLogTextId : int {
    kLogSessionStarted = 145,   // "Voltage Test Session Started"
    kLogStartingFid = 146,      // multiplier, MHz, volts at the start index
    kLogStressBegin = 147,      // multiplier, MHz, volts under test
    kLogSettingCpu = 148,       // multiplier, MHz, volts under test
    kLogUnknownError = 149,     // multiplier, MHz
    kLogPassed = 150,           // multiplier, MHz, volts under test
    kLogFailed = 151,           // multiplier, MHz, volts under test
    kLogTerminated = 152,       // "Test session terminated per user request"
    kLogCooldown = 153,         // seconds
    kLogComplete = 154,         // multiplier, MHz, volts at the stable index
    kLogMaxTemperature = 155,   // degrees Celsius
    kLogDisabling = 159,        // "Disabling Automatic CPU Performance Management"
    kLogFileName = 160,         // the log's path
    kLogResuming = 209,         // "Voltage Optimization Session Resuming after Crash"
    kLogFatal = 210,            // state index, MHz
    kLogContinuing = 211,       // state index, MHz
    kLogNotTestable = 212,      // state index, MHz
};

// The text of a number as it stands in the string table (with its format fields); empty for another
// number.
const wchar_t* VoltageLogText(int id);

// Texts without fields: 145, 152, 159, 209.
std::wstring FormatLogPlain(int id);
// 146, 147, 148, 150, 151, 154: "... FID: %2.1fx (%d MHz) ... %1.3fV ...".
std::wstring FormatLogFidVolts(int id, float multiplier, uint32_t mhz, float volts);
// 149: "... FID: %2.1fx (%d MHz)".
std::wstring FormatLogFid(int id, float multiplier, uint32_t mhz);
// 210, 211, 212: "... P-State %d (frequency %d ...".
std::wstring FormatLogState(int id, int stateIndex, uint32_t mhz);
// 153.
std::wstring FormatLogCooldown(int seconds);
// 155.
std::wstring FormatLogMaxTemperature(float celsius);
// 160, with the path put in as it is.
std::wstring FormatLogFileName(const std::wstring& path);

// The text of a separator line: 84 asterisks.
std::wstring LogSeparatorText();

// The stamp of a line: at most 128 characters; empty when the time cannot be formatted.
std::wstring FormatLogTimestamp(const std::tm* localTime);

// One whole line as written to the file and kept in the session's text.
std::wstring FormatLogLine(const std::wstring& timestamp, const std::wstring& text);

// The log file's name inside the documents folder.
inline constexpr const wchar_t* kVoltageLogFileName = L"cpu_stress_test_log.txt";

#endif
