#include "app/autorun/AutorunRules.h"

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

std::wstring FormatTaskDelay(int seconds)
{
    return L"PT" + std::to_wstring(seconds) + L"S";
}

bool ComSecurityUsable(int32_t hr)
{
    return hr >= 0 || hr == kRpcTooLate;
}
