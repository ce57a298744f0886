// Ending the process on a condition the engine cannot recover from: the driver service is removed, then a
// message box without owner, caption "Fatal Error", then exit code -1. Called only before any engine thread exists.
#ifndef TARNWICK_ENGINE_CORE_FATALERROR_H
#define TARNWICK_ENGINE_CORE_FATALERROR_H

[[noreturn]] void FatalError(const wchar_t* text);

#endif
