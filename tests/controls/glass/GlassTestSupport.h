// What the glass window tests share: GDI+ started, the test seams bound (our own dwmapi and uxtheme in place
// of Wine's, see tests/seams), a visible host window handed to AeroAutoSubclass, controls added to it and
// attached by their class's installer, repaints whose ended buffers are read back, and a spy procedure
// under a glass procedure that counts what reaches it.
#ifndef TARNWICK_TESTS_CONTROLS_GLASSTESTSUPPORT_H
#define TARNWICK_TESTS_CONTROLS_GLASSTESTSUPPORT_H

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "controls/glass/CGdiplusSession.h"
#include "tests/seams/SeamClient.h"

namespace glasstest {

// The installer of a class of the glass class table; null for another class.
using Installer = BOOL (*)(HWND);
Installer InstallerOf(HWND control);

// A message as the spy saw it.
struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Puts the spy under whatever procedure comes next: the spy records every message and passes it on to the
// control's own procedure, except kSpyProbe, which it answers with kSpyAnswer.
constexpr UINT kSpyProbe = WM_APP + 0x31;
constexpr LRESULT kSpyAnswer = 0x5A17;
void InstallSpy(HWND control);
std::vector<Seen> SpySeen(HWND control);
void ClearSpy(HWND control);
LRESULT CALLBACK SpyProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
int CountSeen(const std::vector<Seen>& seen, UINT msg, WPARAM wParam, LPARAM lParam);
int CountSeen(const std::vector<Seen>& seen, UINT msg);

class GlassTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A child of the host, attached by its class's installer (attach false: not attached).
    HWND Add(const wchar_t* className, const wchar_t* text, DWORD style, RECT rect, DWORD exStyle = 0,
             bool attach = true);
    // Repaints the control at once (client and frame), runs what that posted, and returns the buffers that
    // ended meanwhile.
    std::vector<seam::Buffer> Repaint(HWND control);

    CGdiplusSession m_gdiplus;
    seam::Dwm m_dwm;
    seam::Uxtheme m_uxtheme;
    HWND m_host = nullptr;
};

// The number of pixels of a buffer with alpha 0 and with alpha 255.
int TransparentPixels(const seam::Buffer& buffer);
int OpaquePixels(const seam::Buffer& buffer);

}  // namespace glasstest

#endif
