// One running copy of the program per machine: a named mutex created at static construction (before the
// application object), and the hand-over by which a second copy shows the first one's window.
//
// Only administrators and SYSTEM may open the mutex, and a program without administrator rights can never
// make a copy end by making a mutex of that name first: the mutex lies in a private namespace bound to
// the Administrators group (Windows Vista and later). Where there is none, the global name is taken only
// when it is free or a copy's own (owned by administrators or SYSTEM); another's is passed over for the
// same name with a number added, in an order every copy follows, and with every name taken by others the
// copy runs without the lock.
#ifndef TARNWICK_APP_SINGLEINSTANCE_H
#define TARNWICK_APP_SINGLEINSTANCE_H

#include <windows.h>

class CSingleInstanceMutex {
public:
    // Creates (or opens) the unowned mutex of that global name and keeps the error code that creating it
    // reported.
    explicit CSingleInstanceMutex(const wchar_t* name);
    // Closes the handle; the object is destroyed last of the program's statics.
    ~CSingleInstanceMutex();
    CSingleInstanceMutex(const CSingleInstanceMutex&) = delete;
    CSingleInstanceMutex& operator=(const CSingleInstanceMutex&) = delete;

    // Names tried where there is no private namespace: the given one, then "<name>-1" to "<name>-8".
    static constexpr int kFallbackNames = 8;

    // Another copy of the program had created the mutex before this one.
    bool AlreadyExisted() const { return m_createError == ERROR_ALREADY_EXISTS; }
    DWORD CreateError() const { return m_createError; }

private:
    HANDLE m_handle = nullptr;
    HANDLE m_namespace = nullptr;
    DWORD m_createError = ERROR_SUCCESS;
};

// Asks the running copy to show its configuration window: WM_TRAYICON as a double-click on its icon, sent
// to the top-level dialog titled "Tarnwick". False when no such window exists (the first copy is still
// starting); nothing is shown then. The send is bounded, so a hung first copy cannot hold this one.
bool HandOverToRunningInstance();

#endif
