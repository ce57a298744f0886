/*
 * Keeps a module handle in a heap cell, from an empty holder through one load to its release. The
 * holder owns the module, so pointers to it must not be used after DeleteModuleHolder.
 */
#include "controls/glass/ModuleHolder.h"
#include "platform/system/SystemLibrary.h"

ModuleHolder* NewModuleHolder()
{
    // LPTR zeroes the memory; the load relies on that null to recognise an empty holder.
    return static_cast<ModuleHolder*>(::LocalAlloc(LPTR, sizeof(ModuleHolder)));
}

BOOL LoadModuleIntoHolder(ModuleHolder* holder, const wchar_t* name)
{
    if (holder == nullptr || name == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (holder->module != nullptr) {
        ::SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    holder->module = LoadSystemLibrary(name);
    return holder->module != nullptr;
}

BOOL LoadDwmApi(ModuleHolder* holder)
{
    return LoadModuleIntoHolder(holder, L"dwmapi.dll");
}

void DeleteModuleHolder(ModuleHolder* holder)
{
    if (holder == nullptr)
        return;
    if (holder->module != nullptr)
        ::FreeLibrary(holder->module);
    ::LocalFree(holder);
}
