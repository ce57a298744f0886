// CWnd: a C++ object bound to one window handle.
//
// Binding. The link from a window handle to its object lives in the framework's handle map (a map
// guarded by a lock), never in the window's user data, which the program's own code uses for other
// purposes. A window is bound by Attach (no messages routed), by SubclassWindow/SubclassDlgItem/
// DDX_Control (its window procedure is replaced and every message reaches the object), or by creation
// through CreateEx or CDialog (bound from the first message on, through a creation hook of the thread).
// FromHandle of a handle that no object owns gives a temporary wrapper (see TempObjects.h).
//
// Dispatch. There are no message maps. Every routed message goes to the virtual WindowProc, which
// calls the virtual OnWndMsg; OnWndMsg decodes the messages this framework knows into the virtual
// handlers below (OnPaint, OnTimer, OnCommand, ...). A class overrides the handlers it needs (always
// with `override`) and calls the base handler for the default behaviour: every base handler runs
// Default(), the previous window procedure with the message being handled. Messages without a handler
// are overridden in WindowProc or OnWndMsg with a switch of the class's own.
//
// Reflection. WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM, WM_COMMAND and WM_NOTIFY that a parent
// receives are first offered to the child control's object (OnChildNotify: CtlColor, DrawItem,
// MeasureItem, or a control's own notification handling); only what the child leaves goes on to the
// parent's default handling.
#ifndef TARNWICK_AFX_CWND_H
#define TARNWICK_AFX_CWND_H

#include <windows.h>

#include "platform/afx/gdi/CDC.h"
#include "platform/afx/gdi/CGdiObject.h"
#include "platform/afx/core/CObject.h"
#include "platform/afx/core/CRect.h"
#include "platform/afx/core/CString.h"

class CDataExchange;
class CMenu;

// Flags of CWnd::m_nFlags.
enum : UINT {
    WF_CONTINUEMODAL = 0x0001,  // the modal loop goes on
    WF_MODALLOOP = 0x0002,      // a modal loop runs for this window
    WF_MODALRUN = 0x0004,       // DoModal holds the modal depth of this run (RunModalLoop adds none)
};

// Flags of RunModalLoop.
enum : DWORD {
    MLF_NOIDLEMSG = 0x0001,   // no WM_ENTERIDLE to the owner (accepted; this loop sends none anyway)
    MLF_NOKICKIDLE = 0x0002,  // no WM_KICKIDLE to the window when the loop goes idle
    MLF_SHOWONIDLE = 0x0004,  // show the window when the loop first goes idle
};

// Sent by a modal loop to its window each time the thread's queue runs empty: wParam MSGF_DIALOGBOX,
// lParam the number of idle calls since the last message (0 the first time). The window does its idle
// work and returns TRUE to be called again before the loop waits for the next message.
constexpr UINT WM_KICKIDLE = 0x036A;

// The modal depth of the calling thread: how many modal runs are under way, each counted from the
// moment its DoModal begins to create the window (so an OnInitDialog already runs inside its run).
int AfxModalDepth();

// One modal run of the calling thread, for the lifetime of the object (DoModal holds one).
class AfxModalRunScope {
public:
    AfxModalRunScope();
    ~AfxModalRunScope();
    AfxModalRunScope(const AfxModalRunScope&) = delete;
    AfxModalRunScope& operator=(const AfxModalRunScope&) = delete;
    int Depth() const { return m_depth; }

private:
    int m_depth;
};

class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;
    UINT m_nFlags = 0;
    int m_nModalResult = -1;

    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Handle map.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // Creation and destruction. CreateEx fills a CREATESTRUCT and lets PreCreateWindow change it (the
    // window class, styles) before the window is made; FALSE from PreCreateWindow makes nothing.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    virtual BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // Window attributes and operations (thin wrappers of the Win32 functions of the same names).
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, msg, wParam, lParam);
    }
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    void GetDlgItem(int id, HWND* hwnd) const { *hwnd = ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void SetDlgItemText(int id, const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
    void ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
    void ScreenToClient(RECT* rect) const;
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, rect, region, flags);
    }
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    // Over the owner (or the given window) when it is shown and not minimised, otherwise over the work
    // area of the window's monitor; always kept inside that work area.
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL big);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    CMenu* GetSystemMenu(BOOL revert) const;
    // The window's menu bar (the menu then belongs to the window: it is destroyed with it).
    BOOL SetMenu(CMenu* menu);
    CMenu* GetMenu() const;
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    int ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Turns the window's redrawing off and on (WM_SETREDRAW).
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }
    // Scroll bars (bar: SB_HORZ, SB_VERT, or SB_CTL on a scroll-bar control) and scrolling the contents.
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE)
    {
        return ::SetScrollInfo(m_hWnd, bar, info, redraw);
    }
    void GetScrollRange(int bar, int* minPos, int* maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
    void ScrollWindow(int dx, int dy, const RECT* rect = nullptr, const RECT* clip = nullptr)
    {
        ::ScrollWindow(m_hWnd, dx, dy, rect, clip);
    }

    // The owner that a modal window of this one (or of the application, for a null parent) gets: the
    // top-level window of the parent, else the main window's last active pop-up.
    static HWND GetSafeOwner(HWND parent);

    // Runs a modal loop for this window while ContinueModal says so; returns m_nModalResult. Whenever the
    // thread's queue runs empty it sends WM_KICKIDLE (unless MLF_NOKICKIDLE) and frees the temporary
    // wrappers of its own depth.
    int RunModalLoop(DWORD flags = 0);
    // Base: until EndModalLoop. A window whose run can end without it (a property sheet whose OK or
    // Finish closed it) adds its own test.
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int result);
    // Routes a message of any modal loop: PreTranslateMessage of the objects from the target window up
    // to its top-level window, then IsDialogMessage for registered modeless dialogs that have no object.
    static BOOL WalkPreTranslateTree(MSG* msg);

    // The default window procedure of this window (the one it had before it was subclassed).
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // DefWindowProc with the message being handled.
    LRESULT Default();

    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void PreSubclassWindow() {}
    virtual void PostNcDestroy() {}
    virtual void DoDataExchange(CDataExchange*) {}

    // Commands and notifications; TRUE when handled. The base offers control notifications to the
    // control's object first (reflection).
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message that the parent reflected to this control; TRUE when handled.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Handlers of the parent side. Base: reflection first, then Default().
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT info);
    virtual void OnMeasureItem(int id, LPMEASUREITEMSTRUCT info);
    // Handlers of the control side of reflection. CtlColor returns null when the control leaves the
    // colours to its parent; the base DrawItem and MeasureItem leave the message to the parent.
    virtual HBRUSH CtlColor(CDC* dc, UINT ctlColor) { return nullptr; }
    virtual void DrawItem(LPDRAWITEMSTRUCT info);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT info);

    // Handlers: each base runs Default().
    virtual int OnCreate(LPCREATESTRUCTW create);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnPaint();
    virtual void OnNcPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnClose();
    virtual void OnSysColorChange();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnWindowPosChanging(WINDOWPOS* pos);
    // Scrolling. WM_HSCROLL/WM_VSCROLL of a scroll-bar control (scrollBar not null) are offered to the
    // control's object first (reflection); pos is the 16-bit thumb position of the thumb codes.
    // OnMouseWheel gets the wheel delta and the cursor in screen coordinates.
    virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

    // Special insert-after windows for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Used by the temporary pool and the framework's window procedure only.
    void AttachTemporary(HWND hwnd) { m_hWnd = hwnd; m_temporary = true; }
    void DetachTemporary() { m_hWnd = nullptr; }
    void DetachDestroyed();

protected:
    WNDPROC m_pfnSuper = nullptr;

private:
    explicit CWnd(HWND special) : m_hWnd(special), m_temporary(true) {}
    bool m_temporary = false;
    // The window's messages reach this object (it was subclassed or created bound).
    bool m_routed = false;
};

// Offers a message to the object of a child window; TRUE when that object handled it.
BOOL AfxReflectToChild(HWND child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The framework's window procedure: every subclassed window runs it.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Binds the next window that this thread creates to the object (creation hook).
void AfxHookWindowCreate(CWnd* wnd);
// Ends the creation hook; false when no window was bound.
bool AfxUnhookWindowCreate();

// Modeless dialogs the modal loops route dialog keys to: registered windows that have no object get
// IsDialogMessage from every modal loop of their thread. CDialog::Create registers its window too.
void AfxRegisterModeless(HWND hwnd);
void AfxUnregisterModeless(HWND hwnd);
bool AfxIsRegisteredModeless(HWND hwnd);

// Frees every temporary wrapper of the calling thread (windows, DCs, GDI objects, menus). A modal loop
// frees only those of its own depth and deeper whenever it goes idle.
void AfxDeleteTempObjects();
// Number of temporary wrappers the calling thread holds (for tests of their lifetime).
size_t AfxTempObjectCount();

// Number of windows bound to objects (for tests of the handle map).
size_t AfxHandleMapSize();

#endif
