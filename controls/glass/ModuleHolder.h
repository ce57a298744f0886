// One module handle loaded by name, kept in a heap cell of its own so that every state derived from a
// window's glass state can point at it without owning it. The glass subclassing keeps one for "dwmapi.dll"
// and one for "uxtheme.dll" (separate from the reference the themed buttons take at start-up); the main
// window asks the desktop window manager through one of its own.
#ifndef TARNWICK_CONTROLS_GLASS_MODULEHOLDER_H
#define TARNWICK_CONTROLS_GLASS_MODULEHOLDER_H

#include <windows.h>

struct ModuleHolder {
    HMODULE module;
};

// An empty holder (null module); null with the allocator's last error when it cannot be allocated.
ModuleHolder* NewModuleHolder();
// Loads the named module from the system folder into an empty holder; a holder that already holds a module
// fails with ERROR_ALREADY_INITIALIZED and loads nothing. FALSE with the last error on failure.
BOOL LoadModuleIntoHolder(ModuleHolder* holder, const wchar_t* name);
// "dwmapi.dll" into an empty holder (it exists from Windows Vista on).
BOOL LoadDwmApi(ModuleHolder* holder);
// Frees the module when the holder holds one, then the holder itself. Null does nothing.
void DeleteModuleHolder(ModuleHolder* holder);

#endif
