// One save of a file at a place the user chose, step by step. Open holds the target's folder (opened once,
// checked by its handle to be a plain folder at the path asked for, and not to be renamed meanwhile) and
// makes a temporary file of a name nobody can foresee inside it, relative to that handle. Write puts all the
// bytes into it and flushes them. Finish checks that the folder's path still leads to the held folder, then
// gives the temporary file the target's name in that folder by its handle, replacing a file of that name
// whole. A link at the target's own name is replaced, not followed. Whatever fails, the temporary file is
// removed (by its handle) and the target is as it was.
#ifndef TARNWICK_APP_CUSERFILESAVE_H
#define TARNWICK_APP_CUSERFILESAVE_H

#include <windows.h>

#include <string>

#include "app/UserFile.h"
#include "platform/system/RandomNumber.h"

class CUserFileSave {
public:
    // The temporary file's name is the target's, a dot, 16 hexadecimal digits of a number from random (the
    // system's random source; a test gives one it can foresee) and ".tmp".
    explicit CUserFileSave(bool (*random)(uint64_t*) = RandomNumber) : m_random(random) {}
    ~CUserFileSave();
    CUserFileSave(const CUserFileSave&) = delete;
    CUserFileSave& operator=(const CUserFileSave&) = delete;

    // Each step is taken only after the one before it succeeded; false when it failed (Result says how).
    bool Open(const std::wstring& path);
    bool Write(const std::string& bytes);
    bool Finish();

    // Saved once Finish succeeded; until then, or after a failed step, why the file is not saved.
    SaveResult Result() const { return m_result; }

private:
    bool Fail(SaveResult why);
    void Close();

    bool (*m_random)(uint64_t*);
    std::wstring m_folderPath;
    std::wstring m_name;
    HANDLE m_folder = INVALID_HANDLE_VALUE;
    HANDLE m_temporary = INVALID_HANDLE_VALUE;
    SaveResult m_result = SaveResult::NotWritten;
};

#endif
