// One running process as the application monitor keeps it: times, names and the texts of its list row.
#ifndef TARNWICK_ENGINE_POLICY_PROCESSRECORD_H
#define TARNWICK_ENGINE_POLICY_PROCESSRECORD_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/policy/ProcessListChanges.h"

class CProcessRecord {
public:
    CProcessRecord() = default;
    void CopyFrom(const CProcessRecord& source) { *this = source; }

    // Rebuilds the three time texts from the times.
    void UpdateTimeTexts();

    int pid = 0;
    uint64_t createTime = 0;  // 100 ns units
    uint64_t userTime = 0;
    uint64_t kernelTime = 0;
    std::wstring imageName;  // "Idle Time" for process id 0
    std::wstring fullPath;   // drive-letter path, the image name when the path cannot be had, empty when the
                             // process cannot be opened
    std::wstring pidText;
    std::wstring totalTimeText;
    std::wstring kernelTimeText;
    std::wstring userTimeText;
    int row = 0;      // list row index when the row was inserted
    int cpuRank = 0;  // last shown share of processor time, percent
};

using ProcessList = std::vector<CProcessRecord*>;

// Deletes every record and empties the list.
void ClearProcessList(ProcessList* list);

// The list as the monitor's comparison sees it; the views point into the records' names.
std::vector<ProcessView> ProcessViews(const ProcessList& list);

// Replaces a device prefix ("\Device\HarddiskVolume1\...") by its drive letter; 1 when the drive list could
// be read.
int DevicePathToDosPath(std::wstring* path);

std::wstring WidenAscii(const std::string& text);

#endif
