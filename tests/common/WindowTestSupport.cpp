/*
 * Works on real windows from a test: polls for dialogs of another thread, reads their controls,
 * closes those left open and copies pixels out of device contexts. ModalScript ties two helper
 * threads to the thread that runs the modal loop through two events, one set when the script
 * returns and one set by Join; the watchdog closes dialogs while either is overdue. Capture and
 * Render both end in ReadDib, which turns a device context's content into rows of COLORREF. Join,
 * or the destructor that calls it, belongs on the modal thread once its loop has returned.
 */
#include "tests/common/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/wait/SentMessageWait.h"
#include "tests/common/PollUntil.h"

namespace wintest {

namespace {

// Posts rather than sends, so that the watchdog is not held up by a modal thread that is itself
// stuck. IDCANCEL with a zero high word arrives like a click on Cancel.
BOOL CALLBACK CloseDialog(HWND hwnd, LPARAM)
{
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (lstrcmpW(cls, L"#32770") == 0)
        ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

}  // namespace

HWND WaitForDialog(const wchar_t* caption, DWORD timeoutMs)
{
    HWND found = nullptr;
    // When the time runs out, found may still hold a dialog that exists but is hidden, so the
    // result depends on shown.
    const bool shown = PollUntil(
        [&] {
            found = ::FindWindowW(L"#32770", caption);
            return found != nullptr && ::IsWindowVisible(found);
        },
        timeoutMs, 20);
    return shown ? found : nullptr;
}

std::string TopLevelWindows()
{
    std::string lines;
    ::EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            DWORD pid = 0;
            const DWORD thread = ::GetWindowThreadProcessId(hwnd, &pid);
            if (pid != ::GetCurrentProcessId())
                return TRUE;
            wchar_t cls[64] = {};
            wchar_t caption[128] = {};
            ::GetClassNameW(hwnd, cls, 64);
            ::GetWindowTextW(hwnd, caption, 128);
            char line[512];
            std::snprintf(line, sizeof line, "  %p %ls \"%ls\" %s owner %p thread %lu\n", static_cast<void*>(hwnd), cls,
                          caption, ::IsWindowVisible(hwnd) ? "shown" : "hidden",
                          static_cast<void*>(::GetWindow(hwnd, GW_OWNER)), static_cast<unsigned long>(thread));
            *reinterpret_cast<std::string*>(out) += line;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&lines));
    return lines.empty() ? std::string("  (none)\n") : lines;
}

bool WaitForGone(HWND hwnd, DWORD timeoutMs)
{
    return PollUntil([&] { return !::IsWindow(hwnd); }, timeoutMs, 20);
}

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    // The marker tells a missing control from one whose text is empty.
    if (!control)
        return L"<none>";
    wchar_t text[512] = {};
    ::SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

RECT ControlRect(HWND dialog, int id)
{
    RECT rect{};
    HWND control = ::GetDlgItem(dialog, id);
    // GetWindowRect answers in screen coordinates; the rectangle is then mapped as its two corner
    // points. A missing control leaves all four values zero.
    if (control) {
        ::GetWindowRect(control, &rect);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

// Members start in their declared order, so both events exist before a thread uses them. The
// events are manual-reset because the watchdog and Join both wait on m_ended, and one wait must
// not use it up. The modal thread's id is taken here, on the constructing thread.
ModalScript::ModalScript(std::function<void()> script, UINT closeAfterMs, UINT runBoundMs)
    : m_ended(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_joined(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_script([this, script = std::move(script)] {
          script();
          ::SetEvent(m_ended);
      }),
      m_watchdog([this, closeAfterMs, runBoundMs, modal = ::GetCurrentThreadId()] {
          if (::WaitForSingleObject(m_ended, runBoundMs) == WAIT_TIMEOUT) {
              ADD_FAILURE() << "the modal script ran past " << runBoundMs
                            << " ms: the modal thread's dialogs are closed under it";
              do
                  ::EnumThreadWindows(modal, CloseDialog, 0);
              while (::WaitForSingleObject(m_ended, closeAfterMs) == WAIT_TIMEOUT);
          }
          // The script has ended by now. The dialogs get closeAfterMs before the first round of
          // closing, and Join ends the loop.
          while (::WaitForSingleObject(m_joined, closeAfterMs) == WAIT_TIMEOUT)
              ::EnumThreadWindows(modal, CloseDialog, 0);
      })
{
}

ModalScript::~ModalScript()
{
    Join();
    ::CloseHandle(m_ended);
    ::CloseHandle(m_joined);
}

void ModalScript::Join()
{
    ::SetEvent(m_joined);
    // The script may be sending to this thread's windows: answered while the script is waited for.
    WaitDispatchingSentMessages(m_ended, INFINITE);
    // The destructor joins again after an explicit Join; joinable is false then, and the events
    // are still set, so nothing blocks.
    if (m_script.joinable())
        m_script.join();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

namespace {

// A top-down 32-bit DIB's description: its rows from the top, one 0x00RRGGBB per pixel.
BITMAPINFO TopDownDib(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // The negative height makes the DIB top-down, so pixel (x, y) lies at y * width + x, as
    // Pixels::At expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

Pixels ReadDib(HDC source, int width, int height, int sx, int sy)
{
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    const BITMAPINFO info = TopDownDib(width, height);
    void* bits = nullptr;
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP dib = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, dib);
    ::BitBlt(memory, 0, 0, width, height, source, sx, sy, SRCCOPY);
    ::GdiFlush();
    // GDI may batch drawing calls, hence the flush before the bits are read directly. They must be
    // copied before the bitmap is deleted.
    const auto* raw = static_cast<const DWORD*>(bits);
    pixels.data.resize(static_cast<size_t>(width * height));
    for (size_t i = 0; i < pixels.data.size(); ++i) {
        DWORD v = raw[i];  // 0x00RRGGBB in a DIB
        // COLORREF keeps red in the low byte, the reverse of the DIB: 0x00FF8000 becomes RGB(255,
        // 128, 0), which is 0x000080FF.
        pixels.data[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    ::SelectObject(memory, previous);
    ::DeleteObject(dib);
    ::DeleteDC(memory);
    return pixels;
}

}  // namespace

Pixels Capture(HWND hwnd)
{
    RECT client{};
    ::GetClientRect(hwnd, &client);
    HDC dc = ::GetDC(hwnd);
    Pixels pixels = ReadDib(dc, client.right, client.bottom, 0, 0);
    ::ReleaseDC(hwnd, dc);
    return pixels;
}

Pixels Render(int width, int height, COLORREF background, const std::function<void(HDC)>& draw)
{
    const BITMAPINFO info = TopDownDib(width, height);
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HBITMAP dib = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, dib);
    HBRUSH fill = ::CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    ::FillRect(memory, &all, fill);
    ::DeleteObject(fill);
    // Pixels that draw leaves alone keep the background. An origin or mapping mode it leaves set
    // would shift what ReadDib copies from the same context.
    draw(memory);
    Pixels pixels = ReadDib(memory, width, height, 0, 0);
    ::SelectObject(memory, previous);
    ::DeleteObject(dib);
    ::DeleteDC(memory);
    return pixels;
}

void PumpMessages()
{
    MSG msg;
    // Returns once the queue is empty, without waiting for more. A WM_QUIT is taken off like other
    // messages and does not stop the loop.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace wintest
