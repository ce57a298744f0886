// Program entry point.
#include <windows.h>

#include <string>

#include "platform/virtual/VirtualLaptopStartup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The machine is chosen before anything uses it: the virtual laptop when TARNWICK_VIRTUAL_LAPTOP names
    // one of its profiles, otherwise the real computer.
    std::wstring error;
    if (!InstallVirtualLaptopFromEnvironment(&error)) {
        MessageBoxW(nullptr, error.c_str(), L"Tarnwick", MB_OK | MB_ICONERROR);
        return 1;
    }
    return 0;
}
