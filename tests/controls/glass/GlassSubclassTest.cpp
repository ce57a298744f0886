// The glass subclassing's structure under Wine with the test seams: the entry and its state, which children
// the enumeration attaches, the installers' refusals, attach and detach, the bindings, the gate (composition
// off, or a parent without a state: every message passes through unchanged), and the undo of a failed entry
// or attach.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/AeroSubclass.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/controls/glass/GlassTestSupport.h"

using namespace glasstest;

namespace {

// Registered here for the tests, so a child of this class gets no glass procedure, while a
// top-level window of it can still serve as the entry window or as a parent without a state.
constexpr wchar_t kPlainClass[] = L"TarnwickGlassPlain";

// Runs before each creation. From the second call on, the registration fails because the class
// already exists, and the ignored result makes that harmless: the first registration stays in
// force.
void RegisterPlainClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kPlainClass;
    ::RegisterClassW(&wc);
}

// A window of a class that is not in the class table.
HWND Plain(HWND parent, DWORD style = WS_CHILD | WS_VISIBLE)
{
    RegisterPlainClass();
    return ::CreateWindowExW(0, kPlainClass, L"", style, 0, 0, 100, 100, parent, nullptr, ::GetModuleHandleW(nullptr),
                             nullptr);
}

// Creates the control without attaching it, unlike GlassTest::Add, so a test decides itself when
// the glass procedure goes on and under which parent.
HWND Child(HWND parent, const wchar_t* className, DWORD style = 0)
{
    return ::CreateWindowExW(0, className, L"x", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 24, parent, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

WNDPROC ProcOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// Busy blocks of the process heap, where LocalAlloc takes the glass states from.
size_t BusyHeapBlocks()
{
    // The lock is held over the whole walk, so another thread cannot allocate or free between two
    // steps and upset the count.
    HANDLE heap = ::GetProcessHeap();
    ::HeapLock(heap);
    // The walk begins at the heap's start because lpData is null; a leftover pointer would make
    // HeapWalk resume from there.
    PROCESS_HEAP_ENTRY entry{};
    size_t busy = 0;
    while (::HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            ++busy;
    ::HeapUnlock(heap);
    return busy;
}

// Plays a foreign subclass put over AeroStaticProc. It forwards each message, so AeroStaticProc
// still runs although it is no longer the window's current procedure.
LRESULT CALLBACK TopProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcW(AeroStaticProc, window, msg, wParam, lParam);
}

// Gives the suite its name. GlassTest::SetUp has already sent m_host through the entry, so its
// state is at hand wherever a test needs a parent state.
class GlassSubclass : public GlassTest {};

}  // namespace

TEST_F(GlassSubclass, EntryRefusesNoWindowAndAttachesAChildlessOne)
{
    ::SetLastError(0);
    EXPECT_FALSE(AeroAutoSubclass(nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A destroyed window leaves a handle that is not null and yet names no window, so a mere null
    // check would let it through.
    HWND gone = Plain(nullptr, WS_POPUP);
    ::DestroyWindow(gone);
    EXPECT_FALSE(AeroAutoSubclass(gone));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A childless window: EnumChildWindows answers FALSE with a stale error, which is no failure.
    HWND lonely = Plain(nullptr, WS_POPUP);
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    ASSERT_TRUE(AeroAutoSubclass(lonely)) << ::GetLastError();
    const AeroSubclassState* state = AeroStateOf(lonely);
    ASSERT_NE(state, nullptr);
    // The entry window's state exists for its children to find. No procedure is recorded to be put
    // back, unlike the state of an attached control.
    EXPECT_EQ(state->flags, 0u);
    EXPECT_EQ(state->previousProc, nullptr);
    ASSERT_NE(state->dwmapi, nullptr);
    ASSERT_NE(state->uxtheme, nullptr);
    EXPECT_EQ(state->dwmapi->module, ::GetModuleHandleW(L"dwmapi.dll"));
    EXPECT_EQ(state->uxtheme->module, ::GetModuleHandleW(L"uxtheme.dll"));
    // Registering the same name again gives the same number, so the expected message can be
    // computed here without knowing it beforehand.
    EXPECT_EQ(state->redrawMessage, ::RegisterClipboardFormatW(L"AeroAutoSubclassRedraw"));
    EXPECT_EQ(state->cachedFirst, 0);
    EXPECT_EQ(state->cachedSecond, 0);
    EXPECT_EQ(state->animation, nullptr);
    ::DestroyWindow(lonely);
}

TEST_F(GlassSubclass, EnumerationAttachesUntaggedDirectChildrenOfKnownClassesOnly)
{
    HWND window = Plain(nullptr, WS_POPUP);
    // The children cover one case each. Static controls stand in three places (direct, tagged and
    // nested), so their different outcomes cannot come from the class.
    HWND label = Child(window, L"Static");
    HWND tagged = Child(window, L"Static");
    ::SetWindowLongPtrW(tagged, GWLP_USERDATA, kAeroPassOverTag);
    HWND box = Plain(window);
    // EnumChildWindows also visits descendants further down, so the entry has to tell direct
    // children from deeper ones itself.
    HWND grandchild = Child(box, L"Static");
    HWND combo = Child(window, L"ComboBox", CBS_DROPDOWN);
    // This edit is a grandchild of the window too, but its parent is an attached combo box, which
    // brings it in by another path than the enumeration.
    HWND edit = ::GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    // Read before the entry replaces it, as the value that previousProc must hold afterwards.
    const WNDPROC editClassProc = ProcOf(edit);
    // Attached before the entry: its installer fails and the enumeration goes on with the next child.
    HWND early = Child(window, L"Button");
    // The window has no state yet, so the host's state is lent as the parent's.
    ASSERT_TRUE(AttachAeroSubclass(early, AeroStateOf(m_host), AeroButtonProc, 0));
    AeroSubclassState* earlyState = AeroStateOf(early);
    HWND late = Child(window, L"msctls_progress32");

    ASSERT_TRUE(AeroAutoSubclass(window)) << ::GetLastError();
    const AeroSubclassState* windowState = AeroStateOf(window);
    ASSERT_NE(windowState, nullptr);

    EXPECT_EQ(ProcOf(label), AeroStaticProc);
    ASSERT_NE(AeroStateOf(label), nullptr);
    EXPECT_EQ(AeroStateOf(label)->flags, ASF_EDIT_REPAINT);
    // Attached controls start both cached values at -1, whereas the entry window's state starts
    // them at 0.
    EXPECT_EQ(AeroStateOf(label)->cachedFirst, -1);
    EXPECT_EQ(AeroStateOf(label)->cachedSecond, -1);
    EXPECT_EQ(AeroStateOf(tagged), nullptr) << "tagged with 0x11223344";
    EXPECT_EQ(AeroStateOf(box), nullptr) << "a class outside the table";
    EXPECT_EQ(AeroStateOf(grandchild), nullptr) << "a grandchild";
    EXPECT_EQ(ProcOf(combo), AeroComboBoxProc);
    EXPECT_EQ(ProcOf(edit), AeroEditProc) << "the combo box's edit, through the follow-up";
    const AeroSubclassState* editState = AeroStateOf(edit);
    ASSERT_NE(editState, nullptr);
    EXPECT_TRUE(editState->flags & ASF_EDIT_REPAINT);
    EXPECT_EQ(editState->previousProc, editClassProc);
    EXPECT_EQ(editState->redrawMessage, windowState->redrawMessage);
    // Compares pointers, not contents: two holders with equal modules would fail here. A control's
    // state therefore must not be taken as the sole owner of its holders.
    EXPECT_EQ(editState->dwmapi, windowState->dwmapi) << "the holders are shared, not copied";
    EXPECT_EQ(editState->uxtheme, windowState->uxtheme);
    EXPECT_EQ(AeroStateOf(early), earlyState) << "an attached control is left unchanged";
    // The label was created before the early button and this bar after it. With both attached, the
    // button's failure did not end the enumeration, whichever way it ran.
    EXPECT_EQ(ProcOf(late), AeroProgressProc);
    ::DestroyWindow(window);
}

// The refusals come in the order of what is lacking: no window, no parent, a parent without a
// state, and last a control that is attached already. The last error tells a caller which group
// applies.
TEST_F(GlassSubclass, InstallersNeedALiveControlWithAnAttachedParent)
{
    ::SetLastError(0);
    EXPECT_FALSE(AeroSubclassStatic(nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HWND topLevel = Plain(nullptr, WS_POPUP);
    EXPECT_FALSE(AeroSubclassStatic(topLevel));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "no parent";
    HWND orphan = Child(topLevel, L"Static");
    EXPECT_FALSE(AeroSubclassStatic(orphan));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "the parent is not attached";
    EXPECT_EQ(AeroStateOf(orphan), nullptr);

    // Add attaches the control by default, so the call below is already the second one for it.
    HWND label = Add(L"Static", L"x", 0, RECT{0, 0, 50, 20});
    EXPECT_FALSE(AeroSubclassStatic(label));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_INITIALIZED));
    ::DestroyWindow(topLevel);
}

TEST_F(GlassSubclass, AFailedAttachLeavesNothingBehindAndFreesItsState)
{
    // The desktop belongs to another process: the property can be set, the procedure cannot.
    HWND desktop = ::GetDesktopWindow();
    const AeroSubclassState* parent = AeroStateOf(m_host);
    ASSERT_FALSE(AttachAeroSubclass(desktop, parent, AeroStaticProc, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The property goes on before the procedure is replaced, so the failed second step has to take
    // it off again.
    EXPECT_EQ(::GetPropW(desktop, L"AeroAutoSubclass"), nullptr);

    // Counted after the first failed attach, so whatever that call allocated once and for all is
    // already included.
    const size_t before = BusyHeapBlocks();
    for (int i = 0; i < 200; ++i)
        AttachAeroSubclass(desktop, parent, AeroStaticProc, 0);
    // One block kept per attach would raise the count by 200, well over the limit of 50. The
    // margin leaves room for unrelated allocations, since the walk counts the entire process heap.
    EXPECT_LT(BusyHeapBlocks(), before + 50) << "200 failed attaches must not keep 200 states";

    ::SetLastError(0);
    EXPECT_FALSE(AttachAeroSubclass(nullptr, parent, AeroStaticProc, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Passing false leaves the label unattached, so the two refusals below stem from the missing
    // parent state and the missing procedure, not from an earlier attach.
    HWND label = Add(L"Static", L"x", 0, RECT{0, 0, 50, 20}, 0, false);
    EXPECT_FALSE(AttachAeroSubclass(label, nullptr, AeroStaticProc, 0));
    EXPECT_FALSE(AttachAeroSubclass(label, parent, nullptr, 0));
    EXPECT_EQ(AeroStateOf(label), nullptr);
}

TEST_F(GlassSubclass, AFailingEntryUndoesEverything)
{
    HWND window = Plain(nullptr, WS_POPUP);
    HWND label = Child(window, L"Static");
    const WNDPROC labelProc = ProcOf(label);
    // Clears the record first, so the counts checked below belong to this entry alone.
    m_uxtheme.Reset();
    m_uxtheme.SetBufferedPaintInitResult(E_FAIL);
    EXPECT_FALSE(AeroAutoSubclass(window));
    // The failed HRESULT becomes the last error as it stands, without being turned into a Win32
    // code.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(E_FAIL));
    m_uxtheme.SetBufferedPaintInitResult(S_OK);
    EXPECT_EQ(AeroStateOf(window), nullptr);
    EXPECT_EQ(ProcOf(label), labelProc) << "no child was attached";
    EXPECT_EQ(m_uxtheme.BufferedPaintInits(), 1);
    // A buffered paint init that failed must not be balanced by an uninit; only a successful one
    // is owed that call.
    EXPECT_EQ(m_uxtheme.BufferedPaintUnInits(), 0) << "buffered painting never started";

    // A later attempt succeeds.
    EXPECT_TRUE(AeroAutoSubclass(window));
    // The retry works on the same window and the same label, so the failed attempt left no mark
    // that would make either count as attached.
    EXPECT_EQ(ProcOf(label), AeroStaticProc);
    ::DestroyWindow(window);
}

TEST_F(GlassSubclass, CompositionOffPassesEveryMessageOfEveryProcedureThroughUnchanged)
{
    // Closes the gate before any control is attached. The host keeps its state, so composition is
    // the one condition that differs from the painting case.
    m_dwm.SetComposition(false);
    const UINT redraw = AeroStateOf(m_host)->redrawMessage;
    const struct {
        const wchar_t* className;
        DWORD style;
    } controls[] = {
        {L"ComboBox", CBS_DROPDOWN},   {L"ComboBoxEx32", CBS_DROPDOWN}, {L"SysAnimate32", 0},
        {L"Edit", ES_MULTILINE},       {L"ListBox", 0},                 {L"Static", SS_LEFT},
        {L"SysListView32", LVS_REPORT}, {L"SysHeader32", 0},            {L"Button", BS_PUSHBUTTON},
        {L"msctls_trackbar32", 0},     {L"msctls_updown32", 0},         {L"SysIPAddress32", 0},
        {L"SysDateTimePick32", 0},     {L"SysTreeView32", 0},           {L"msctls_progress32", 0},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(testing::Message() << std::string(c.className, c.className + ::lstrlenW(c.className)));
        // Created unattached, because the spy has to go in first.
        HWND control = Add(c.className, L"", c.style, RECT{10, 10, 150, 40}, 0, false);
        ASSERT_NE(control, nullptr);
        // The order matters: the installer then finds SpyProc as the previous procedure, and the
        // spy sees what the glass procedure passes on. Installed afterwards, it would sit on top
        // and see every message even if the glass procedure swallowed it.
        InstallSpy(control);
        ASSERT_TRUE(InstallerOf(control)(control));
        HDC dc = ::GetDC(control);
        // Picks messages a glass procedure might handle itself: painting, colours, keys, mouse and
        // the redraw message. The probe closes the list, as the one whose result is known. The key
        // release is the press value with the two top bits set: 0x002A0001 becomes 0xC02A0001.
        const Seen sent[] = {
            {WM_PAINT, 0, 0},
            {WM_NCPAINT, 1, 0},
            {WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)},
            {WM_KEYDOWN, VK_SHIFT, 0x002A0001},
            {WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC02A0001)},
            {WM_MOUSEMOVE, 0, MAKELPARAM(3, 4)},
            {WM_MOUSELEAVE, 0, 0},
            {redraw, 8, 0},
            {kSpyProbe, 0x1234, 0x5678},
        };
        // Drops what creation and attaching sent, so the record starts with the list above.
        ClearSpy(control);
        for (const Seen& s : sent) {
            const LRESULT result = ::SendMessageW(control, s.msg, s.wParam, s.lParam);
            if (s.msg == kSpyProbe) {
                EXPECT_EQ(result, kSpyAnswer) << "the previous procedure's result comes back";
            }
        }
        ::ReleaseDC(control, dc);
        const std::vector<Seen> seen = SpySeen(control);
        // At least one, not exactly one, since the control or the system may send an equal message
        // of its own, such as another WM_PAINT.
        for (const Seen& s : sent)
            EXPECT_GE(CountSeen(seen, s.msg, s.wParam, s.lParam), 1) << "message " << std::hex << s.msg;
        // Nobody else sends the probe, so a second sighting would mean that the glass procedure
        // forwarded it twice.
        EXPECT_EQ(CountSeen(seen, kSpyProbe, 0x1234, 0x5678), 1);
        ::DestroyWindow(control);
    }
    EXPECT_EQ(m_uxtheme.Buffers().size(), 0u) << "nothing was painted through a buffer";
}

TEST_F(GlassSubclass, AParentWithoutAStatePassesEveryMessageThroughEvenWithComposition)
{
    // This window never goes through the entry, so it has no state, while SetUp has left
    // composition on. That isolates the second condition of the gate.
    HWND window = Plain(nullptr, WS_POPUP | WS_VISIBLE);
    HWND label = Child(window, L"Static");
    // Put in before the attach, so it becomes the procedure that messages must reach.
    InstallSpy(label);
    // Attached with a state of its own, under a parent that carries none.
    ASSERT_TRUE(AttachAeroSubclass(label, AeroStateOf(m_host), AeroStaticProc, ASF_EDIT_REPAINT));
    ClearSpy(label);
    m_uxtheme.Reset();
    ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    wintest::PumpMessages();
    // RDW_UPDATENOW paints before RedrawWindow returns, and pumping handles what is still queued,
    // so one forwarded WM_PAINT is the full count.
    EXPECT_EQ(CountSeen(SpySeen(label), WM_PAINT), 1) << "WM_PAINT reached the previous procedure";
    EXPECT_EQ(m_uxtheme.Buffers().size(), 0u);
    EXPECT_EQ(::SendMessageW(label, kSpyProbe, 1, 2), kSpyAnswer);
    ::DestroyWindow(window);
}

TEST_F(GlassSubclass, DestroyMessagesDetachAndRestoreThePreviousProcedure)
{
    // WM_DESTROY is sent by hand below. The window therefore stays alive, and its procedure and
    // property can still be read after the detach.
    HWND label = Add(L"Static", L"x", 0, RECT{0, 0, 50, 20}, 0, false);
    InstallSpy(label);
    ASSERT_TRUE(AeroSubclassStatic(label));
    EXPECT_EQ(ProcOf(label), AeroStaticProc);
    ClearSpy(label);
    ::SendMessageW(label, WM_DESTROY, 0, 0);
    EXPECT_EQ(ProcOf(label), SpyProc) << "the previous procedure is back";
    EXPECT_EQ(AeroStateOf(label), nullptr);
    EXPECT_EQ(CountSeen(SpySeen(label), WM_DESTROY), 1) << "and got the message";
    // The probe now reaches the spy directly, with no glass procedure in between.
    EXPECT_EQ(::SendMessageW(label, kSpyProbe, 0, 0), kSpyAnswer);

    // With another procedure put on top since, procedure, property and state stay.
    ASSERT_TRUE(AeroSubclassStatic(label));
    // Kept for comparison: the same pointer must still be attached after WM_NCDESTROY.
    AeroSubclassState* state = AeroStateOf(label);
    ::SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TopProc));
    ::SendMessageW(label, WM_NCDESTROY, 0, 0);
    // Restoring the spy here would cut TopProc out of the chain. Freeing the state would leave
    // AeroStaticProc, which TopProc still calls, without it.
    EXPECT_EQ(ProcOf(label), TopProc);
    EXPECT_EQ(AeroStateOf(label), state);

    // DetachAeroSubclass puts the state's previous procedure back.
    ::SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AeroStaticProc));
    // TopProc was taken off just before, so the window is again as a plain attach leaves it and
    // the spy can go back in its place.
    EXPECT_TRUE(DetachAeroSubclass(state, label));
    EXPECT_EQ(ProcOf(label), SpyProc);
    EXPECT_EQ(AeroStateOf(label), nullptr);

    // A real destruction of an attached control passes through to the end.
    ASSERT_TRUE(AeroSubclassStatic(label));
    ::DestroyWindow(label);
    EXPECT_FALSE(::IsWindow(label));
}

TEST_F(GlassSubclass, BindingsAnswerEmptyHoldersAndMissingFunctions)
{
    // The holder has no module yet. Bindings that return an HRESULT answer OLE_E_BLANK directly;
    // those that return a BOOL or a handle answer FALSE or null and put the code in the last
    // error.
    ModuleHolder* empty = NewModuleHolder();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(BufferedPaintInitDyn(empty), OLE_E_BLANK);
    EXPECT_EQ(DwmExtendFrameIntoClientAreaDyn(empty, m_host, nullptr), OLE_E_BLANK);
    ::SetLastError(0);
    EXPECT_FALSE(DwmIsCompositionEnabledDyn(empty));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(OLE_E_BLANK));
    ::SetLastError(0);
    EXPECT_EQ(OpenThemeDataDyn(empty, m_host, L"Button"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(OLE_E_BLANK));
    int glow = 5;
    // The glow size reports a different error for the same empty holder, so a caller cannot test
    // for OLE_E_BLANK here.
    EXPECT_FALSE(GetCompositedGlowSize(empty, &glow));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    COLORREF colour = 0;
    EXPECT_FALSE(GetEditBorderColor(empty, m_host, &colour));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(OLE_E_BLANK));

    // A holder is filled once. The second load is refused instead of replacing the module.
    ASSERT_TRUE(LoadDwmApi(empty));
    EXPECT_FALSE(LoadDwmApi(empty));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_INITIALIZED));
    DeleteModuleHolder(empty);

    EXPECT_EQ(HresultFromLastError(0), S_OK);
    // A Win32 code is placed in the low word under 0x80070000: 127 is 0x7F and gives 0x8007007F.
    // Zero has to stay S_OK and must not become 0x80070000.
    EXPECT_EQ(HresultFromLastError(ERROR_PROC_NOT_FOUND), static_cast<HRESULT>(0x8007007F));
    EXPECT_EQ(HresultFromLastError(0x8007000E), static_cast<HRESULT>(0x8007000E)) << "already an HRESULT";

    const AeroSubclassState* state = AeroStateOf(m_host);
    // This Wine's uxtheme has no GetThemeBitmap: the binding says so and the caller falls back.
    HTHEME theme = OpenThemeDataDyn(state->uxtheme, m_host, L"Button");
    // Makes sure the theme itself opens, so the failure below can only come from the function that
    // is not there.
    ASSERT_NE(theme, nullptr);
    HBITMAP bitmap = nullptr;
    EXPECT_EQ(GetThemeBitmapDyn(state->uxtheme, theme, 3, 1, &bitmap), static_cast<HRESULT>(0x8007007F));
    CloseThemeDataDyn(state->uxtheme, theme);

    EXPECT_TRUE(GetEditBorderColor(state->uxtheme, m_host, &colour));
    EXPECT_EQ(colour, RGB(0xAE, 0xAE, 0xAE)) << "the Light theme's edit border";
    m_uxtheme.SetGlowSize(7);
    // A value other than 7 beforehand shows that the call really wrote the result.
    glow = 3;
    EXPECT_TRUE(GetCompositedGlowSize(state->uxtheme, &glow));
    EXPECT_EQ(glow, 7);
    m_uxtheme.SetGlowSize(-1);
    EXPECT_TRUE(GetCompositedGlowSize(state->uxtheme, &glow)) << "the theme opens without the property";
    // Success does not mean that a value was written, so callers must set their default before the
    // call.
    EXPECT_EQ(glow, 7) << "left unchanged";
    // With the property absent the text options fall back to 12; the 7 read earlier is not
    // remembered.
    EXPECT_EQ(GlassTextOptions(state->uxtheme).iGlowSize, 12);
    EXPECT_FALSE(GetCompositedGlowSize(state->uxtheme, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The counter is compared with its earlier value because it need not start at zero here.
    const LONG extended = m_dwm.ExtendFrameCount();
    // MARGINS lists left, right, top, bottom, so the 50 is the bottom height checked at the end.
    const MARGINS margins{0, 0, 0, 50};
    EXPECT_EQ(DwmExtendFrameIntoClientAreaDyn(state->dwmapi, m_host, &margins), S_OK);
    HWND window = nullptr;
    MARGINS recorded{};
    ASSERT_TRUE(m_dwm.LastExtendFrame(&window, &recorded));
    EXPECT_EQ(m_dwm.ExtendFrameCount(), extended + 1);
    EXPECT_EQ(window, m_host);
    EXPECT_EQ(recorded.cyBottomHeight, 50);
}
