/*
 * Ties the life of a GDI object to its wrapper. Creation passes the new handle through Attach,
 * which drops the old object only once the new handle is known to be non-null. DeleteObject
 * empties the wrapper before deleting, so the destructor cannot repeat it, and the destructor
 * leaves the handle of a temporary wrapper alone.
 */
#include "platform/afx/gdi/CGdiObject.h"

#include "platform/afx/core/CWinApp.h"
#include "platform/afx/core/TempObjects.h"

CGdiObject::~CGdiObject()
{
    if (!m_temporary)
        DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (!handle)
        return FALSE;
    DeleteObject();
    m_hObject = handle;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    HGDIOBJ handle = Detach();
    // Stock objects are never deleted by GDI; the call is harmless for them.
    return ::DeleteObject(handle);
}

BOOL CGdiObject::CreateStockObject(int index)
{
    return Attach(::GetStockObject(index));
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    return TempObjects<CGdiObject, HGDIOBJ>::Get(handle);
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, const wchar_t* face, HDC dc)
{
    HDC screen = dc ? dc : ::GetDC(nullptr);
    LOGFONTW logFont{};
    // A negative height asks for the character height without internal leading. 120 tenths (12
    // points) at 96 dots per inch give -(120 * 96 / 720) = -16.
    logFont.lfHeight = -MulDiv(tenthsOfPoint, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(logFont.lfFaceName, face ? face : L"", LF_FACESIZE);
    if (!dc)
        ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&logFont);
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
}
