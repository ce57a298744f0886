#include "app/DebugLogFile.h"

#include "app/UserFile.h"
#include "engine/core/CpuEngine.h"

bool SaveDebugLog(CCpuEngine& engine, const std::wstring& path)
{
    return SaveUserFile(path, engine.DebugLogText());
}
