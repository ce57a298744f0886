// dwmapi.dll of the tests: the desktop is composed when the test says so (SeamSetComposition, or the
// environment variable SEAM_COMPOSITION_VARIABLE at load), DwmExtendFrameIntoClientArea is recorded, and
// every other function is this Wine's own. Wine never composes the desktop, so without this seam no glass
// path of the program would ever run here.
#include <windows.h>

#include "tests/seams/SeamApi.h"

// The forwarded functions of the system DLL, filled when the seam is loaded.
#define SEAM_FORWARDS "tests/seams/dwmapi/DwmapiForwards.inc"
#include "tests/seams/SeamForwardTable.h"

namespace {

// What Windows answers when a frame is extended while the desktop is not composed.
constexpr HRESULT kCompositionDisabled = static_cast<HRESULT>(0x80263001);

volatile LONG g_composition = FALSE;
volatile LONG g_compositionQueries = 0;
volatile LONG g_extendFrameCalls = 0;
CRITICAL_SECTION g_lock;
HWND g_lastWindow = nullptr;
MARGINS g_lastMargins{};

bool CompositionFromEnvironment()
{
    wchar_t value[8] = {};
    return ::GetEnvironmentVariableW(SEAM_COMPOSITION_VARIABLE, value, 8) == 1 && value[0] == L'1';
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled)
{
    ::InterlockedIncrement(&g_compositionQueries);
    if (enabled == nullptr)
        return E_INVALIDARG;
    *enabled = g_composition ? TRUE : FALSE;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins)
{
    if (margins == nullptr)
        return E_INVALIDARG;
    ::EnterCriticalSection(&g_lock);
    ++g_extendFrameCalls;
    g_lastWindow = window;
    g_lastMargins = *margins;
    ::LeaveCriticalSection(&g_lock);
    return g_composition ? S_OK : kCompositionDisabled;
}

__declspec(dllexport) void WINAPI SeamSetComposition(BOOL enabled)
{
    ::InterlockedExchange(&g_composition, enabled ? TRUE : FALSE);
}

__declspec(dllexport) LONG WINAPI SeamCompositionQueries(void)
{
    return g_compositionQueries;
}

__declspec(dllexport) LONG WINAPI SeamExtendFrameCount(void)
{
    return g_extendFrameCalls;
}

__declspec(dllexport) BOOL WINAPI SeamLastExtendFrame(HWND* window, MARGINS* margins)
{
    ::EnterCriticalSection(&g_lock);
    const BOOL any = g_extendFrameCalls > 0;
    if (window != nullptr)
        *window = g_lastWindow;
    if (margins != nullptr)
        *margins = g_lastMargins;
    ::LeaveCriticalSection(&g_lock);
    return any;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        ::InitializeCriticalSection(&g_lock);
        g_composition = CompositionFromEnvironment() ? TRUE : FALSE;
        ResolveForwards(LoadSystemCopy(instance, L"dwmapi.dll", L"wine-dwmapi.dll"), kForwards,
                        sizeof kForwards / sizeof kForwards[0]);
    }
    return TRUE;
}

}  // extern "C"
