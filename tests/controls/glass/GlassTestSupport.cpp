/*
 * Gives the glass tests a host window that has been through the entry, controls to put on it, and
 * a way to see what a glass procedure passes on. SetUp fixes the seams' settings before it creates
 * the host; Add then creates a control and, if asked, attaches it through the installer for its
 * class. A spy placed under the glass procedure logs messages in a map shared by all tests and
 * keyed by window. Repaint returns the buffers of one forced redraw, whose pixels the counters at
 * the end sort by alpha.
 */
#include "tests/controls/glass/GlassTestSupport.h"

#include <commctrl.h>

#include <map>

#include "controls/glass/AeroSubclass.h"
#include "tests/common/WindowTestSupport.h"

namespace glasstest {

namespace {

constexpr wchar_t kHostClass[] = L"TarnwickGlassTestHost";
constexpr RECT kHostRect{40, 40, 520, 440};

struct Spy {
    WNDPROC next = nullptr;
    // Messages in order of arrival, including those sent while an earlier one is still being
    // handled.
    std::vector<Seen> seen;
};
// Entries outlive their windows. If a handle is used again, InstallSpy empties the old log and
// replaces the old procedure.
std::map<HWND, Spy> g_spies;

void RegisterHostClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = kHostClass;
    ::RegisterClassW(&wc);
}

}  // namespace

// Looks up the class name in full and with case respected. A class outside the table gives null,
// which callers must check before calling the result.
Installer InstallerOf(HWND control)
{
    wchar_t name[64] = {};
    ::GetClassNameW(control, name, 64);
    const struct {
        const wchar_t* name;
        Installer installer;
    } table[] = {
        {L"ComboBox", AeroSubclassComboBox},        {L"ComboBoxEx32", AeroSubclassComboBoxEx},
        {L"SysAnimate32", AeroSubclassAnimate},     {L"Edit", AeroSubclassEdit},
        {L"ListBox", AeroSubclassListBox},          {L"Static", AeroSubclassStatic},
        {L"SysListView32", AeroSubclassListView},   {L"SysHeader32", AeroSubclassHeader},
        {L"Button", AeroSubclassButton},            {L"msctls_trackbar32", AeroSubclassTrackBar},
        {L"msctls_updown32", AeroSubclassUpDown},   {L"SysIPAddress32", AeroSubclassIPAddress},
        {L"SysDateTimePick32", AeroSubclassDateTimePick}, {L"SysTreeView32", AeroSubclassTreeView},
        {L"msctls_progress32", AeroSubclassProgress},
    };
    for (const auto& row : table)
        if (::lstrcmpW(row.name, name) == 0)
            return row.installer;
    return nullptr;
}

// Has to run before the glass procedure is attached, or the spy lands above it and no longer shows
// what was passed on.
void InstallSpy(HWND control)
{
    Spy& spy = g_spies[control];
    spy.seen.clear();
    spy.next = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
}

// Returns a copy, so the list a test examines does not grow with later messages.
std::vector<Seen> SpySeen(HWND control)
{
    return g_spies[control].seen;
}

void ClearSpy(HWND control)
{
    g_spies[control].seen.clear();
}

LRESULT CALLBACK SpyProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The reference stays good during nested messages, because adding entries to a std::map does
    // not move the existing ones.
    Spy& spy = g_spies[window];
    spy.seen.push_back({msg, wParam, lParam});
    // Answered here and not forwarded, so this result can come back only if the message got as far
    // as the spy.
    if (msg == kSpyProbe)
        return kSpyAnswer;
    return ::CallWindowProcW(spy.next, window, msg, wParam, lParam);
}

// Compares the parameters too, for messages a test sent itself; the overload below serves those
// whose parameters the system chose.
int CountSeen(const std::vector<Seen>& seen, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int count = 0;
    for (const Seen& s : seen)
        if (s.msg == msg && s.wParam == wParam && s.lParam == lParam)
            ++count;
    return count;
}

int CountSeen(const std::vector<Seen>& seen, UINT msg)
{
    int count = 0;
    for (const Seen& s : seen)
        if (s.msg == msg)
            ++count;
    return count;
}

void GlassTest::SetUp()
{
    // A failed assertion here skips the test body, but TearDown still runs, possibly without a
    // host.
    ASSERT_TRUE(m_gdiplus.Started());
    ASSERT_TRUE(m_dwm.Loaded()) << "the dwmapi seam is not in place (TARNWICK_TEST_SEAMS)";
    ASSERT_TRUE(m_uxtheme.Loaded()) << "the uxtheme seam is not in place (TARNWICK_TEST_SEAMS)";
    // The settings live in the seams, beyond a single test, so each test sets them afresh before
    // the entry reads them.
    m_dwm.SetComposition(true);
    m_uxtheme.SetGlowSize(12);
    m_uxtheme.SetBufferedPaintInitResult(S_OK);
    RegisterHostClass();
    m_host = ::CreateWindowExW(0, kHostClass, L"Glass", WS_POPUP | WS_VISIBLE, kHostRect.left,
                               kHostRect.top, kHostRect.right - kHostRect.left, kHostRect.bottom - kHostRect.top,
                               nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(m_host, nullptr);
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // a stale error that a childless entry must not report
    ASSERT_TRUE(AeroAutoSubclass(m_host)) << ::GetLastError();
    // Lets the host's first messages run out before the reset, so their painting does not count
    // towards the test.
    wintest::PumpMessages();
    m_uxtheme.Reset();
}

void GlassTest::TearDown()
{
    // Destroying the host also destroys the controls that are still on it.
    if (m_host != nullptr)
        ::DestroyWindow(m_host);
    wintest::PumpMessages();
    m_dwm.SetComposition(false);
}

HWND GlassTest::Add(const wchar_t* className, const wchar_t* text, DWORD style, RECT rect, DWORD exStyle, bool attach)
{
    HWND control = ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                     rect.right - rect.left, rect.bottom - rect.top, m_host, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
    // A narrow stream cannot print the wide name as text, so the first character's code has to do.
    EXPECT_NE(control, nullptr) << "class " << static_cast<int>(className[0]);
    if (control == nullptr)
        return nullptr;
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (attach) {
        Installer installer = InstallerOf(control);
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns a handle.
        EXPECT_NE(installer, nullptr);
        if (installer != nullptr) {
            EXPECT_TRUE(installer(control)) << ::GetLastError();
        }
    }
    wintest::PumpMessages();
    return control;
}

std::vector<seam::Buffer> GlassTest::Repaint(HWND control)
{
    // Handles pending paints first, so the buffers returned stem from the redraw below.
    wintest::PumpMessages();
    m_uxtheme.Reset();
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    wintest::PumpMessages();
    return m_uxtheme.Buffers();
}

// The top byte of a pixel is its alpha: 0x00FFFFFF counts as transparent whatever its colour, and
// 0x80FFFFFF counts neither here nor in OpaquePixels.
int TransparentPixels(const seam::Buffer& buffer)
{
    int count = 0;
    for (DWORD p : buffer.pixels)
        if ((p >> 24) == 0)
            ++count;
    return count;
}

int OpaquePixels(const seam::Buffer& buffer)
{
    int count = 0;
    for (DWORD p : buffer.pixels)
        if ((p >> 24) == 0xFF)
            ++count;
    return count;
}

}  // namespace glasstest
