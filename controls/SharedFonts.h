// The five fonts every dialog and page of the program shares, built once from the message-box font of the
// visual theme (the system's message font when no theme is active).
#ifndef TARNWICK_CONTROLS_SHAREDFONTS_H
#define TARNWICK_CONTROLS_SHAREDFONTS_H

#include <windows.h>

#include "platform/afx/afx.h"

extern CFont g_messageFont;  // the message-box font itself
extern CFont g_boldFont;     // weight 700
extern CFont g_mediumFont;   // weight 400, cell height 18
extern CFont g_largeFont;    // weight 400, cell height 20
extern CFont g_logFont;      // "Courier New", 10 points, weight 400

constexpr LONG kMediumFontHeight = 18;
constexpr LONG kLargeFontHeight = 20;
constexpr int kLogFontPoints = 10;

// The message-box font: the theme's (TMT_MSGBOXFONT of the "Button" theme data of the window) when a
// theme is active, else the message font of the system's non-client metrics.
LOGFONTW MessageBoxLogFont(HWND window);

// Builds the five fonts for the window's screen (called with the desktop window). A second call keeps
// the fonts of the first.
void CreateAppFonts(HWND window);

#endif
