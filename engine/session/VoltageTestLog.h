// The voltage-test log: every line in memory (the whole text of the process's sessions) and, while a file
// is open, appended to "cpu_stress_test_log.txt" in the system code page and written line by line.
//
// The lock guards the text and the file only for the moment of a change or a copy; callers notify the user
// interface with the copy they get back, after the lock is released.
#ifndef TARNWICK_ENGINE_SESSION_VOLTAGETESTLOG_H
#define TARNWICK_ENGINE_SESSION_VOLTAGETESTLOG_H

#include <windows.h>

#include <string>

class CVoltageTestLog {
public:
    CVoltageTestLog();
    ~CVoltageTestLog();
    CVoltageTestLog(const CVoltageTestLog&) = delete;
    CVoltageTestLog& operator=(const CVoltageTestLog&) = delete;

    // Closes a file still open, then opens path with writing by others denied: a fresh file, or for a
    // resumed run the existing one for appending, and with reload its whole text is first added to the
    // text in memory. The file is never opened through a link (platform/system/NoLinkFile.h). False when
    // the file could not be opened or is no plain file of its own there (lines then go to the text only).
    bool Open(const std::wstring& path, bool append, bool reload);
    void Close();
    bool IsOpen() const;

    // Appends one stamped line; returns a copy of the whole text after it.
    std::wstring WriteLine(const std::wstring& text);
    std::wstring Text() const;

private:
    mutable CRITICAL_SECTION m_lock;
    std::wstring m_text;
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

// The local time now, as a line's stamp.
std::wstring LocalLogTimestamp();

#endif
