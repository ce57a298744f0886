// The glass procedure of "Button" controls. Group boxes, push buttons, check boxes and radio buttons are
// drawn from their theme parts, so that every pixel has the alpha the theme gives it, with their captions
// as composited theme text with a glow; the other button types get the generic repaint.
#include <vector>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"
#include "controls/glass/GlassRules.h"

namespace {

constexpr int kCaptionRoom = 5;      // characters after the caption
constexpr int kFocusInset = 3;       // the push button's focus rectangle inside its client rectangle
constexpr int kCaptionClearing = 3;  // the frame line is cleared a little wider than the caption

// The layout functions of the glass namespace take and return Box while GDI and the theme calls
// take RECT. The braces fill the members by position, so this and RectOf rely on both types
// keeping the order left, top, right, bottom.
glass::Box BoxOf(const RECT& rect)
{
    return glass::Box{rect.left, rect.top, rect.right, rect.bottom};
}

RECT RectOf(const glass::Box& box)
{
    return RECT{box.left, box.top, box.right, box.bottom};
}

// An empty vector means no caption or a failed read, and the callers then skip the text. Otherwise
// the text ends with a zero, which DrawTextW needs because it is called with length -1. The
// vector's size includes the spare room, so it is not the text's length.
std::vector<wchar_t> CaptionOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    // For "Save" the length is 4, so 9 characters are allocated and GetWindowTextW may copy up to
    // 8 plus the terminator. A caption that grows between the two calls is cut off at that limit
    // instead of overrunning the buffer.
    std::vector<wchar_t> caption(static_cast<size_t>(length) + kCaptionRoom, L'\0');
    if (::GetWindowTextW(window, caption.data(), length + kCaptionRoom) <= 0)
        return {};
    return caption;
}

// The cursor lies on the button when it paints; the procedure does not follow the mouse.
bool IsHot(HWND window)
{
    // Both calls give screen coordinates, so nothing needs converting; if either fails, the button
    // counts as not hot.
    POINT cursor{};
    RECT rect{};
    return ::GetCursorPos(&cursor) && ::GetWindowRect(window, &rect) && ::PtInRect(&rect, cursor);
}

// A buffer of the button's painting: the "Button" theme, an erased buffer over the client rectangle (with an
// exclusion for a group box's inside), black with alpha 0 over the update rectangle, the control's font.
class ButtonBuffer {
public:
    // Construction can stop early, without a theme or without a buffer. The members start as null,
    // so the destructor releases just what was obtained, and callers must test Ready before they
    // draw.
    ButtonBuffer(HWND window, const AeroSubclassState* state, HDC target, const RECT& client, const RECT& update,
                 const RECT* exclusion)
        : m_state(state)
    {
        m_theme = OpenThemeDataDyn(state->uxtheme, window, L"Button");
        if (m_theme == nullptr)
            return;
        BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, exclusion, nullptr};
        m_buffer = BeginBufferedPaintDyn(state->uxtheme, target, &client, &params, &m_dc);
        if (m_buffer == nullptr || m_dc == nullptr)
            return;
        ::PatBlt(m_dc, client.left, client.top, client.right - client.left, client.bottom - client.top, BLACKNESS);
        // This has to follow the black fill: pixels in the update rectangle that no later drawing
        // touches then stay transparent.
        BufferedPaintSetAlphaDyn(state->uxtheme, m_buffer, &update, 0);
        // A null answer means the control uses the system font; nothing is selected then and the
        // destructor has nothing to restore.
        if (auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)))
            m_oldFont = ::SelectObject(m_dc, font);
    }
    // Ending the buffer is what copies the drawing to the target, so the picture appears when the
    // object leaves scope, even after an early return in a painter. The font goes back first
    // because m_dc belongs to the buffer and must not be used once that has ended.
    ~ButtonBuffer()
    {
        if (m_oldFont != nullptr)
            ::SelectObject(m_dc, m_oldFont);
        if (m_buffer != nullptr)
            EndBufferedPaintDyn(m_state->uxtheme, m_buffer);
        if (m_theme != nullptr)
            CloseThemeDataDyn(m_state->uxtheme, m_theme);
    }
    // A copy would end the same buffer and close the same theme a second time.
    ButtonBuffer(const ButtonBuffer&) = delete;
    ButtonBuffer& operator=(const ButtonBuffer&) = delete;

    // The buffer is begun only after the theme has opened, so true here also means that Theme() is
    // not null.
    bool Ready() const { return m_buffer != nullptr && m_dc != nullptr; }
    HDC Dc() const { return m_dc; }
    HTHEME Theme() const { return m_theme; }

private:
    const AeroSubclassState* m_state;
    HTHEME m_theme = nullptr;
    HPAINTBUFFER m_buffer = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

void PaintGroupBox(HWND window, const AeroSubclassState* state, HDC target, const RECT& client, const RECT& update,
                   uint32_t style)
{
    // The caption starts one "A" from the left, and the frame half an "A" down.
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    // The measuring is done on the target because the buffer does not exist yet: its exclusion
    // rectangle depends on the letter height found here.
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(target, font) : nullptr;
    wchar_t letter[] = L"A";
    RECT measured{0, 0, 0, 0};
    ::DrawTextW(target, letter, 1, &measured, DT_CALCRECT | DT_SINGLELINE);
    if (oldFont != nullptr)
        ::SelectObject(target, oldFont);
    const int indent = measured.right - measured.left;
    const int letterHeight = measured.bottom - measured.top;

    // The excluded inside is not copied to the target, so controls placed within the group box are
    // not painted over.
    const RECT inside = RectOf(glass::GroupBoxExclusion(BoxOf(client), letterHeight));
    ButtonBuffer buffer(window, state, target, client, update, &inside);
    if (!buffer.Ready())
        return;
    const int textState = (style & WS_DISABLED) ? 2 : 1;
    // Black is the fallback if GetEditBorderColor writes no colour.
    COLORREF border = 0;
    GetEditBorderColor(state->uxtheme, window, &border);
    // The frame is drawn unbroken first; the gap for the caption is cut into it afterwards.
    // Without a caption it stays whole.
    DrawRectGdiplus(RectOf(glass::GroupBoxFrame(BoxOf(client), letterHeight)), buffer.Dc(), kDashSolid,
                    glass::OpaqueArgb(border), 1.0f);

    std::vector<wchar_t> caption = CaptionOf(window);
    if (caption.empty())
        return;
    // DT_CALCRECT draws nothing and fits the rectangle to the text. With an indent of 7 and a
    // caption 40 wide, it spans 7 to 47, is cleared from 7 to 50, and then moves to 8 to 51 for
    // drawing, which leaves a pixel of gap before the text.
    RECT text{client.left + indent, client.top, client.right, client.bottom};
    ::DrawTextW(buffer.Dc(), caption.data(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    text.right += kCaptionClearing;
    ::PatBlt(buffer.Dc(), text.left, text.top, text.right - text.left, text.bottom - text.top, BLACKNESS);
    ::OffsetRect(&text, 1, 0);
    const DTTOPTS options = GlassTextOptions(state->uxtheme);
    DrawThemeTextExDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), glass::kBpGroupBox, textState, caption.data(),
                       DT_SINGLELINE, &text, &options);
}

void PaintPushButton(HWND window, const AeroSubclassState* state, HDC target, const RECT& client, const RECT& update,
                     uint32_t style)
{
    ButtonBuffer buffer(window, state, target, client, update, nullptr);
    if (!buffer.Ready())
        return;
    const int check = static_cast<int>(::SendMessageW(window, BM_GETCHECK, 0, 0));
    const bool focused = ::GetFocus() == window;
    const bool captured = ::GetCapture() == window;
    const int part = glass::kBpPushButton;
    // The state is worked out once per painting and used for the background, the content rectangle
    // and the caption, so that the three agree.
    const int partState = glass::GetButtonThemeState(style, IsHot(window), check, focused, part, captured);
    DrawThemeBackgroundDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), part, partState, &client);
    // Starting from the client rectangle gives the caption a usable area if the theme call writes
    // none.
    RECT content = client;
    GetThemeBackgroundContentRectDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), part, partState, &client, &content);
    std::vector<wchar_t> caption = CaptionOf(window);
    if (!caption.empty()) {
        const DTTOPTS options = GlassTextOptions(state->uxtheme);
        DrawThemeTextExDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), part, partState, caption.data(),
                           DT_SINGLELINE | DT_VCENTER | DT_CENTER, &content, &options);
    }
    // Drawn last, so that the background cannot cover it. A client area of 75 by 23 gives a
    // rectangle from 3,3 to 72,20.
    if (focused) {
        RECT focus = client;
        ::InflateRect(&focus, -kFocusInset, -kFocusInset);
        DrawFocusRectDotted(focus, buffer.Dc());
    }
}

void PaintCheckOrRadio(HWND window, const AeroSubclassState* state, HDC target, const RECT& client, const RECT& update,
                       uint32_t style)
{
    ButtonBuffer buffer(window, state, target, client, update, nullptr);
    if (!buffer.Ready())
        return;
    const int check = static_cast<int>(::SendMessageW(window, BM_GETCHECK, 0, 0));
    // A focused box shows the pressed look.
    const bool focused = ::GetFocus() == window;
    const int part = glass::CheckPartOf(style);
    const int partState = glass::GetButtonThemeState(style, IsHot(window), check, focused, part, false);

    // The glyph's size comes from the part's bitmap; without one (a theme API that lacks GetThemeBitmap)
    // it is 0.
    int glyph = 0;
    HBITMAP bitmap = nullptr;
    if (SUCCEEDED(GetThemeBitmapDyn(state->uxtheme, buffer.Theme(), part, partState, &bitmap)) && bitmap != nullptr) {
        BITMAP info{};
        // GetObjectW returns the number of bytes it stored; anything but a full BITMAP leaves the
        // width at 0.
        if (::GetObjectW(bitmap, sizeof info, &info) == sizeof info)
            glyph = info.bmWidth;
    }
    // The glyph is placed in the client rectangle but the text in the theme's content rectangle.
    // Both get the same glyph width and style, and must keep doing so to stay clear of each other.
    const RECT glyphBox = RectOf(glass::CheckGlyphBox(BoxOf(client), glyph, style));
    DrawThemeBackgroundDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), part, partState, &glyphBox);

    RECT content = client;
    GetThemeBackgroundContentRectDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), part, partState, &client, &content);
    RECT text = RectOf(glass::CheckTextBox(BoxOf(content), glyph, style));
    const uint32_t format = glass::CheckTextFormat(style);
    std::vector<wchar_t> caption = CaptionOf(window);
    // The glyph is already in the buffer and still appears; the focus rectangle goes around the
    // text, so without a caption there is none.
    if (caption.empty())
        return;
    const DTTOPTS options = GlassTextOptions(state->uxtheme);
    // The text call takes a rectangle it may modify; the copy keeps text unchanged for the focus
    // calculation below.
    RECT drawn = text;
    DrawThemeTextExDyn(state->uxtheme, buffer.Theme(), buffer.Dc(), part, partState, caption.data(), format, &drawn,
                       &options);
    if (focused) {
        // Measured with the font ButtonBuffer selected and the same format as the drawing, so the
        // size matches the caption as drawn.
        RECT measured = text;
        ::DrawTextW(buffer.Dc(), caption.data(), -1, &measured, DT_CALCRECT | format);
        DrawFocusRectDotted(RectOf(glass::CheckFocusBox(BoxOf(text), BoxOf(measured), format)), buffer.Dc());
    }
}

void PaintButton(HWND window, AeroSubclassState* state, HDC dc, const RECT& update)
{
    RECT client{};
    ::GetClientRect(window, &client);
    // The style is read at every painting, so a button whose type or enabled state changes is
    // drawn accordingly the next time.
    const auto style = static_cast<uint32_t>(::GetWindowLongPtrW(window, GWL_STYLE));
    switch (glass::ButtonDrawingOf(style)) {
    case glass::ButtonDrawing::GroupBox:
        PaintGroupBox(window, state, dc, client, update, style);
        break;
    case glass::ButtonDrawing::PushButton:
        PaintPushButton(window, state, dc, client, update, style);
        break;
    case glass::ButtonDrawing::CheckOrRadio:
        PaintCheckOrRadio(window, state, dc, client, update, style);
        break;
    case glass::ButtonDrawing::Generic:
        // This branch uses no ButtonBuffer, and it alone looks at ASF_FRAME.
        PaintControlBuffered(&update, window, dc, (state->flags & ASF_FRAME) != 0);
        break;
    }
}

}  // namespace

LRESULT CALLBACK AeroButtonProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PaintOnlyProcedure(AeroButtonProc, PaintButton, window, msg, wParam, lParam);
}
