/*
 * Binds objects to system windows and turns window messages into virtual calls. A process-wide map
 * leads from handle to object; SubclassWindow enters the object there and installs AfxWndProc,
 * which finds it again and runs WindowProc, OnWndMsg and the handler, with DefWindowProc for what
 * is left. CreateEx reaches the same binding through a thread hook while the window is being made.
 * Parents offer control messages to the bound child before handling them. Modal loops count their
 * depth per thread to free temporary wrappers, and WM_NCDESTROY undoes the binding before
 * PostNcDestroy runs.
 */
#include "platform/afx/core/CWnd.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/afx/core/AfxWndClass.h"
#include "platform/afx/dialogs/CDataExchange.h"
#include "platform/afx/menus/CMenu.h"
#include "platform/afx/core/CWinApp.h"
#include "platform/afx/core/TempObjects.h"

namespace {

// The handle map: window handle → the object bound to it. One map for the process, so that an object
// can be found from any thread (a window still runs its messages on its own thread).
std::mutex& MapLock()
{
    // A local static is built on first use, so the lock is ready even for objects that are
    // constructed during static initialisation.
    static std::mutex lock;
    return lock;
}

std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// Top-level windows whose keyboard handling WalkPreTranslateTree gives to IsDialogMessageW when no
// object is bound to them. Access is guarded by MapLock, like the handle map.
std::unordered_set<HWND>& ModelessSet()
{
    static std::unordered_set<HWND> set;
    return set;
}

// The message being handled on this thread (for Default()), the creation hook and the depth of the
// modal loops.
thread_local MSG* t_currentMsg = nullptr;
// The object waiting for its window, set by AfxHookWindowCreate and null again once the hook has
// bound it.
thread_local CWnd* t_wndInit = nullptr;
thread_local HHOOK t_createHook = nullptr;
thread_local int t_modalDepth = 0;
// Set by the base DrawItem/MeasureItem: the control left the reflected message to its parent.
thread_local bool t_reflectLeft = false;

// Runs inside CreateWindowExW before the new window gets WM_NCCREATE or WM_CREATE. Subclassing at
// this moment lets the object handle those two messages itself; after CreateWindowExW has returned
// they would be past.
LRESULT CALLBACK CreateHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_wndInit) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        // The system may create the thread's input-method window first; it is not the one being made.
        wchar_t cls[8] = {};
        if (::GetClassNameW(hwnd, cls, 8) && lstrcmpiW(cls, L"IME") == 0)
            return ::CallNextHookEx(t_createHook, code, wParam, lParam);
        CWnd* wnd = t_wndInit;
        // Cleared before binding, so that a window created from within PreSubclassWindow is not
        // taken for the one this object waits for.
        t_wndInit = nullptr;
        if (wnd->SubclassWindow(hwnd) == FALSE)
            t_wndInit = wnd;  // not bound: the next creation tries again, the unhook reports the failure
    }
    return ::CallNextHookEx(t_createHook, code, wParam, lParam);
}

bool IsCtlColor(UINT msg)
{
    // The colour messages have consecutive numbers, so a range test is enough. Their distance from
    // WM_CTLCOLORMSGBOX is the control type given to the handlers: WM_CTLCOLORSTATIC is 6 further
    // on, which is CTLCOLOR_STATIC.
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
}

}  // namespace

// These four let SetWindowPos take the system's special insert-after values through its CWnd
// pointer; they name places in the window order, not real windows.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

size_t AfxHandleMapSize()
{
    std::lock_guard<std::mutex> guard(MapLock());
    return PermanentMap().size();
}

void AfxRegisterModeless(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(MapLock());
    ModelessSet().insert(hwnd);
}

void AfxUnregisterModeless(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(MapLock());
    ModelessSet().erase(hwnd);
}

bool AfxIsRegisteredModeless(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(MapLock());
    return ModelessSet().count(hwnd) != 0;
}

void AfxHookWindowCreate(CWnd* wnd)
{
    // One hook serves the thread until AfxUnhookWindowCreate removes it, while the waiting object
    // is replaced by each call. The two functions must enclose the creation, or a later, unrelated
    // window could be bound.
    if (!t_createHook)
        t_createHook = ::SetWindowsHookExW(WH_CBT, CreateHookProc, nullptr, ::GetCurrentThreadId());
    t_wndInit = wnd;
}

bool AfxUnhookWindowCreate()
{
    if (t_createHook) {
        ::UnhookWindowsHookEx(t_createHook);
        t_createHook = nullptr;
    }
    // The hook sets the waiting pointer to null when it binds, so a pointer still present means
    // that no window was bound. It is then dropped, so that the object cannot catch a later
    // window.
    bool bound = t_wndInit == nullptr;
    t_wndInit = nullptr;
    return bound;
}

int AfxModalDepth()
{
    return t_modalDepth;
}

namespace {

void DeleteTempObjectsFrom(int depth)
{
    TempObjects<CWnd, HWND>::Clear(depth);
    TempObjects<CDC, HDC>::Clear(depth);
    TempObjects<CGdiObject, HGDIOBJ>::Clear(depth);
    TempObjects<CMenu, HMENU>::Clear(depth);
}

}  // namespace

// The first modal run gets depth 1 and one nested in it depth 2; depth 0 belongs to code outside
// any run, which is the level AfxDeleteTempObjects clears.
AfxModalRunScope::AfxModalRunScope() : m_depth(++t_modalDepth) {}

AfxModalRunScope::~AfxModalRunScope()
{
    // A run that ends frees what it made since its loop last went idle (on a busy thread it may never
    // have): a wrapper left at this depth would be handed to outer code later, and the next run at this
    // depth would free it under that code.
    DeleteTempObjectsFrom(m_depth);
    --t_modalDepth;
}

void AfxDeleteTempObjects()
{
    DeleteTempObjectsFrom(0);
}

size_t AfxTempObjectCount()
{
    return TempObjects<CWnd, HWND>::Count() + TempObjects<CDC, HDC>::Count() +
           TempObjects<CGdiObject, HGDIOBJ>::Count() + TempObjects<CMenu, HMENU>::Count();
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    MSG current{hwnd, msg, wParam, lParam, 0, {0, 0}};
    // A handler may send messages that enter this procedure again. Restoring the outer message
    // afterwards lets a later Default() in that handler forward its own message and not the inner
    // one.
    MSG* outer = t_currentMsg;
    t_currentMsg = &current;
    LRESULT result = wnd->WindowProc(msg, wParam, lParam);
    t_currentMsg = outer;
    if (msg == WM_NCDESTROY) {
        // The window is gone: unbind it here whatever the handlers did, then let the object end
        // itself (PostNcDestroy may delete it).
        CWnd* still = CWnd::FromHandlePermanent(hwnd);
        AfxUnregisterModeless(hwnd);
        // The object comes from a second lookup because a handler may have detached or deleted it
        // meanwhile, and wnd would then dangle.
        if (still) {
            still->DetachDestroyed();
            // This has to be the last use of the object. The binding is removed first, so
            // PostNcDestroy already sees a null m_hWnd and a delete there does not try to destroy
            // the window again.
            still->PostNcDestroy();
        }
    }
    return result;
}

// Gives the control that caused a message the first chance to handle it. FALSE means that the
// control has no bound object or that its OnChildNotify declined, and the parent then continues
// with its own handling.
BOOL AfxReflectToChild(HWND child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    if (!wnd)
        return FALSE;
    return wnd->OnChildNotify(msg, wParam, lParam, result);
}

CWnd::~CWnd()
{
    // A temporary wrapper only borrows its handle, so the window stays when the wrapper is freed.
    if (m_temporary)
        return;
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // The object goes away: its window must not outlive it with a procedure that points here.
        HWND hwnd = m_hWnd;
        // Windows lets only the creating thread destroy a window, so on another thread the object
        // is merely unbound.
        if (::IsWindow(hwnd) && ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId())
            ::DestroyWindow(hwnd);
        // A routed window has cleared m_hWnd through WM_NCDESTROY by now; what still has a handle
        // here was merely attached or could not be destroyed.
        if (m_hWnd)
            Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> guard(MapLock());
    auto found = PermanentMap().find(hwnd);
    return found == PermanentMap().end() ? nullptr : found->second;
}

// Returns the bound object if there is one, else a temporary wrapper for the handle. Wrappers are
// freed when a modal loop goes idle, when its run ends or by AfxDeleteTempObjects, so callers must
// not store the pointer.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd;
    return TempObjects<CWnd, HWND>::Get(hwnd);
}

BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd)
        return FALSE;
    std::lock_guard<std::mutex> guard(MapLock());
    // A handle already in the map is refused, not rebound, and m_hWnd is set only after the entry
    // exists. Together with the test above this keeps one object per handle and one handle per
    // object.
    if (!PermanentMap().emplace(hwnd, this).second)
        return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

// Releases the window without destroying it and returns its handle. The earlier procedure is put
// back only while AfxWndProc is still the current one; if other code has subclassed the window
// since, writing m_pfnSuper would cut that code out of the chain.
HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (!hwnd)
        return nullptr;
    // An unbound window keeps no procedure of the framework: it would find no object to run.
    if (m_pfnSuper && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == AfxWndProc)
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    m_routed = false;
    {
        std::lock_guard<std::mutex> guard(MapLock());
        auto found = PermanentMap().find(hwnd);
        if (found != PermanentMap().end() && found->second == this)
            PermanentMap().erase(found);
    }
    m_hWnd = nullptr;
    return hwnd;
}

// The counterpart of Detach for a window in its last message: the handle is about to vanish, so no
// procedure is restored. Clearing the modal flags makes the base ContinueModal answer FALSE, which
// ends a running modal loop even if EndModalLoop was not called.
void CWnd::DetachDestroyed()
{
    {
        std::lock_guard<std::mutex> guard(MapLock());
        auto found = PermanentMap().find(m_hWnd);
        if (found != PermanentMap().end() && found->second == this)
            PermanentMap().erase(found);
    }
    m_pfnSuper = nullptr;
    m_routed = false;
    m_hWnd = nullptr;
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // The object enters the map before the procedure is swapped, so PreSubclassWindow can use
    // m_hWnd and AfxWndProc finds an object from its first message on.
    if (!Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    // Null means that the swap failed. Detach takes the entry out of the map again, and the object
    // can be bound to another window.
    if (!previous) {
        Detach();
        return FALSE;
    }
    // A window that already ran this procedure had another object; chaining to it would loop.
    m_pfnSuper = previous == AfxWndProc ? nullptr : previous;
    // From now on WM_NCDESTROY arrives through AfxWndProc and does the unbinding, which
    // DestroyWindow relies on.
    m_routed = true;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent)
        return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param)
{
    if (!className)
        className = AfxDefaultWndClass();
    CREATESTRUCTW cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    // For a child window the system reads this field as the control's id instead of a menu handle.
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    // An override may change any field or refuse the creation. The call below therefore reads its
    // arguments from cs and not from the parameters.
    if (!PreCreateWindow(cs))
        return FALSE;
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // Success needs both a window and the binding made by the hook. If OnCreate returns -1, the
    // system destroys the window and hwnd is null.
    return hwnd != nullptr && m_hWnd == hwnd;
}

BOOL CWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND hwnd = m_hWnd;
    // A routed window is unbound by its WM_NCDESTROY, after which PostNcDestroy may have deleted this
    // object: only a window that was merely attached is unbound here.
    if (m_routed)
        return ::DestroyWindow(hwnd);
    BOOL destroyed = ::DestroyWindow(hwnd);
    if (destroyed)
        Detach();
    return destroyed;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetStyle();
    // Bits are removed before others are added, so a bit in both masks ends up set: style 6 with
    // remove 2 and add 1 becomes 5. If nothing changes, the window is left alone and the result is
    // FALSE.
    DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // A changed frame style shows only after the system recalculates the frame, which
    // SWP_FRAMECHANGED in swpFlags asks for. The fixed flags keep size, position, order and
    // activation as they are.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& text) const
{
    int length = ::GetWindowTextLengthW(m_hWnd);
    // The extra character takes the terminating zero that GetWindowTextW writes. The reported
    // length may exceed the real one, so ReleaseBuffer then cuts the string at that zero.
    wchar_t* buffer = text.GetBufferSetLength(length + 1);
    ::GetWindowTextW(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer();
}

// The rectangle is passed as two points. With a count of 2 MapWindowPoints also keeps left and
// right in order for mirrored windows, which converting the corners one by one would not do.
void CWnd::ClientToScreen(RECT* rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // A null insertAfter has the value of HWND_TOP, so the window goes to the top unless flags
    // contains SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    HWND over = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised owner has no useful place on the screen, so the window is centred in
    // the monitor's work area instead.
    if (over && (!::IsWindowVisible(over) || ::IsIconic(over)))
        over = nullptr;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(over ? over : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    RECT around = work;
    if (over)
        ::GetWindowRect(over, &around);
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // A window 200 wide over an owner from 100 to 500 gets x = (100 + 500 - 200) / 2 = 200,
    // leaving 100 on either side.
    int x = (around.left + around.right - width) / 2;
    int y = (around.top + around.bottom - height) / 2;
    // The left and top limits are applied last, so a window larger than the work area keeps its
    // upper left corner visible and runs over on the right or below.
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type)
{
    return ::MessageBoxW(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

HWND CWnd::GetSafeOwner(HWND parent)
{
    HWND owner = parent;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? main->m_hWnd : nullptr;
    }
    // A pop-up cannot be owned by a child window.
    while (owner && (::GetWindowLongW(owner, GWL_STYLE) & WS_CHILD))
        owner = ::GetParent(owner);
    // An owner taken from the main window is replaced by its last active pop-up, so a message box
    // appears above an open dialog and not behind it. A parent named by the caller is not replaced
    // in this way.
    if (!parent && owner)
        owner = ::GetLastActivePopup(owner);
    return owner;
}

// Offers the message to its window and then to one parent after another, up to the first window
// that is not a child. The first object that returns TRUE consumes it; windows without a bound
// object are passed over.
BOOL CWnd::WalkPreTranslateTree(MSG* msg)
{
    for (HWND hwnd = msg->hwnd; hwnd;
         hwnd = (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hwnd) : nullptr) {
        CWnd* wnd = FromHandlePermanent(hwnd);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
    }
    if (!msg->hwnd)
        return FALSE;
    HWND top = ::GetAncestor(msg->hwnd, GA_ROOT);
    // A registered dialog without an object has no PreTranslateMessage for keys such as Tab and
    // Enter, so the system's dialog handling is used. When that returns TRUE it has already
    // processed the message, which must not be dispatched again.
    if (top && !FromHandlePermanent(top) && AfxIsRegisteredModeless(top))
        return ::IsDialogMessageW(top, msg);
    return FALSE;
}

// Handles messages until the window is gone or ContinueModal answers FALSE. With the base
// ContinueModal, WF_CONTINUEMODAL must be set before the call, or the loop ends at once and
// returns the m_nModalResult it found.
int CWnd::RunModalLoop(DWORD flags)
{
    bool showPending = (flags & MLF_SHOWONIDLE) != 0;
    bool kickIdle = (flags & MLF_NOKICKIDLE) == 0;
    // A run that DoModal began holds its depth already; a bare loop is a run of its own.
    std::unique_ptr<AfxModalRunScope> ownRun;
    if (!(m_nFlags & WF_MODALRUN))
        ownRun = std::make_unique<AfxModalRunScope>();
    // Read after ownRun was made, since that raises the depth by one.
    const int depth = AfxModalDepth();
    m_nFlags |= WF_MODALLOOP;
    // A copy is needed because m_hWnd becomes null on destruction, while IsWindow has to be asked
    // about the original handle.
    HWND self = m_hWnd;
    LONG idleCount = 0;
    MSG msg;
    // The object may be ended from a handler; only its flags and handle are read here, and the loop
    // stops as soon as the window is gone.
    while (::IsWindow(self) && ContinueModal()) {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // The window is shown when the queue first runs empty, after the messages already
            // waiting were handled. The flag is dropped so that a window hidden later is not shown
            // again.
            if (showPending) {
                showPending = false;
                if (!(GetStyle() & WS_VISIBLE)) {
                    ShowWindow(SW_SHOWNORMAL);
                    UpdateWindow();
                }
            }
            // Idle work first; only when the window asks for no more does the loop free the wrappers of
            // its run and wait. Wrappers made further out (an OnInitDialog that started this run) stay.
            if (kickIdle && ::SendMessageW(self, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++))
                continue;
            DeleteTempObjectsFrom(depth);
            // The idle handler may have ended the run or destroyed the window. Waiting without
            // this second test could block although the loop has nothing left to do.
            if (!::IsWindow(self) || !ContinueModal())
                break;
            ::WaitMessage();
            continue;
        }
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            // WM_QUIT ends this loop and every loop outside it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A message starts a new idle phase, so the next WM_KICKIDLE counts from 0 again.
        idleCount = 0;
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    m_nFlags &= ~WF_MODALLOOP;
    return m_nModalResult;
}

BOOL CWnd::ContinueModal()
{
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

// Can be called repeatedly: a later result replaces the earlier one, but the flag is cleared and
// the loop woken only once. The window is not destroyed here; the loop just leaves at its next
// test.
void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        // Wakes the loop when it waits for a message.
        if (m_hWnd)
            ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

// Passes the message to the procedure found at subclassing, such as that of a button class.
// CallWindowProcW is required because the stored value may be a special handle instead of a plain
// function address.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, msg, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

// Forwards the message as AfxWndProc received it, so arguments that a handler has changed do not
// take effect here. Outside a message there is nothing to forward and the result is 0.
LRESULT CWnd::Default()
{
    if (!t_currentMsg)
        return 0;
    return DefWindowProc(t_currentMsg->message, t_currentMsg->wParam, t_currentMsg->lParam);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // TRUE makes the handler's result final. Only an unhandled message goes on to DefWindowProc,
    // so a handler that has called Default() does not cause the default handling twice.
    if (!OnWndMsg(msg, wParam, lParam, &result))
        result = DefWindowProc(msg, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    if (IsCtlColor(msg)) {
        *result = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                       CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),
                                                       msg - WM_CTLCOLORMSGBOX));
        return TRUE;
    }
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY:
        return OnNotify(wParam, lParam, result);
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    // The return value goes back to the system, for which -1 means that the new window is to be
    // destroyed.
    case WM_CREATE:
        *result = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
        return TRUE;
    // From here on, handlers without a return value count as having handled the message, with a
    // result of 0. Their base versions call Default() themselves, which is why FALSE must not be
    // returned.
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_NCDESTROY:
        OnNcDestroy();
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_NCPAINT:
        OnNcPaint();
        return TRUE;
    case WM_ERASEBKGND:
        *result = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        return TRUE;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return TRUE;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_SYSCOLORCHANGE:
        OnSysColorChange();
        return TRUE;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        return TRUE;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // A zero lParam means the window's own scroll bar; otherwise it is the handle of a scroll
        // bar control.
        CWnd* bar = lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
        if (msg == WM_HSCROLL)
            OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
        else
            OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
        return TRUE;
    }
    // The upper half of wParam is a signed distance, 120 for one notch forward and -120 for one
    // back. The point is in screen coordinates, unlike that of the other mouse messages here.
    case WM_MOUSEWHEEL:
        *result = OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), CPoint(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    LRESULT result = 0;
    // Menu and accelerator commands have no control handle. They skip the child and return FALSE,
    // so WindowProc passes them to DefWindowProc.
    if (control && AfxReflectToChild(control, WM_COMMAND, wParam, lParam, &result))
        return TRUE;
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The child writes its answer into result, from where it travels back to the control that sent
    // the notification.
    if (header && header->hwndFrom && AfxReflectToChild(header->hwndFrom, WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    return FALSE;
}

// The control's side of reflection: a message its parent received is offered to the control's own
// virtual functions. FALSE leaves the message to the parent, as for any kind not listed here.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (IsCtlColor(msg)) {
        HBRUSH brush = CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), msg - WM_CTLCOLORMSGBOX);
        // No brush means that the control has no colour of its own, and the parent's choice
        // applies.
        if (!brush)
            return FALSE;
        *result = reinterpret_cast<LRESULT>(brush);
        return TRUE;
    }
    if (msg == WM_DRAWITEM || msg == WM_MEASUREITEM) {
        // DrawItem and MeasureItem return nothing, so the flag carries their answer. It is cleared
        // first; the base versions set it, while an override that does the work leaves it false
        // and the message counts as handled.
        t_reflectLeft = false;
        if (msg == WM_DRAWITEM)
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        else
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (t_reflectLeft)
            return FALSE;
        *result = TRUE;
        return TRUE;
    }
    return FALSE;
}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    LRESULT result = 0;
    // The stored message is used because the handler's own parameters no longer contain wParam and
    // lParam in the form that OnChildNotify unpacks.
    if (wnd && t_currentMsg &&
        AfxReflectToChild(wnd->m_hWnd, t_currentMsg->message, t_currentMsg->wParam, t_currentMsg->lParam, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT info)
{
    LRESULT result = 0;
    // For a menu item hwndItem holds a menu handle and not a window, so there is no child to ask.
    if (info && info->CtlType != ODT_MENU &&
        AfxReflectToChild(info->hwndItem, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(info), &result))
        return;
    Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT info)
{
    // The control may not be bound yet (list boxes measure during their creation): it is found by id.
    LRESULT result = 0;
    if (info && info->CtlType != ODT_MENU &&
        AfxReflectToChild(::GetDlgItem(m_hWnd, static_cast<int>(info->CtlID)), WM_MEASUREITEM, static_cast<WPARAM>(id),
                          reinterpret_cast<LPARAM>(info), &result))
        return;
    Default();
}

// An override that draws the item must not call this version, or the parent would be asked to
// handle it as well.
void CWnd::DrawItem(LPDRAWITEMSTRUCT)
{
    t_reflectLeft = true;
}

void CWnd::MeasureItem(LPMEASUREITEMSTRUCT)
{
    t_reflectLeft = true;
}

int CWnd::OnCreate(LPCREATESTRUCTW)
{
    return static_cast<int>(Default());
}

void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
// An override has to validate the update region itself, normally with BeginPaint, or the system
// keeps sending WM_PAINT.
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
// DefWindowProcW answers WM_CLOSE by destroying the window, so an override can keep it open by not
// calling this.
void CWnd::OnClose() { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const
{
    // The system rejects a structure without its size, so both header fields are filled in here
    // and callers need not prepare them.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

// A scroll bar control is offered its own message first, which lets it react without code in the
// parent. The window's own bar has no child and goes straight to Default().
void CWnd::OnHScroll(UINT, UINT, CWnd* scrollBar)
{
    LRESULT result = 0;
    if (scrollBar && t_currentMsg &&
        AfxReflectToChild(scrollBar->m_hWnd, WM_HSCROLL, t_currentMsg->wParam, t_currentMsg->lParam, &result))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CWnd* scrollBar)
{
    LRESULT result = 0;
    if (scrollBar && t_currentMsg &&
        AfxReflectToChild(scrollBar->m_hWnd, WM_VSCROLL, t_currentMsg->wParam, t_currentMsg->lParam, &result))
        return;
    Default();
}

// Where the message ends at DefWindowProcW, the wheel movement is passed on to the parent window.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
