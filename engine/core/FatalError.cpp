#include "engine/core/FatalError.h"

#include <windows.h>

#include "engine/cpu/EngineTexts.h"

void FatalError(const wchar_t* text)
{
    MessageBoxW(nullptr, text, kFatalCaption, MB_ICONERROR);
    ExitProcess(static_cast<UINT>(-1));
}
