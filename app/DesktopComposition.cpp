/*
 * Each dwmapi question builds a DwmApi on the stack, asks through its holder and frees it on
 * return, so nothing is kept between calls; the theme question goes straight to uxtheme.
 */
#include "app/DesktopComposition.h"

#include <uxtheme.h>

#include "controls/glass/GlassBindings.h"
#include "controls/glass/ModuleHolder.h"

namespace {

// "dwmapi.dll" for the length of one question; empty where it does not exist (before Windows Vista).
class DwmApi {
public:
    DwmApi() : m_holder(NewModuleHolder())
    {
        if (m_holder != nullptr)
            LoadDwmApi(m_holder);
    }
    ~DwmApi() { DeleteModuleHolder(m_holder); }
    // A copy would delete the same holder a second time.
    DwmApi(const DwmApi&) = delete;
    DwmApi& operator=(const DwmApi&) = delete;
    ModuleHolder* Holder() const { return m_holder; }

private:
    ModuleHolder* m_holder;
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
    DwmApi dwmapi;
    return DwmIsCompositionEnabledDyn(dwmapi.Holder());
}

bool ExtendGlassAtBottom(HWND window, int bottom)
{
    DwmApi dwmapi;
    // MARGINS runs left, right, top, bottom, so only the last value is set.
    const MARGINS margins{0, 0, 0, bottom};
    return SUCCEEDED(DwmExtendFrameIntoClientAreaDyn(dwmapi.Holder(), window, &margins));
}
