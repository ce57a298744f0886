#include "controls/ControlLibraryClasses.h"

#include "controls/charts/C2DPushGraph.h"
#include "controls/buttons/CButtonVE2.h"
#include "controls/buttons/CButtonVE2_Image.h"
#include "controls/buttons/CButtonVE2_Menu.h"
#include "controls/buttons/CButtonVE2_Task.h"

namespace {

// The class window procedure of a control class: at WM_NCCREATE the window gets a new object of the
// class, which from then on receives every message and passes what it leaves back here. A window that
// an object creates through its own Create is already bound and gets no second object.
template <class Control>
LRESULT CALLBACK ControlClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE && !CWnd::FromHandlePermanent(hwnd)) {
        auto* control = new Control;
        if (!control->SubclassWindow(hwnd)) {
            delete control;
            return FALSE;
        }
        // WM_NCCREATE goes on through the object to the default processing, which stores the window text
        // given at creation (the text the button paints).
        return AfxWndProc(hwnd, msg, wParam, lParam);
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

BOOL RegisterVEWindowClass(WNDPROC procedure, LPCWSTR name)
{
    WNDCLASSW cls{};
    cls.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = procedure;
    cls.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    cls.lpszClassName = name;
    return ::RegisterClassW(&cls) != 0;
}

BOOL RegisterPushGraphClass()
{
    return C2DPushGraph::RegisterWindowClass();
}

BOOL RegisterButtonVE2Class()
{
    return RegisterVEWindowClass(ControlClassProc<CButtonVE2>, L"CButtonVE2");
}

BOOL RegisterButtonVE2ImageClass()
{
    return RegisterVEWindowClass(ControlClassProc<CButtonVE2_Image>, L"CButtonVE2_Image");
}

BOOL RegisterButtonVE2MenuClass()
{
    return RegisterVEWindowClass(ControlClassProc<CButtonVE2_Menu>, L"CButtonVE2_Menu");
}

BOOL RegisterButtonVE2TaskClass()
{
    return RegisterVEWindowClass(ControlClassProc<CButtonVE2_Task>, L"CButtonVE2_Task");
}

bool RegisterControlLibraryClasses()
{
    // One line per class; the history graph's registration goes first.
    bool all = true;
    all = RegisterPushGraphClass() && all;
    all = RegisterButtonVE2Class() && all;
    all = RegisterButtonVE2ImageClass() && all;
    all = RegisterButtonVE2MenuClass() && all;
    all = RegisterButtonVE2TaskClass() && all;
    return all;
}
