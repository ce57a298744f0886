/*
 * Draws a push button into an off-screen buffer and keeps the state that makes it fade, pulse and
 * track the mouse. PaintButton leads: it gathers the window's state, turns it into a theme state
 * or classic frame flags, draws the background, and then passes a text rectangle to DrawContent.
 * When the theme state changes, a snapshot of the old look is taken and DrawFade lays it over the
 * new one in later paints. AnimationTimerTick advances the animation and only invalidates, so the
 * drawing itself stays in the paint path. OnWndMsg keeps the default flag, check state, colours
 * and snapshot in step with window messages.
 */
#include "controls/buttons/CButtonVE_Base.h"

#include <algorithm>

#include "controls/bitmaps/CDCBitmap.h"
#include "controls/buttons/CommandLinkText.h"
#include "controls/UxThemeLibrary.h"

using namespace buttonve;

namespace {

constexpr int kPushButtonPart = 1;  // BP_PUSHBUTTON
constexpr COLORREF kThemedTextHot = RGB(8, 72, 225);
constexpr COLORREF kThemedText = RGB(32, 32, 96);
constexpr int kClassicContentInset = 4;
constexpr int kVistaMajorVersion = 6;

// wchar_t is 16 bits wide on Windows, so the same characters are viewed through the other type
// without conversion or a copy; the result lives only as long as the text passed in.
const char16_t* Utf16(const wchar_t* text)
{
    return reinterpret_cast<const char16_t*>(text);
}

CString FromUtf16(const std::u16string& text)
{
    return CString(reinterpret_cast<const wchar_t*>(text.c_str()));
}

}  // namespace

CButtonVE_Base::CButtonVE_Base(ButtonKind kind) : m_kind(kind), m_faceColour(::GetSysColor(COLOR_BTNFACE))
{
}

CButtonVE_Base::~CButtonVE_Base()
{
    FreeSnapshot();
}

void CButtonVE_Base::SetFaceColour(COLORREF colour)
{
    // The flag keeps this colour through later system colour changes and makes the classic face
    // ignore the parent's brush.
    m_customFace = TRUE;
    m_faceColour = colour;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CButtonVE_Base::SetTextMargins(int horizontal, int vertical)
{
    m_marginX = horizontal;
    m_marginY = vertical;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CButtonVE_Base::FreeSnapshot()
{
    delete m_snapshot;
    // Clearing the pointer makes a repeated call harmless, as when WM_DESTROY is followed by the
    // destructor.
    m_snapshot = nullptr;
}

void CButtonVE_Base::InvalidateNow()
{
    Invalidate(FALSE);
    // UpdateWindow paints before returning, so the new look shows even if the caller goes on to
    // block or run a menu.
    UpdateWindow();
}

BOOL CButtonVE_Base::IsVistaOrLater()
{
    // -1 means not asked yet; the answer is then kept for the object's life. A failed version
    // query counts as older than Vista, which turns fades and pulse off.
    if (m_isVista == -1) {
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof(version);
        m_isVista = ::GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                            version.dwMajorVersion >= kVistaMajorVersion
                        ? 1
                        : 0;
    }
    return m_isVista == 1;
}

BOOL CButtonVE_Base::IsMouseOver()
{
    if (!m_hWnd)
        return FALSE;
    // While another window holds the capture, as during a drag, the button must not light up under
    // the cursor.
    HWND capture = ::GetCapture();
    if (capture && capture != m_hWnd)
        return FALSE;
    POINT cursor;
    if (!::GetCursorPos(&cursor))
        return FALSE;
    CRect window;
    GetWindowRect(&window);
    if (!window.PtInRect(cursor))
        return FALSE;
    // The rectangle test alone is not enough, since another window may cover the button at this
    // point.
    HWND under = ::WindowFromPoint(cursor);
    if (!under || !::IsWindowEnabled(under))
        return FALSE;
    if (under == m_hWnd)
        return TRUE;
    // WindowFromPoint may return the parent instead of the button, so the child at that point is
    // looked up too, in the parent's client coordinates.
    POINT local = cursor;
    ::ScreenToClient(under, &local);
    return ::ChildWindowFromPointEx(under, local, CWP_ALL) == m_hWnd;
}

void CButtonVE_Base::PreSubclassWindow()
{
    wchar_t className[16] = {};
    ::GetClassNameW(m_hWnd, className, 16);
    // A longer class name is cut to 15 characters and cannot match. Only the type bits of the
    // style are replaced; the other style bits are kept.
    if (::lstrcmpiW(className, L"Button") == 0) {
        const DWORD style = GetStyle();
        if ((style & kBsTypeMask) != kBsOwnerDraw)
            ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~kBsTypeMask) | kBsOwnerDraw));
    }
}

void CButtonVE_Base::PostNcDestroy()
{
    // The object may be gone after this, so nothing may touch a member once this call returns.
    if (m_ownedByWindow)
        delete this;
}

void CButtonVE_Base::TakeSnapshot(HDC itemDc, HTHEME theme, int oldState, RECT client)
{
    // The old look is drawn as it stands, a fade in progress included: from the snapshot still in place,
    // which goes only once the new one is made.
    auto* picture = new CBitmap();
    const int width = client.right - client.left;
    // The drawing steps write through their rectangle pointers, so they get local copies and the
    // caller's client rectangle is untouched.
    const int height = client.bottom - client.top;
    // A bitmap that cannot be made leaves a snapshot that draws nothing.
    if (picture->Attach(::CreateBitmap(width, height, 1, 32, nullptr))) {
        CDCBitmap old(picture, itemDc);
        RECT oldClient = client;
        RECT oldContent = client;
        DrawThemedBackground(itemDc, &old, theme, oldState, &oldClient, &oldContent);
        DrawFade(itemDc, &old, theme, oldState, &oldClient, &oldContent);
    }
    FreeSnapshot();
    m_snapshot = picture;
}

void CButtonVE_Base::PaintButton(HDC itemDc, bool pushed, bool focused)
{
    // The timer starts with the first paint, when the window is sure to exist, and runs until
    // WM_DESTROY.
    if (!m_timerRunning) {
        SetTimer(kTimerId, kTimerMs);
        m_timerRunning = TRUE;
    }
    CRect client;
    GetClientRect(&client);
    CDCBitmap buffer(itemDc, client);
    CRect content = client;

    // The brush is asked for anew at every paint and belongs to the parent, so it must not be
    // deleted here. It stays null without a parent, and the classic face then uses m_faceColour.
    m_parentBrush = nullptr;
    if (HWND parent = ::GetParent(m_hWnd))
        m_parentBrush = reinterpret_cast<HBRUSH>(::SendMessageW(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(itemDc),
                                                                reinterpret_cast<LPARAM>(m_hWnd)));
    const LRESULT queried = SendMessage(WM_QUERYUISTATE);
    const DWORD uiState = queried < 0 ? 0 : static_cast<DWORD>(queried);
    const DWORD style = GetStyle();
    m_hot = IsMouseOver();
    const bool pushLike = (style & kBsPushLike) != 0;
    // pushed is a press in progress, while pressed also covers a checked push-like button. Such a
    // button gets the pressed look, but its text is not shifted, because the shift below tests
    // pushed.
    bool pressed = pushed || (pushLike && m_checkState != 0);
    const bool enabled = IsWindowEnabled() != FALSE;
    if (!enabled) {
        pushed = pressed = false;
        // Clearing m_default outlasts this paint: it is a member, and GetDialogCode reads it too.
        m_default = FALSE;
        m_hot = FALSE;
        OnPaintedDisabled();
    }

    // The theme handle is open from here to the end of the function, so a return added in between
    // would leak it.
    HTHEME theme = vetheme::OpenButtonTheme(m_hWnd);
    CRect text;
    if (theme) {
        const int newState = ThemeStateFor({enabled, pressed, m_hot != FALSE, m_default != FALSE, focused}, m_kind);
        const int oldState = TakeState(m_animation, newState);
        if (IsVistaOrLater() && newState != oldState) {
            // The snapshot must come before StartFade: it draws the old look with the fade still
            // running in m_animation, which the new fade replaces.
            TakeSnapshot(itemDc, theme, oldState, client);
            StartFade(m_animation, newState, oldState, m_kind);
        }
        DrawThemedBackground(itemDc, &buffer, theme, newState, &client, &content);
        DrawFade(itemDc, &buffer, theme, newState, &client, &content);
        text = content;
    } else {
        const UINT flags = ClassicFrameFlags(enabled, pressed, pushed, pushLike, m_checkState);
        DrawClassicFrame(itemDc, &buffer, focused, flags, client, &content);
        text = content;
        if (pushed)
            text.OffsetRect(1, 1);
        text.top -= 1;
    }
    // The margins come off all four sides, so a horizontal margin of 5 narrows the text rectangle
    // by 10.
    text.DeflateRect(m_marginX, m_marginY);
    DrawContent(&buffer, theme, uiState, client, content, text, TextFormatFromStyle(style), enabled);

    if (!(uiState & UISF_HIDEFOCUS) && focused) {
        buffer.SetBkColor(m_faceColour);
        // With a theme the focus rectangle follows the theme's content area; the classic one lies
        // 4 pixels inside the client edge.
        CRect focus = content;
        if (!theme) {
            focus = client;
            focus.DeflateRect(kClassicContentInset, kClassicContentInset);
        }
        ::DrawFocusRect(buffer.m_hDC, &focus);
    }
    if (theme)
        vetheme::CloseThemeData(theme);
}

void CButtonVE_Base::DrawThemedBackground(HDC, CDC* dc, HTHEME theme, int state, RECT* client, RECT* content)
{
    // Where the theme part lets the background through, such as at rounded corners, the parent's
    // background has to be in the buffer first.
    if (vetheme::IsThemeBackgroundPartiallyTransparent(theme, kPushButtonPart, state))
        vetheme::DrawThemeParentBackground(m_hWnd, dc->m_hDC, client);
    vetheme::DrawThemeBackground(theme, dc->m_hDC, kPushButtonPart, state, client, nullptr);
    *content = *client;
    // content already holds the whole client area, so it stays usable if the theme call fails to
    // fill it in.
    RECT bounds = *content;
    vetheme::GetThemeBackgroundContentRect(theme, dc->m_hDC, kPushButtonPart, state, &bounds, content);
}

void CButtonVE_Base::DrawFade(HDC target, CDC* dc, HTHEME theme, int state, RECT* client, RECT* content)
{
    if (!IsVistaOrLater())
        return;
    const int fadeAlpha = FadeFrame(m_animation);
    // The new look is already in dc, and the old one is blended over it with this alpha: the
    // higher the value, the more of the old look remains. A running fade also holds back the
    // pulse, even when its snapshot has no bitmap.
    if (fadeAlpha > 0) {
        if (m_snapshot && m_snapshot->m_hObject) {
            CDCBitmap snapshot(m_snapshot, target);
            AlphaBlendRect(fadeAlpha, dc->m_hDC, *client, snapshot.m_hDC, *client);
        }
        return;
    }
    if (state != kDefaulted)
        return;

    // The default button breathes between its defaulted look and its hot look.
    const int opacity = PulseOpacity(m_animation.pulseCounter);
    const int width = client->right - client->left;
    const int height = client->bottom - client->top;
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, width, height);
    // Without the bitmap the button simply keeps its steady defaulted look for this paint.
    if (!bitmap)
        return;
    {
        // The inner block ends the bitmap's DC before DeleteObject, because GDI does not delete a
        // bitmap that is still selected into a DC.
        CDCBitmap hot(bitmap, target);
        // A full copy of the current picture is made first, so that the next blend does not read
        // from the surface it writes to.
        AlphaBlendRect(255, hot.m_hDC, *client, dc->m_hDC, *client);
        CRect grown = *content;
        grown.InflateRect(1, 1);
        // The copy is blended back from an area one pixel larger on each side. For a content of
        // (3,3)-(72,20) the source is (2,2)-(73,21), and an opacity of 100 gives this step 50.
        AlphaBlendRect(opacity / 2, dc->m_hDC, *content, hot.m_hDC, grown);
        RECT hotClient = *client;
        RECT hotContent = *content;
        // The hot look now overwrites the copy, which is no longer needed. Only its inside,
        // (4,4)-(71,19) in the same example, is blended in, so the border keeps the defaulted
        // look.
        DrawThemedBackground(target, &hot, theme, kHot, &hotClient, &hotContent);
        CRect inner = *content;
        inner.DeflateRect(1, 1);
        AlphaBlendRect(opacity, dc->m_hDC, inner, hot.m_hDC, inner);
    }
    ::DeleteObject(bitmap);
}

void CButtonVE_Base::DrawClassicFrame(HDC, CDC* dc, BOOL focused, UINT dfcsFlags, RECT client, RECT* content)
{
    // content still equals the client area when PaintButton calls this, so the fill covers the
    // whole button, edges included.
    if (m_parentBrush && !m_customFace)
        dc->FillRect(content, m_parentBrush);
    else
        dc->FillSolidRect(content, m_faceColour);
    CRect frame = *content;
    // A focused button that is not pushed has its frame drawn one pixel further in, leaving room
    // for the dark outline drawn below.
    if (focused && !(dfcsFlags & DFCS_PUSHED))
        frame.DeflateRect(1, 1);
    ::DrawFrameControl(dc->m_hDC, &frame, DFC_BUTTON, dfcsFlags);
    if (focused) {
        HBRUSH text = ::GetSysColorBrush(COLOR_BTNTEXT);
        ::FrameRect(dc->m_hDC, &client, text);
    }
    ::InflateRect(content, -kClassicContentInset, -kClassicContentInset);
}

CSize CButtonVE_Base::MeasureText(CDC* dc, const CString& text, RECT bounds, UINT dtFlags)
{
    const std::u16string shown = cmdlink::ShownText(Utf16(text.GetString()));
    // An empty text measures 0 by 0, without the height of a line.
    if (shown.empty())
        return CSize(0, 0);
    const CString shownText = FromUtf16(shown);
    if (shownText.Find(L'\n') >= 0 && !(dtFlags & DT_SINGLELINE)) {
        CSize size(0, 0);
        // The width comes from the widest line and the height from DrawText: lines of 40 and 65
        // pixels give a width of 65. Empty lines add no width, but DrawText still counts their
        // height.
        for (const std::u16string& line : cmdlink::SplitLines(shown)) {
            if (line.empty())
                continue;
            const CSize extent = dc->GetTextExtent(reinterpret_cast<const wchar_t*>(line.c_str()),
                                                   static_cast<int>(line.size()));
            size.cx = std::max(size.cx, extent.cx);
        }
        CRect measured = bounds;
        dc->DrawText(shownText, -1, &measured, DT_CALCRECT);
        size.cy = measured.Height();
        return size;
    }
    return dc->GetTextExtent(shownText, shownText.GetLength());
}

void CButtonVE_Base::DrawButtonText(CDC* dc, HTHEME theme, DWORD uiState, RECT, RECT, RECT text, UINT dtFlags,
                                    BOOL enabled, const CString& string)
{
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect measured = text;
    dc->DrawText(string, -1, &measured, DT_CALCRECT | (dtFlags & DT_SINGLELINE));
    const int height = measured.Height();
    // DrawText aligns vertically only for single-line text, so the top is computed here and the
    // flag removed. In a rectangle from 4 to 19, a text 13 high starts at 4 + (15 - 13) / 2 = 5.
    if (dtFlags & DT_VCENTER) {
        text.top += (text.bottom - text.top - height) / 2;
        dtFlags &= ~DT_VCENTER;
    } else if (dtFlags & DT_BOTTOM) {
        text.top = text.bottom - height;
        dtFlags &= ~DT_BOTTOM;
    }
    CString shown = string;
    if (dtFlags & DT_SINGLELINE)
        shown.Replace(L"\n", L" ");
    // Two spare pixels below keep the lowest part of the text from being clipped.
    text.bottom += 2;
    if (uiState & UISF_HIDEACCEL)
        dtFlags |= DT_HIDEPREFIX;

    if (!theme) {
        dc->SetBkColor(m_faceColour);
        if (enabled) {
            dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
            dc->DrawText(shown, -1, &text, dtFlags);
        } else {
            // Embossed: the highlight one pixel down and right, the shadow in place.
            CRect raised = text;
            raised.OffsetRect(1, 1);
            dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
            dc->DrawText(shown, -1, &raised, dtFlags);
            dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
            dc->DrawText(shown, -1, &text, dtFlags);
        }
    } else if (!shown.IsEmpty()) {
        dc->SetTextColor(m_hot ? kThemedTextHot : kThemedText);
        dc->DrawText(shown, -1, &text, dtFlags);
    }
    // Only the background mode is restored; the text colour, and the background colour without a
    // theme, stay as set here.
    dc->SetBkMode(oldMode);
}

void CButtonVE_Base::DrawContent(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content, RECT text,
                                 UINT dtFlags, BOOL enabled)
{
    CString string;
    GetWindowText(string);
    HFONT font = ContentFont();
    // With no font the DC's current one is used. Otherwise the old font goes back afterwards, so
    // that a font this class does not own is not left selected in the buffer.
    HGDIOBJ previous = font ? ::SelectObject(dc->m_hDC, font) : nullptr;
    DrawButtonText(dc, theme, uiState, client, content, text, dtFlags, enabled, string);
    if (previous)
        ::SelectObject(dc->m_hDC, previous);
}

LRESULT CButtonVE_Base::UpdateUIState(WPARAM, LPARAM)
{
    // Invalidate only marks the window, so the repaint comes after Default has changed the state,
    // and PaintButton then queries the new one.
    Invalidate(FALSE);
    return Default();
}

void CButtonVE_Base::AnimationTimerTick()
{
    const BOOL hot = IsMouseOver();
    // m_hot is the state last seen here or painted, so a mouse that has neither entered nor left
    // causes no repaint.
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate(FALSE);
    }
    if (IsVistaOrLater() && AnimationTick(m_animation))
        Invalidate(FALSE);
}

LRESULT CButtonVE_Base::GetDialogCode(bool wantsEnter)
{
    return static_cast<LRESULT>(DialogCode(IsWindowEnabled() != FALSE, m_default != FALSE, wantsEnter));
}

BOOL CButtonVE_Base::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // TRUE means the message is finished and *result is its answer; messages not listed go on to
    // CButton.
    switch (msg) {
    case WM_CREATE:
        *result = Default();
        // When creation fails with -1 the flag stays off, so PostNcDestroy does not delete the
        // object and it remains with its creator.
        if (*result != -1)
            m_ownedByWindow = TRUE;
        return TRUE;
    case WM_DESTROY:
        // The timer is stopped while the window handle is still valid.
        if (m_timerRunning) {
            KillTimer(kTimerId);
            m_timerRunning = FALSE;
        }
        FreeSnapshot();
        *result = Default();
        return TRUE;
    case WM_SYSCOLORCHANGE:
        *result = Default();
        // The snapshot holds the old colours, and a fade from it would bring them back for a
        // moment.
        FreeSnapshot();
        if (!m_customFace)
            m_faceColour = ::GetSysColor(COLOR_BTNFACE);
        InvalidateNow();
        return TRUE;
    case WM_THEMECHANGED:
        // The theme is asked anew at every paint; the snapshot still shows the old theme's look.
        FreeSnapshot();
        *result = Default();
        Invalidate(FALSE);
        return TRUE;
    case WM_ERASEBKGND:
        *result = TRUE;
        // Reporting the background as erased avoids flicker; the buffered paint covers the whole
        // client area.
        return TRUE;
    case BM_SETSTYLE: {
        // Dialogs move the default button with this message. The default flag is kept here, and
        // the control beneath gets the style in owner-draw form, so that it does not start
        // painting itself.
        const BOOL isDefault = IsDefaultPushStyle(wParam) ? TRUE : FALSE;
        if (isDefault != m_default) {
            m_default = isDefault;
            Invalidate(FALSE);
        }
        *result = DefWindowProc(msg, OwnerDrawStyle(wParam), lParam);
        return TRUE;
    }
    case BM_SETCHECK:
        // The check state is kept only in this object and the message is not passed on.
        // PaintButton treats any value but 0 as checked, and only for push-like buttons.
        m_checkState = static_cast<int>(wParam);
        Invalidate(FALSE);
        *result = 0;
        return TRUE;
    case BM_GETCHECK:
        *result = m_checkState;
        return TRUE;
    case WM_UPDATEUISTATE:
        *result = UpdateUIState(wParam, lParam);
        return TRUE;
    default:
        return CButton::OnWndMsg(msg, wParam, lParam, result);
    }
}
