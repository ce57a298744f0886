#include "app/DebugLogFile.h"

#include "app/UserFile.h"
#include "engine/core/ICpuEngine.h"

bool SaveDebugLog(ICpuEngine& engine, const std::wstring& path)
{
    return SaveUserFile(path, engine.DebugLogText());
}
