/*
 * Keeps the display texts and the lifetime of process records, and passes their wide strings to
 * code that works with char16_t. ProcessViews lends the records' data to the list comparison, and
 * DevicePathToDosPath gathers the drive mappings that ReplaceDevicePrefix needs.
 */
#include "engine/policy/ProcessRecord.h"

#include <windows.h>

#include "engine/policy/ProcessSnapshot.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows paths are UTF-16");

std::wstring WidenAscii(const std::string& text)
{
    // Each char is widened by itself, without a code page, which is enough for the digits and
    // colons of the time texts.
    return std::wstring(text.begin(), text.end());
}

void CProcessRecord::UpdateTimeTexts()
{
    // The total is formatted from the sum, not from the two texts: 0.6 s and 0.6 s show as 1
    // second, though each part shows 0.
    totalTimeText = WidenAscii(FormatFileTimeHms(kernelTime + userTime));
    kernelTimeText = WidenAscii(FormatFileTimeHms(kernelTime));
    userTimeText = WidenAscii(FormatFileTimeHms(userTime));
}

void ClearProcessList(ProcessList* list)
{
    for (CProcessRecord* r : *list)
        delete r;
    list->clear();
}

std::vector<ProcessView> ProcessViews(const ProcessList& list)
{
    std::vector<ProcessView> views;
    views.reserve(list.size());
    for (const CProcessRecord* r : list) {
        ProcessView v;
        v.pid = r->pid;
        v.createTime = r->createTime;
        v.imageName = std::u16string_view(reinterpret_cast<const char16_t*>(r->imageName.data()), r->imageName.size());
        v.userTime = r->userTime;
        v.kernelTime = r->kernelTime;
        views.push_back(v);
    }
    return views;
}

int DevicePathToDosPath(std::wstring* path)
{
    wchar_t drives[512];
    const DWORD n = GetLogicalDriveStringsW(ARRAYSIZE(drives) - 1, drives);
    // When the buffer is too small, the call returns the size it needs instead of failing with 0.
    if (n == 0 || n >= ARRAYSIZE(drives))
        return 0;
    std::vector<DriveMapping> mappings;
    // The drives follow one another as "C:\", "D:\", each with its own terminator, and an empty
    // string ends the list.
    for (const wchar_t* d = drives; *d != L'\0'; d += wcslen(d) + 1) {
        // QueryDosDeviceW wants the drive without its trailing backslash.
        const wchar_t name[3] = {d[0], L':', L'\0'};
        wchar_t target[MAX_PATH];
        if (QueryDosDeviceW(name, target, MAX_PATH) == 0)
            continue;
        mappings.emplace_back(std::u16string(reinterpret_cast<const char16_t*>(name)),
                              std::u16string(reinterpret_cast<const char16_t*>(target)));
    }
    std::u16string p(reinterpret_cast<const char16_t*>(path->c_str()), path->size());
    if (ReplaceDevicePrefix(&p, mappings))
        path->assign(reinterpret_cast<const wchar_t*>(p.c_str()), p.size());
    return 1;
}
