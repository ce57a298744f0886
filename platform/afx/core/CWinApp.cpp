/*
 * Keeps a process-wide pointer to the application object, starts that object and pumps its
 * messages. An object must have been constructed before AfxWinMain runs, since the start values,
 * InitInstance and Run are all reached through the pointer. The helpers for main window, instance
 * and name read the same pointer and fall back to null, the program's module or an empty name
 * without it.
 */
#include "platform/afx/core/CWinApp.h"

#include "platform/afx/core/CWnd.h"

namespace {

CWinApp* g_app = nullptr;
HINSTANCE g_resourceHandle = nullptr;

}  // namespace

CWinApp::CWinApp(const wchar_t* appName)
{
    g_app = this;
    m_hInstance = ::GetModuleHandleW(nullptr);
    if (appName) {
        m_appName = appName;
    } else {
        wchar_t path[MAX_PATH] = {};
        DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        // A length of MAX_PATH means the path was cut off, and the name is left empty. Otherwise a
        // path ending in \tool.exe loses its folders first and then its extension, leaving "tool";
        // in that order a dot in a folder name does no harm.
        std::wstring name(path, length < MAX_PATH ? length : 0);
        size_t slash = name.find_last_of(L"\\/:");
        if (slash != std::wstring::npos)
            name.erase(0, slash + 1);
        size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos)
            name.erase(dot);
        m_appName = name;
    }
    // Points into m_appName, so it is set after the last assignment and that string must not
    // change later.
    m_pszAppName = m_appName.c_str();
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    return CWnd::WalkPreTranslateTree(msg);
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance)
{
    g_resourceHandle = instance;
}

const wchar_t* AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : L"";
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT)
{
    HWND owner = CWnd::GetSafeOwner(nullptr);
    return ::MessageBoxW(owner, text, AfxGetAppName(), type);
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    if (g_app)
        return g_app->PreTranslateMessage(msg);
    return CWnd::WalkPreTranslateTree(msg);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine ? commandLine : L"";
    app->m_nCmdShow = show;
    // A refused start still destroys a main window that was already made and ends through
    // ExitInstance, without entering the loop.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
