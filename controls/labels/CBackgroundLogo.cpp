#include "controls/labels/CBackgroundLogo.h"

#include "resources/resource.h"

CBackgroundLogo::CBackgroundLogo()
    : m_hLogo(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_LOGO)))
{
}

CBackgroundLogo::~CBackgroundLogo()
{
    // The window goes first (with the object), so it never shows a deleted bitmap.
    if (m_hWnd)
        DestroyWindow();
    if (m_hLogo)
        ::DeleteObject(m_hLogo);
}

BOOL CBackgroundLogo::OnEraseBkgnd(CDC* dc)
{
    // The bitmap covers the whole band: nothing needs erasing under it.
    CStatic::OnEraseBkgnd(dc);
    return TRUE;
}
