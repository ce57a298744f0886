/*
 * Selects an object or a fresh buffer bitmap into a memory DC and, at destruction, copies a buffer
 * back before undoing the selection.
 */
#include "controls/bitmaps/CDCBitmap.h"

CDCBitmap::CDCBitmap(HGDIOBJ object, HDC compatibleWith)
{
    Init(object, compatibleWith);
}

CDCBitmap::CDCBitmap(CGdiObject* object, HDC compatibleWith)
{
    Init(object ? object->m_hObject : nullptr, compatibleWith);
}

void CDCBitmap::Init(HGDIOBJ object, HDC compatibleWith)
{
    Attach(::CreateCompatibleDC(compatibleWith));
    // The object stays the caller's: the destructor deselects it but does not delete it.
    if (object && m_hDC)
        m_previous = ::SelectObject(m_hDC, object);
}

CDCBitmap::CDCBitmap(HDC target, RECT rect)
    : m_target(target), m_left(rect.left), m_top(rect.top), m_right(rect.right), m_bottom(rect.bottom)
{
    Attach(::CreateCompatibleDC(target));
    if (!m_hDC)
        return;
    m_ownBitmap = ::CreateCompatibleBitmap(target, m_right - m_left, m_bottom - m_top);
    if (m_ownBitmap)
        m_previous = ::SelectObject(m_hDC, m_ownBitmap);
    ::SetWindowOrgEx(m_hDC, m_left, m_top, nullptr);
}

CDCBitmap::~CDCBitmap()
{
    // The copy needs the buffer still selected. The window origin set in the constructor lets
    // source and target share coordinates.
    if (m_ownBitmap && m_hDC)
        ::BitBlt(m_target, m_left, m_top, m_right - m_left, m_bottom - m_top, m_hDC, m_left, m_top, SRCCOPY);
    if (m_previous && m_hDC)
        ::SelectObject(m_hDC, m_previous);
    if (m_ownBitmap)
        ::DeleteObject(m_ownBitmap);
}
