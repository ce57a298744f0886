// Device-context wrappers: CDC and the paint, client and window DCs. A CDC made by CreateCompatibleDC
// or Attach deletes its DC when destroyed; FromHandle wrappers and the scoped DCs below release exactly
// what they obtained.
#ifndef TARNWICK_AFX_CDC_H
#define TARNWICK_AFX_CDC_H

#include <windows.h>

#include "platform/afx/gdi/CGdiObject.h"
#include "platform/afx/core/CObject.h"
#include "platform/afx/core/CRect.h"

class CWnd;

// Owns at most one DC. Copying is disabled because two owners would delete the same handle.
class CDC : public CObject {
public:
    HDC m_hDC = nullptr;

    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // Takes ownership of dc and deletes the DC held before, so dc must not be the handle already
    // held.
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL DeleteDC();
    // A null other makes a memory DC compatible with the screen. A new memory DC holds a
    // one-by-one monochrome bitmap, so select a bitmap before drawing.
    BOOL CreateCompatibleDC(CDC* other) { return Attach(::CreateCompatibleDC(other ? other->m_hDC : nullptr)); }
    BOOL CreateCompatibleDC(HDC other) { return Attach(::CreateCompatibleDC(other)); }
    // Gives null for a null dc, otherwise a wrapper from the temporary pool.
    static CDC* FromHandle(HDC dc);

    // Selection returns the object that was selected before (a temporary wrapper).
    CGdiObject* SelectObject(CGdiObject* object);
    // The typed overloads call the CGdiObject one and cast its result back: GDI returns an old
    // object of the same kind as the new one, and the wrapper classes add no data of their own.
    // The result is null when the argument is null or holds no handle.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
    CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
    CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
    CBitmap* SelectObject(CBitmap* bitmap)
    {
        return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
    }
    CGdiObject* SelectStockObject(int index);
    // A null region removes the clipping. GDI copies the region, so the caller may delete its own
    // afterwards.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->m_hObject) : nullptr); }

    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    CPoint SetWindowOrg(int x, int y);
    // Pass the number returned here to RestoreDC to undo the selections and colour changes made
    // since.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }
    CSize GetTextExtent(const wchar_t* text, int length) const;
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }

    int DrawText(const wchar_t* text, int length, RECT* rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, length, rect, format);
    }
    BOOL TextOut(int x, int y, const wchar_t* text, int length) { return ::TextOutW(m_hDC, x, y, text, length); }
    // The brush is dereferenced, so it must not be null. The right and bottom edges of rect are
    // not filled.
    void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject)); }
    void FillRect(const RECT* rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* rect) { return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(const RECT* rect, POINT ellipse)
    {
        return ::RoundRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom, ellipse.x, ellipse.y);
    }
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawState(CPoint pt, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, HBITMAP bitmap, UINT flags, HBRUSH brush = nullptr);
    // src may be null for raster operations that read no source, such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, cx, cy, src ? src->m_hDC : nullptr, sx, sy, scx, scy, rop);
    }

    // Used by the temporary pool only.
    void AttachTemporary(HDC dc) { m_hDC = dc; m_temporary = true; }
    void DetachTemporary() { m_hDC = nullptr; }

private:
    // Read by the destructor alone: an explicit DeleteDC or Attach on a temporary wrapper still
    // deletes the DC. DetachTemporary leaves it set.
    bool m_temporary = false;
};

// BeginPaint/EndPaint for the lifetime of the object.
class CPaintDC : public CDC {
public:
    // wnd must not be null, since its handle is read at once.
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Filled by BeginPaint and needed again by EndPaint; its rcPaint is the area to repaint.
    PAINTSTRUCT m_ps{};

private:
    // Kept so that the destructor uses the window the DC came from, whatever wnd holds by then.
    HWND m_hWnd;
};

// GetDC/ReleaseDC of a window's client area.
class CClientDC : public CDC {
public:
    // A null wnd gives the DC of the whole screen, released with the same null window.
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// GetWindowDC/ReleaseDC of a whole window.
class CWindowDC : public CDC {
public:
    // Covers the title bar, borders and scroll bars too, with the origin at the window's top-left
    // corner.
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

#endif
