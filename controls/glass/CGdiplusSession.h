// GDI+ started for the life of the object. The glass painting draws with GDI+ and never starts it itself;
// the program starts it once at start-up, the window tests in their fixtures.
#ifndef TARNWICK_CONTROLS_GLASS_CGDIPLUSSESSION_H
#define TARNWICK_CONTROLS_GLASS_CGDIPLUSSESSION_H

#include <windows.h>

class CGdiplusSession {
public:
    CGdiplusSession();
    ~CGdiplusSession();
    CGdiplusSession(const CGdiplusSession&) = delete;
    CGdiplusSession& operator=(const CGdiplusSession&) = delete;

    // GDI+ answered the start; without it the glass painting draws no GDI+ outlines, fills or images.
    bool Started() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

#endif
