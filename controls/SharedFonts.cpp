/*
 * Builds the program's shared fonts as variations of one base font. MessageBoxLogFont asks the
 * visual theme first and falls back to the system metrics; CreateAppFonts copies that description,
 * changes weight, height or face, and creates the global fonts. Code that uses the globals needs
 * CreateAppFonts to have run first.
 */
#include "controls/SharedFonts.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <cstddef>
#include <cwchar>

CFont g_messageFont;
CFont g_boldFont;
CFont g_mediumFont;
CFont g_largeFont;
CFont g_logFont;

namespace {

constexpr LONG kBoldWeight = 700;
constexpr LONG kNormalWeight = 400;
constexpr int kPointsPerInch = 72;

}  // namespace

LOGFONTW MessageBoxLogFont(HWND window)
{
    LOGFONTW font{};
    if (HTHEME theme = ::OpenThemeData(window, L"Button")) {
        // The result is kept so that the theme handle is closed on both outcomes before the
        // function returns or falls through to the system metrics.
        const HRESULT result = ::GetThemeSysFont(theme, TMT_MSGBOXFONT, &font);
        ::CloseThemeData(theme);
        if (SUCCEEDED(result))
            return font;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Without the older structure's size some systems refuse; the font sits at the same place.
        metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    }
    return metrics.lfMessageFont;
}

void CreateAppFonts(HWND window)
{
    // The message font alone stands for the whole set, so it is the one tested.
    if (g_messageFont.GetSafeHandle() != nullptr)
        return;
    const LOGFONTW base = MessageBoxLogFont(window);
    g_messageFont.CreateFontIndirect(&base);

    LOGFONTW bold = base;
    bold.lfWeight = kBoldWeight;
    g_boldFont.CreateFontIndirect(&bold);

    LOGFONTW medium = base;
    medium.lfWeight = kNormalWeight;
    // A positive height means the full cell height, whereas a negative one means the character
    // height without internal leading.
    medium.lfHeight = kMediumFontHeight;
    g_mediumFont.CreateFontIndirect(&medium);

    LOGFONTW large = base;
    large.lfWeight = kNormalWeight;
    large.lfHeight = kLargeFontHeight;
    g_largeFont.CreateFontIndirect(&large);

    LOGFONTW log = base;
    log.lfWeight = kNormalWeight;
    HDC screen = ::GetDC(nullptr);
    const int pixelsPerInch = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // At 96 pixels per inch, 10 points give 10 * 96 / 72, rounded to 13, hence a height of -13; at
    // 144 they give -20.
    log.lfHeight = -::MulDiv(kLogFontPoints, pixelsPerInch, kPointsPerInch);
    ::lstrcpynW(log.lfFaceName, L"Courier New", LF_FACESIZE);
    g_logFont.CreateFontIndirect(&log);
}
