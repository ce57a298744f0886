/*
 * Pairs GDI+ start and shutdown through one token; a failed start zeroes it, so the destructor
 * shuts nothing down.
 */
#include "controls/glass/CGdiplusSession.h"

#include "controls/glass/GdiplusApi.h"

CGdiplusSession::CGdiplusSession()
{
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok)
        m_token = 0;
}

CGdiplusSession::~CGdiplusSession()
{
    if (m_token != 0)
        Gdiplus::GdiplusShutdown(m_token);
}
