#include "app/DesktopComposition.h"

#include <uxtheme.h>

namespace {

using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);
using DwmExtendFrameIntoClientAreaFn = HRESULT(WINAPI*)(HWND, const MARGINS*);

// The named export of dwmapi.dll for the length of one call.
class DwmFunction {
public:
    explicit DwmFunction(const char* name) : m_module(::LoadLibraryW(L"dwmapi.dll"))
    {
        if (m_module != nullptr)
            m_function = reinterpret_cast<void*>(::GetProcAddress(m_module, name));
    }
    ~DwmFunction()
    {
        if (m_module != nullptr)
            ::FreeLibrary(m_module);
    }
    DwmFunction(const DwmFunction&) = delete;
    DwmFunction& operator=(const DwmFunction&) = delete;

    template <class Fn>
    Fn As() const
    {
        return reinterpret_cast<Fn>(m_function);
    }

private:
    HMODULE m_module;
    void* m_function = nullptr;
};

}  // namespace

bool IsThemeActiveForButtons()
{
    HTHEME theme = ::OpenThemeData(::GetDesktopWindow(), L"Button");
    if (theme == nullptr)
        return false;
    ::CloseThemeData(theme);
    return true;
}

BOOL QueryCompositionEnabled()
{
    DwmFunction function("DwmIsCompositionEnabled");
    auto isEnabled = function.As<DwmIsCompositionEnabledFn>();
    BOOL enabled = FALSE;
    if (isEnabled == nullptr || FAILED(isEnabled(&enabled)))
        return FALSE;
    return enabled;
}

bool ExtendGlassAtBottom(HWND window, int bottom)
{
    DwmFunction function("DwmExtendFrameIntoClientArea");
    auto extend = function.As<DwmExtendFrameIntoClientAreaFn>();
    MARGINS margins{0, 0, 0, bottom};
    return extend != nullptr && SUCCEEDED(extend(window, &margins));
}
