// The glass procedure of "msctls_trackbar32" track bars: the channel, the selection, the ticks and the
// thumb drawn from the "TRACKBAR" theme parts and GDI+ into a buffer. The layout is worked out in
// horizontal terms (GlassRules); a vertical track bar is transposed on the way in and out.
#include <vector>

#include "controls/glass/AeroProcs.h"
#include "controls/glass/GlassBindings.h"
#include "controls/glass/GlassPaint.h"
#include "controls/glass/GlassRules.h"

namespace {

constexpr uint32_t kSelectionBlue = 0xFF0000FF;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

glass::Box BoxOf(const RECT& rect)
{
    return glass::Box{rect.left, rect.top, rect.right, rect.bottom};
}

RECT RectOf(const glass::Box& box)
{
    return RECT{box.left, box.top, box.right, box.bottom};
}

// The colour of ticks and of the client-edge frame.
uint32_t LineArgb(HWND window)
{
    const bool disabled = (::GetWindowLongPtrW(window, GWL_STYLE) & WS_DISABLED) != 0;
    return glass::OpaqueArgb(::GetSysColor(disabled ? COLOR_3DLIGHT : COLOR_BTNSHADOW));
}

// Where start or end of the selection falls on an interior tick, that tick's position (plus the client's
// left edge); TBM_GETTICPOS answering -1 is ignored.
int TickEdgeOf(HWND window, LONG value, const RECT& client)
{
    // TBM_GETNUMTICS counts the ticks at both ends while the TBM_GETPTICS array leaves them out,
    // so 11 ticks give 9 interior ones. With no ticks the count is negative and the loop does not
    // run.
    const auto count = static_cast<int>(::SendMessageW(window, TBM_GETNUMTICS, 0, 0)) - 2;
    const auto* tics = reinterpret_cast<const DWORD*>(::SendMessageW(window, TBM_GETPTICS, 0, 0));
    if (tics == nullptr)
        return glass::TrackBarInput::kNoEdge;
    for (int i = 0; i < count; ++i) {
        if (static_cast<LONG>(tics[i]) != value)
            continue;
        const auto position = static_cast<int>(::SendMessageW(window, TBM_GETTICPOS, static_cast<WPARAM>(i), 0));
        return position == -1 ? glass::TrackBarInput::kNoEdge : position + client.left;
    }
    return glass::TrackBarInput::kNoEdge;
}

// Collects what the layout needs, already turned to horizontal terms. Values whose style bit is
// missing are not asked for and keep the defaults of TrackBarInput.
glass::TrackBarInput ReadTrackBar(HWND window, const AeroSubclassState* state, HTHEME theme, HDC dc,
                                  uint32_t style, const RECT& client, const glass::TrackBarParts& parts)
{
    const bool vertical = (style & TBS_VERT) != 0;
    glass::TrackBarInput in;
    in.style = style;
    if (!(style & TBS_NOTICKS)) {
        SIZE size{};
        // The extent is measured across the track: the width of an upright bar's tick, the height
        // of a lying one's. A failed query keeps the default.
        if (SUCCEEDED(GetThemePartSizeDyn(state->uxtheme, theme, dc, parts.ticPart, parts.ticState, nullptr, &size)))
            in.ticExtent = vertical ? size.cx : size.cy;
    }
    RECT thumb{}, channel{};
    ::SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    ::SendMessageW(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // A vertical client of 30 by 200 is read as 200 by 30, so the layout has to know one direction
    // only.
    in.client = vertical ? glass::Transposed(BoxOf(client)) : BoxOf(client);
    in.thumb = vertical ? glass::Transposed(BoxOf(thumb)) : BoxOf(thumb);
    // The channel runs along the track. Windows reports a vertical track bar's channel as if it were
    // horizontal, this Wine reports it upright: in horizontal terms it is the wider way round.
    const glass::Box reported = BoxOf(channel);
    // On a vertical bar a channel reported as 4 wide and 180 high is transposed to 180 by 4; one
    // reported as 180 by 4 is kept.
    in.channel = vertical && reported.Height() > reported.Width() ? glass::Transposed(reported) : reported;
    if (style & TBS_ENABLESELRANGE) {
        in.selStart = static_cast<int>(::SendMessageW(window, TBM_GETSELSTART, 0, 0));
        in.selEnd = static_cast<int>(::SendMessageW(window, TBM_GETSELEND, 0, 0));
        in.rangeMin = static_cast<int>(::SendMessageW(window, TBM_GETRANGEMIN, 0, 0));
        in.rangeMax = static_cast<int>(::SendMessageW(window, TBM_GETRANGEMAX, 0, 0));
        if (style & TBS_AUTOTICKS) {
            in.startTicEdge = TickEdgeOf(window, in.selStart, client);
            in.endTicEdge = TickEdgeOf(window, in.selEnd, client);
        }
    }
    if (style & TBS_AUTOTICKS) {
        // TBM_GETTICPOS measures along the track, from the left or from the top, so the positions
        // need no transposing.
        const auto interior = static_cast<int>(::SendMessageW(window, TBM_GETNUMTICS, 0, 0)) - 2;
        for (int i = 0; i < interior; ++i)
            in.interiorTicks.push_back(static_cast<int>(::SendMessageW(window, TBM_GETTICPOS, static_cast<WPARAM>(i), 0)));
    }
    return in;
}

// Paints in layers: focus rectangle, channel, selection, ticks, triangles and the thumb last, so
// that it covers whatever lies beneath it. The geometry comes from ReadTrackBar and LayOutTrackBar
// and is turned upright again just before it is drawn.
void PaintTrackBar(HWND window, const AeroSubclassState* state)
{
    PAINTSTRUCT paint{};
    HDC target = ::BeginPaint(window, &paint);
    // Without a theme nothing is drawn, but BeginPaint has validated the update region, so
    // WM_PAINT does not keep coming.
    HTHEME theme = target != nullptr ? OpenThemeDataDyn(state->uxtheme, window, L"TRACKBAR") : nullptr;
    if (theme == nullptr) {
        ::EndPaint(window, &paint);
        return;
    }
    const auto style = static_cast<uint32_t>(::GetWindowLongPtrW(window, GWL_STYLE));
    const bool vertical = (style & TBS_VERT) != 0;
    RECT client{};
    ::GetClientRect(window, &client);
    // BPPF_ERASE starts the buffer with zero colour and zero alpha, so whatever is not drawn on
    // stays transparent on the glass.
    BP_PAINTPARAMS params{sizeof(BP_PAINTPARAMS), BPPF_ERASE, nullptr, nullptr};
    HDC dc = nullptr;
    HPAINTBUFFER buffer = BeginBufferedPaintDyn(state->uxtheme, target, &client, &params, &dc);
    if (buffer != nullptr && dc != nullptr) {
        const bool focused = ::GetFocus() == window;
        ::PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, BLACKNESS);
        if (focused)
            DrawFocusRectDotted(client, dc);
        const uint32_t line = LineArgb(window);
        const glass::TrackBarParts parts = glass::TrackBarPartsOf(style);
        const glass::TrackBarInput in = ReadTrackBar(window, state, theme, dc, style, client, parts);
        const glass::TrackBarLayout layout = glass::LayOutTrackBar(in);
        auto upright = [vertical](const glass::Box& box) { return RectOf(vertical ? glass::Transposed(box) : box); };

        const RECT channel = upright(in.channel);
        DrawThemeBackgroundDyn(state->uxtheme, theme, dc, parts.channelPart, parts.channelState, &channel);
        if (layout.hasSelection)
            FillRectGdiplus(upright(layout.selectionBand), dc, kSelectionBlue);
        for (const glass::Box& tick : layout.ticks)
            FillRectGdiplus(upright(tick), dc, line);
        for (const glass::Line& stroke : layout.triangles) {
            POINT from{stroke.x1, stroke.y1}, to{stroke.x2, stroke.y2};
            if (vertical) {
                // Swapping x and y does for single points what Transposed does for boxes: (10, 3)
                // becomes (3, 10).
                from = POINT{stroke.y1, stroke.x1};
                to = POINT{stroke.y2, stroke.x2};
            }
            DrawLineGdiplus(from, to, dc, kOpaqueBlack, 1.0f);
        }

        // Whether the thumb is under the cursor is worked out anew at each paint; GetCursorPos
        // answers in screen coordinates, while the thumb rectangle is in client ones.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(window, &cursor);
        // The thumb is asked for again because in.thumb is in horizontal terms, and the theme part
        // needs the control's real coordinates.
        RECT thumb{};
        ::SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const bool disabled = (style & WS_DISABLED) != 0;
        const int thumbState = glass::TrackBarThumbState(disabled, ::PtInRect(&thumb, cursor) != FALSE, focused);
        DrawThemeBackgroundDyn(state->uxtheme, theme, dc, parts.thumbPart, thumbState, &thumb);
        EndBufferedPaintDyn(state->uxtheme, buffer);
    }
    CloseThemeDataDyn(state->uxtheme, theme);
    ::EndPaint(window, &paint);
}

// The previous procedure goes first, since it changes the position that the repaint reads.
// RDW_UPDATENOW has WM_PAINT handled before the call returns, so the new look does not wait for
// the message queue.
LRESULT PassOnAndRepaint(AeroSubclassState* state, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}

}  // namespace

LRESULT CALLBACK AeroTrackBarProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    AeroSubclassState* state = AeroStateOf(window);
    if (IsDestroyMessage(msg))
        return DetachAndCallPrevious(state, AeroTrackBarProc, window, msg, wParam, lParam);
    if (!GlassGateOpen(window, state))
        return CallPrevious(state, window, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        PaintTrackBar(window, state);
        return 1;
    // The previous procedure does not get to draw its border on glass; a control without the
    // client edge gets no frame.
    case WM_NCPAINT:
        if (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
            FrameWindowOnParent(window, LineArgb(window));
        return 1;
    case WM_MOUSEMOVE: {
        // Only a drag, during which the track bar holds the capture, needs the comparison; other
        // moves are passed on.
        if (::GetCapture() != window)
            break;
        const LRESULT result = CallPrevious(state, window, msg, wParam, lParam);
        const auto position = static_cast<LONG>(::SendMessageW(window, TBM_GETPOS, 0, 0));
        // A move from 5 to 6 stores 6 and repaints, while further moves within 6 do not, which
        // avoids a repaint for each mouse message.
        if (position != state->cachedFirst) {
            state->cachedFirst = position;
            ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        return result;
    }
    case WM_LBUTTONDOWN:
        // The position before the press is stored. If the press itself moves the thumb, the next
        // captured move still sees a difference and repaints once more.
        state->cachedFirst = static_cast<LONG>(::SendMessageW(window, TBM_GETPOS, 0, 0));
        return PassOnAndRepaint(state, window, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONUP:
        return PassOnAndRepaint(state, window, msg, wParam, lParam);
    default:
        break;
    }
    return CallPrevious(state, window, msg, wParam, lParam);
}
