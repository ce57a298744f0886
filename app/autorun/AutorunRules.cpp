/*
 * Holds the fixed texts of both autostart entries and the pure functions that build or read their
 * variable parts. The same argument constant is written by RunValueData and looked for by
 * IsLogonStart, so the two stay in step.
 */
#include "app/autorun/AutorunRules.h"

#include <algorithm>
#include <cwctype>

const wchar_t kRunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValueName[] = L"ZANTO_Tarnwick";

const wchar_t kTaskFolder[] = L"\\";
const wchar_t kTaskName[] = L"Tarnwick";
const wchar_t kTaskAuthor[] = L"Brakmoorwell LLC";
const wchar_t kTaskNoTimeLimit[] = L"PT0S";
const wchar_t kTaskTriggerId[] = L"Trigger1";
const wchar_t kTaskStartBoundary[] = L"2005-01-01T12:05:00";
const wchar_t kTaskEndBoundary[] = L"2915-05-02T08:00:00";
const wchar_t kTaskUsersGroupSid[] = L"S-1-5-32-545";

const wchar_t kLogonStartArgument[] = L"/logon";

std::wstring RunValueData(const std::wstring& programPath)
{
    // The quotes keep a path with spaces in one piece, apart from the argument.
    return L"\"" + programPath + L"\" " + kLogonStartArgument;
}

bool IsLogonStart(const std::wstring& arguments)
{
    const std::wstring argument(kLogonStartArgument);
    size_t start = 0;
    while (start < arguments.size()) {
        // The last token has no blank after it, so npos is cut to the size: in "/x /LOGON" the
        // tokens are 0 to 2 and 3 to 9, and the second matches once lowered.
        const size_t end = std::min(arguments.find_first_of(L" \t", start), arguments.size());
        std::wstring token = arguments.substr(start, end - start);
        for (wchar_t& c : token)
            c = static_cast<wchar_t>(std::towlower(c));
        if (token == argument)
            return true;
        start = end + 1;
    }
    return false;
}

std::wstring FormatTaskDelay(int seconds)
{
    return L"PT" + std::to_wstring(seconds) + L"S";
}

bool ComSecurityUsable(int32_t hr)
{
    return hr >= 0 || hr == kRpcTooLate;
}
