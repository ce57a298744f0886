// Saving the engine's debug log to a file the user chose (the About page's "Write debug log to file").
// The path is taken as it is, wide and of any length; a file that cannot be created or written is
// reported, never shown as saved.
#ifndef TARNWICK_APP_DEBUGLOGFILE_H
#define TARNWICK_APP_DEBUGLOGFILE_H

#include <string>

class ICpuEngine;

// Writes the log into the file (created or replaced). True when all of it reached the file; false when
// the file could not be opened (a folder that does not exist, no permission) or a write failed, and then
// the caller shows its error.
bool SaveDebugLog(ICpuEngine& engine, const std::wstring& path);

#endif
