// CWinApp and CWinAppEx: the program's one application object, and the global helpers that reach it.
// The object registers itself on construction; AfxWinMain runs it: InitInstance, then the message
// loop (Run) when InitInstance returns TRUE, then ExitInstance.
#ifndef TARNWICK_AFX_CWINAPP_H
#define TARNWICK_AFX_CWINAPP_H

#include <windows.h>

#include <string>

#include "platform/afx/core/CObject.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const wchar_t* m_lpCmdLine = L"";
    int m_nCmdShow = SW_SHOWNORMAL;
    // The application's name: the one given to the constructor, else the program's file name without
    // its extension.
    const wchar_t* m_pszAppName = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The message loop of a program whose InitInstance returned TRUE; ends at WM_QUIT.
    virtual int Run();
    // Base: CWnd::WalkPreTranslateTree.
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWnd* GetMainWnd() const { return m_pMainWnd; }
    HICON LoadIcon(UINT id) const;

private:
    std::wstring m_appName;
};

class CWinAppEx : public CWinApp {
public:
    explicit CWinAppEx(BOOL resourceSmartUpdate = FALSE) : m_bResourceSmartUpdate(resourceSmartUpdate) {}
    BOOL m_bResourceSmartUpdate;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module whose resources the framework loads: the program itself unless set otherwise.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
const wchar_t* AfxGetAppName();
// The system's message box owned by the main window (or the active pop-up), captioned with the
// application's name.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
// What every modal loop does with a message before it is dispatched; TRUE when it was consumed.
BOOL AfxPreTranslateMessage(MSG* msg);
// Runs the application object; wWinMain returns its result.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

#endif
