// One running copy of the program per machine: a named mutex created at static construction (before the
// application object), and the hand-over by which a second copy shows the first one's window.
#ifndef TARNWICK_APP_SINGLEINSTANCE_H
#define TARNWICK_APP_SINGLEINSTANCE_H

#include <windows.h>

class CSingleInstanceMutex {
public:
    // Creates (or opens) the unowned mutex and keeps the error code that creating it reported.
    explicit CSingleInstanceMutex(const wchar_t* name);
    // Closes the handle; the object is destroyed last of the program's statics.
    ~CSingleInstanceMutex();
    CSingleInstanceMutex(const CSingleInstanceMutex&) = delete;
    CSingleInstanceMutex& operator=(const CSingleInstanceMutex&) = delete;

    // Another copy of the program had created the mutex before this one.
    bool AlreadyExisted() const { return m_createError == ERROR_ALREADY_EXISTS; }
    DWORD CreateError() const { return m_createError; }

private:
    HANDLE m_handle;
    DWORD m_createError;
};

// Asks the running copy to show its configuration window: WM_TRAYICON as a double-click on its icon, sent
// to the top-level dialog titled "Tarnwick". False when no such window exists (the first copy is still
// starting); nothing is shown then. The send is bounded, so a hung first copy cannot hold this one.
bool HandOverToRunningInstance();

#endif
