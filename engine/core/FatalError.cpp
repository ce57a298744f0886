#include "engine/core/FatalError.h"

#include <windows.h>

#include "engine/cpu/EngineTexts.h"
#include "engine/machine/DriverClient.h"

void FatalError(const wchar_t* text)
{
    // The driver service goes first, so that none is left however the message is answered.
    UninstallDriverService();
    MessageBoxW(nullptr, text, kFatalCaption, MB_ICONERROR);
    ExitProcess(static_cast<UINT>(-1));
}
