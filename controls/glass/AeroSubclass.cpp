/*
 * Attaches glass window procedures to a window's controls and keeps each control's state in a
 * window property. The entry builds the state that owns the two module holders, hangs it on the
 * window and enumerates the children; the class table picks the installer for each child. An
 * installer finds its row, requires an attached parent, copies the parent's state onto the
 * control, swaps the procedure and then goes on to the inner controls that the row names. Parents
 * must therefore be attached before their children. Detaching puts the saved procedure back and
 * frees the control's copy.
 */
#include "controls/glass/AeroSubclass.h"

#include <cwchar>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/GlassBindings.h"

const wchar_t kAeroSubclassProperty[] = L"AeroAutoSubclass";
const wchar_t kAeroRedrawMessageName[] = L"AeroAutoSubclassRedraw";

namespace {

// The entry enumerates every class of the table.
constexpr DWORD kAllClasses = 0x7FFE;
// The class name buffer of the enumeration: longer names are cut to 17 characters.
constexpr int kClassNameChars = 18;

using Installer = BOOL (*)(HWND);

// One row of the class table: the class name (compared exactly, with case), its bit in the class mask, its
// installer and procedure, the flag the installer adds to the control's state, and the class of the
// control's direct children that the installer attaches afterwards with the follow-up installer.
struct ClassRow {
    const wchar_t* name;
    // ComboBox and ComboBoxEx32 share the bit 0x0080, so a mask admits or leaves out both
    // together.
    DWORD mask;
    Installer installer;
    WNDPROC procedure;
    DWORD flag;
    const wchar_t* followUpClass;
    Installer followUp;
};

// In the order in which a child's class name is compared; the first equal name decides.
const ClassRow kClassTable[] = {
    {L"ComboBox", 0x0080, AeroSubclassComboBox, AeroComboBoxProc, ASF_EDIT_REPAINT, L"Edit", AeroSubclassEdit},
    {L"ComboBoxEx32", 0x0080, AeroSubclassComboBoxEx, AeroComboBoxExProc, 0, L"ComboBox", AeroSubclassComboBox},
    {L"SysAnimate32", 0x0100, AeroSubclassAnimate, AeroAnimateProc, 0, nullptr, nullptr},
    {L"Edit", 0x0040, AeroSubclassEdit, AeroEditProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"ListBox", 0x0008, AeroSubclassListBox, AeroListBoxProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"Static", 0x0002, AeroSubclassStatic, AeroStaticProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"SysListView32", 0x0010, AeroSubclassListView, AeroListViewProc, ASF_EDIT_REPAINT, L"SysHeader32",
     AeroSubclassHeader},
    {L"SysHeader32", 0x0020, AeroSubclassHeader, AeroHeaderProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"Button", 0x0004, AeroSubclassButton, AeroButtonProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"msctls_trackbar32", 0x0200, AeroSubclassTrackBar, AeroTrackBarProc, 0, nullptr, nullptr},
    {L"msctls_updown32", 0x0400, AeroSubclassUpDown, AeroUpDownProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"SysIPAddress32", 0x0800, AeroSubclassIPAddress, AeroIPAddressProc, ASF_EDIT_REPAINT, L"Edit",
     AeroSubclassEdit},
    {L"SysDateTimePick32", 0x1000, AeroSubclassDateTimePick, AeroDateTimePickProc, ASF_EDIT_REPAINT, nullptr, nullptr},
    {L"SysTreeView32", 0x2000, AeroSubclassTreeView, AeroTreeViewProc, 0, nullptr, nullptr},
    {L"msctls_progress32", 0x4000, AeroSubclassProgress, AeroProgressProc, 0, nullptr, nullptr},
};

const ClassRow& RowOf(Installer installer)
{
    for (const ClassRow& row : kClassTable)
        if (row.installer == installer)
            return row;
    return kClassTable[0];  // every installer has its row
}

struct EnumContext {
    DWORD* errorCode;
    DWORD classMask;
    HWND window;
};

// Direct children of the entry's window, untagged, of a class in the table get their procedure; a failing
// installer stops nothing. Grandchildren are reached only through the installers' follow-ups.
BOOL CALLBACK AeroEnumChildProc(HWND child, LPARAM param)
{
    auto* context = reinterpret_cast<EnumContext*>(param);
    if (*context->errorCode != 0)
        return TRUE;
    if (::GetParent(child) != context->window)
        return TRUE;
    // The tag is read only at this moment, so a control must carry it before the entry runs.
    if (::GetWindowLongPtrW(child, GWLP_USERDATA) == kAeroPassOverTag)
        return TRUE;
    // The longest names in the table, such as msctls_progress32, have 17 characters and just fit
    // with the terminator. A longer name in the table could never match unless this buffer grew.
    wchar_t name[kClassNameChars] = {};
    if (::GetClassNameW(child, name, kClassNameChars) == 0)
        return TRUE;
    for (const ClassRow& row : kClassTable) {
        if (std::wcscmp(row.name, name) == 0) {
            if (row.mask & context->classMask)
                row.installer(child);
            break;
        }
    }
    return TRUE;
}

struct FollowUp {
    const ClassRow* row;
    // Each matching descendant overwrites this, so the last one decides what the installer
    // answers.
    BOOL result;
};

// Only the first characters of a descendant's class name, as many as the follow-up class has, take part.
BOOL CALLBACK FollowUpProc(HWND descendant, LPARAM param)
{
    auto* followUp = reinterpret_cast<FollowUp*>(param);
    // For Edit the length is 4 and GetClassNameW may write 5 characters with the terminator, so a
    // descendant of class EditBox is read as Edit and matches.
    const size_t length = std::wcslen(followUp->row->followUpClass);
    wchar_t name[32] = {};
    if (::GetClassNameW(descendant, name, static_cast<int>(length + 1)) != 0 &&
        std::wcscmp(name, followUp->row->followUpClass) == 0)
        followUp->result = followUp->row->followUp(descendant);
    return TRUE;
}

BOOL InstallRow(const ClassRow& row, HWND control)
{
    if (control == nullptr || !::IsWindow(control)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND parent = ::GetParent(control);
    if (parent == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const AeroSubclassState* parentState = AeroStateOf(parent);
    if (parentState == nullptr) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The control is attached first because the follow-up installers look up its state as their
    // parent's; in the other order they would fail with ERROR_FILE_NOT_FOUND.
    if (!AttachAeroSubclass(control, parentState, row.procedure, row.flag))
        return FALSE;
    if (row.followUpClass == nullptr)
        return TRUE;
    // The result starts as TRUE, so a control without matching descendants succeeds. A failed
    // follow-up makes the installer answer FALSE although the control itself stays attached.
    FollowUp followUp{&row, TRUE};
    ::EnumChildWindows(control, FollowUpProc, reinterpret_cast<LPARAM>(&followUp));
    return followUp.result;
}

}  // namespace

AeroSubclassState* AeroStateOf(HWND window)
{
    return window != nullptr ? static_cast<AeroSubclassState*>(::GetPropW(window, kAeroSubclassProperty)) : nullptr;
}

// The local error drives the whole sequence: each step runs only while it is 0, and the flags
// record what has to be undone. Once everything has succeeded, the state and both holders belong
// to the window's property.
BOOL AeroAutoSubclass(HWND window)
{
    if (window == nullptr || !::IsWindow(window)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Registering the same name again gives the same number, from 0xC000 to 0xFFFF, the range of
    // registered window messages. Nothing has been allocated yet, so a failure can return at once.
    const UINT redrawMessage = ::RegisterClipboardFormatW(kAeroRedrawMessageName);
    if (redrawMessage == 0)
        return FALSE;

    DWORD error = 0;
    EnumContext context{&error, kAllClasses, window};
    ModuleHolder* dwmapi = NewModuleHolder();
    ModuleHolder* uxtheme = NewModuleHolder();
    AeroSubclassState* state = nullptr;
    bool paintInitialised = false;
    bool propertySet = false;
    if (dwmapi == nullptr || uxtheme == nullptr)
        error = ERROR_NOT_ENOUGH_MEMORY;
    if (error == 0) {
        state = static_cast<AeroSubclassState*>(::LocalAlloc(LPTR, sizeof(AeroSubclassState)));
        if (state == nullptr)
            error = ::GetLastError();
    }
    // Before Windows Vista there is no dwmapi.dll, and the entry ends here.
    if (error == 0 && !LoadDwmApi(dwmapi))
        error = ::GetLastError();
    if (error == 0 && !LoadModuleIntoHolder(uxtheme, L"uxtheme.dll"))
        error = ::GetLastError();
    if (error == 0) {
        const HRESULT initialised = BufferedPaintInitDyn(uxtheme);
        if (FAILED(initialised))
            error = static_cast<DWORD>(initialised);
        else
            paintInitialised = true;
    }
    if (error == 0) {
        if (::SetPropW(window, kAeroSubclassProperty, state))
            propertySet = true;
        else
            error = ::GetLastError();
    }
    if (error == 0) {
        // The state must be complete before the enumeration starts, because the installers find it
        // through the property and copy its holders and message number into the control's state.
        state->dwmapi = dwmapi;
        state->uxtheme = uxtheme;
        state->redrawMessage = redrawMessage;
        // A window without children makes EnumChildWindows answer FALSE with whatever last error an earlier
        // call left (this Wine sets ERROR_INVALID_WINDOW_HANDLE itself): no children is no failure.
        ::SetLastError(ERROR_SUCCESS);
        if (!::EnumChildWindows(window, AeroEnumChildProc, reinterpret_cast<LPARAM>(&context)) &&
            ::GetWindow(window, GW_CHILD) != nullptr)
            error = ::GetLastError();
    }
    if (error == 0)
        return TRUE;

    if (propertySet)
        ::RemovePropW(window, kAeroSubclassProperty);
    DeleteModuleHolder(dwmapi);
    // Ending buffered painting needs uxtheme.dll, so it comes before that module's holder is
    // deleted.
    if (paintInitialised)
        BufferedPaintUnInitDyn(uxtheme);
    DeleteModuleHolder(uxtheme);
    if (state != nullptr)
        ::LocalFree(state);
    ::SetLastError(error);
    return FALSE;
}

BOOL AttachAeroSubclass(HWND control, const AeroSubclassState* parentState, WNDPROC procedure, DWORD flag)
{
    if (control == nullptr || procedure == nullptr || parentState == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A second attach would save the glass procedure as its own previous one, and passing a
    // message on would then call itself without end.
    if (AeroStateOf(control) != nullptr) {
        ::SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    auto* state = static_cast<AeroSubclassState*>(::LocalAlloc(LPTR, sizeof(AeroSubclassState)));
    if (state == nullptr)
        return FALSE;
    *state = *parentState;
    state->flags |= flag;
    // -1 stands for nothing recorded yet; a track bar at position 0 therefore counts as moved at
    // the first comparison.
    state->cachedFirst = -1;
    state->cachedSecond = -1;
    // The parent's playback record is the parent's; a control never owns what it did not create.
    state->animation = nullptr;
    if (!::SetPropW(control, kAeroSubclassProperty, state)) {
        const DWORD error = ::GetLastError();
        ::LocalFree(state);
        ::SetLastError(error);
        return FALSE;
    }
    ::SetLastError(ERROR_SUCCESS);
    // The procedure is swapped only after the property is in place, since it looks for its state
    // on every message. A window always has a procedure, so 0 means failure, and the last error
    // was cleared to make the one read below belong to this call.
    const LONG_PTR previous = ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    if (previous == 0) {
        const DWORD error = ::GetLastError();
        ::RemovePropW(control, kAeroSubclassProperty);
        ::LocalFree(state);
        ::SetLastError(error);
        return FALSE;
    }
    state->previousProc = reinterpret_cast<WNDPROC>(previous);
    return TRUE;
}

// The previous procedure returns first, so no message can reach the glass procedure without a
// state, and the state is freed last. The caller's pointer is invalid afterwards; the module
// holders are left alone, as a control does not own them.
BOOL DetachAeroSubclass(AeroSubclassState* state, HWND control)
{
    if (state != nullptr)
        ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->previousProc));
    ::RemovePropW(control, kAeroSubclassProperty);
    if (state != nullptr)
        ::LocalFree(state);
    return TRUE;
}

BOOL AeroSubclassComboBox(HWND control)
{
    return InstallRow(RowOf(AeroSubclassComboBox), control);
}

// A follow-up runs the full installer of the inner class, so this one reaches three levels: the
// ComboBoxEx32, its ComboBox and the Edit in that.
BOOL AeroSubclassComboBoxEx(HWND control)
{
    return InstallRow(RowOf(AeroSubclassComboBoxEx), control);
}

BOOL AeroSubclassAnimate(HWND control)
{
    return InstallRow(RowOf(AeroSubclassAnimate), control);
}

BOOL AeroSubclassEdit(HWND control)
{
    return InstallRow(RowOf(AeroSubclassEdit), control);
}

BOOL AeroSubclassListBox(HWND control)
{
    return InstallRow(RowOf(AeroSubclassListBox), control);
}

BOOL AeroSubclassStatic(HWND control)
{
    return InstallRow(RowOf(AeroSubclassStatic), control);
}

BOOL AeroSubclassListView(HWND control)
{
    return InstallRow(RowOf(AeroSubclassListView), control);
}

BOOL AeroSubclassHeader(HWND control)
{
    return InstallRow(RowOf(AeroSubclassHeader), control);
}

BOOL AeroSubclassButton(HWND control)
{
    return InstallRow(RowOf(AeroSubclassButton), control);
}

BOOL AeroSubclassTrackBar(HWND control)
{
    return InstallRow(RowOf(AeroSubclassTrackBar), control);
}

BOOL AeroSubclassUpDown(HWND control)
{
    return InstallRow(RowOf(AeroSubclassUpDown), control);
}

// The address control holds four Edit fields, so the follow-up runs four times and the answer is
// that of the last.
BOOL AeroSubclassIPAddress(HWND control)
{
    return InstallRow(RowOf(AeroSubclassIPAddress), control);
}

BOOL AeroSubclassDateTimePick(HWND control)
{
    return InstallRow(RowOf(AeroSubclassDateTimePick), control);
}

BOOL AeroSubclassTreeView(HWND control)
{
    return InstallRow(RowOf(AeroSubclassTreeView), control);
}

BOOL AeroSubclassProgress(HWND control)
{
    return InstallRow(RowOf(AeroSubclassProgress), control);
}
