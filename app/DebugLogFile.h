// Saving the engine's debug log to a file the user chose (the About page's "Write debug log to file").
// The path is taken as it is, wide and of any length; a file that cannot be created or written is
// reported, never shown as saved.
#ifndef TARNWICK_APP_DEBUGLOGFILE_H
#define TARNWICK_APP_DEBUGLOGFILE_H

#include <string>

#include "app/UserFile.h"

class ICpuEngine;

// Writes the log into the file (created or replaced). Saved when all of it reached the file; otherwise the
// file could not be made (a folder that does not exist, no permission), a write failed, or the folder is no
// folder to trust (a link on the way, or put aside meanwhile), and then the caller shows its error.
SaveResult SaveDebugLog(ICpuEngine& engine, const std::wstring& path);

#endif
