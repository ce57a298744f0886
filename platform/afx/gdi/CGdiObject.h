// GDI object wrappers: CGdiObject and its pens, brushes, fonts, bitmaps and regions. An object that
// created or attached a handle deletes it when destroyed; FromHandle wrappers never do.
#ifndef TARNWICK_AFX_CGDIOBJECT_H
#define TARNWICK_AFX_CGDIOBJECT_H

#include <windows.h>

#include "platform/afx/core/CObject.h"

// Holds one GDI handle and owns it unless m_temporary is set. Copying is disabled because both
// copies would delete the same object. Select an owned pen, brush, font or bitmap out of its DC
// before it is deleted.
class CGdiObject : public CObject {
public:
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Takes ownership and deletes the object held before. A null handle changes nothing and
    // returns FALSE, so a failed Create call keeps the old object.
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    int GetObject(int size, void* buffer) const { return ::GetObjectW(m_hObject, size, buffer); }

    static CGdiObject* FromHandle(HGDIOBJ handle);

    // Used by the temporary pool only.
    void AttachTemporary(HGDIOBJ handle) { m_hObject = handle; m_temporary = true; }
    void DetachTemporary() { m_hObject = nullptr; }

private:
    // Checked in the destructor alone: DeleteObject called on a temporary wrapper does go through
    // to GDI.
    bool m_temporary = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A failed creation shows only as a null m_hObject, since the result is dropped here.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    // The cast relies on CPen adding no data members to CGdiObject, and nothing here checks that
    // the handle is a pen. The other FromHandle casts below work the same way.
    static CPen* FromHandle(HPEN handle) { return static_cast<CPen*>(CGdiObject::FromHandle(handle)); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH handle) { return static_cast<CBrush*>(CGdiObject::FromHandle(handle)); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* logFont) { return Attach(::CreateFontIndirectW(logFont)); }
    // The size is in tenths, so 90 is 9 points. Without dc, the screen's resolution is used.
    BOOL CreatePointFont(int tenthsOfPoint, const wchar_t* face, HDC dc = nullptr);
    int GetLogFont(LOGFONTW* logFont) const { return GetObject(sizeof(LOGFONTW), logFont); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT handle) { return static_cast<CFont*>(CGdiObject::FromHandle(handle)); }
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT id);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    // The colour format comes from dc. A new memory DC has a monochrome bitmap selected and would
    // give a monochrome one, so pass a window or screen DC for colour.
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height)
    {
        return Attach(::CreateCompatibleBitmap(dc, width, height));
    }
    int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP handle) { return static_cast<CBitmap*>(CGdiObject::FromHandle(handle)); }
};

class CRgn : public CGdiObject {
public:
    // The right and bottom edges lie outside the region: 0, 0, 10, 5 covers x 0 to 9 and y 0 to 4.
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
    {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

#endif
