/*
 * Hands the engine's log text to SaveUserFile and returns its result.
 */
#include "app/DebugLogFile.h"

#include "engine/core/ICpuEngine.h"

SaveResult SaveDebugLog(ICpuEngine& engine, const std::wstring& path)
{
    return SaveUserFile(path, engine.DebugLogText());
}
