/*
 * Registers window classes on demand and names each after its attributes, so equal requests share
 * one class. The lookup, the registration and the insertion run under one lock, which keeps two
 * threads from registering the same name.
 */
#include "platform/afx/core/AfxWndClass.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "platform/afx/core/CWinApp.h"

namespace {

std::mutex& ClassLock()
{
    static std::mutex lock;
    return lock;
}

// Names handed out so far; a set's elements never move, so their c_str() stays valid.
std::set<std::wstring>& RegisteredNames()
{
    static std::set<std::wstring> names;
    return names;
}

}  // namespace

const wchar_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    wchar_t name[96];
    // With CS_DBLCLKS (8) the name begins "TwAfx:8:", followed by the three handles.
    std::swprintf(name, sizeof name / sizeof name[0], L"TwAfx:%x:%p:%p:%p", classStyle,
                  static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard<std::mutex> guard(ClassLock());
    auto found = RegisteredNames().find(name);
    if (found != RegisteredNames().end())
        return found->c_str();
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSW existing{};
    // A class that exists in the module but is not in the set is adopted, because registering its
    // name again would fail.
    if (!::GetClassInfoW(instance, name, &existing)) {
        WNDCLASSW cls{};
        cls.style = classStyle;
        cls.lpfnWndProc = ::DefWindowProcW;
        cls.hInstance = instance;
        cls.hCursor = cursor;
        cls.hbrBackground = background;
        cls.hIcon = icon;
        cls.lpszClassName = name;
        // A failure is not remembered, so the next call tries again.
        if (!::RegisterClassW(&cls))
            return nullptr;
    }
    // Returns the set's copy; the local buffer ends with this call.
    return RegisteredNames().insert(name).first->c_str();
}

const wchar_t* AfxDefaultWndClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
}
