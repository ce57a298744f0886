/*
 * Turns an image button into a command link by replacing its text measuring, text drawing and
 * face. The base's DrawContent calls MeasureText to place the image, then passes the remaining
 * rectangle to DrawButtonText, which measures again to align the block and draws it line by line.
 * Both walk the lines with SplitTitleAndNote and SelectLineFont and must add up the same heights,
 * or the block would sit off its place. The themed and classic painters lay down the white face
 * first and add borders by state.
 */
#include "controls/buttons/CButtonVE_TaskT.h"

#include <algorithm>

#include "controls/buttons/ButtonStates.h"
#include "controls/buttons/CButtonVE2_Image.h"
#include "controls/buttons/CButtonVE_Image.h"
#include "controls/bitmaps/CDCBitmap.h"
#include "controls/buttons/CommandLinkText.h"
#include "controls/WhiteBackground.h"

namespace {

constexpr double kTitleFontScale = 1.6;
constexpr int kTextMarginH = 16;
constexpr int kTextMarginV = 8;
constexpr int kImageGapH = 16;
constexpr int kImageGapV = 8;
constexpr int kHotFaceAlpha = 70;
constexpr int kFrameInset = 4;
// NONCLIENTMETRICSW without the padded border width of Windows Vista, which every targeted Windows accepts.
constexpr UINT kNonClientMetricsSize = 500;

CString FromUtf16(const std::u16string& text)
{
    return CString(reinterpret_cast<const wchar_t*>(text.c_str()));
}

int LeadingHalf(CDC* dc)
{
    TEXTMETRICW metrics{};
    dc->GetTextMetrics(&metrics);
    return (metrics.tmInternalLeading + metrics.tmExternalLeading) / 2;
}

COLORREF Mix(COLORREF base, COLORREF other)
{
    // The sum is cut to a whole number: base 255 and other 160 give 204 + 32 = 236.
    auto channel = [](int a, int b) { return static_cast<BYTE>(0.8 * a + 0.2 * b); };
    return RGB(channel(GetRValue(base), GetRValue(other)), channel(GetGValue(base), GetGValue(other)),
               channel(GetBValue(base), GetBValue(other)));
}

}  // namespace

template <class ImageBase>
CButtonVE_TaskT<ImageBase>::CButtonVE_TaskT()
{
    SetTitleFontScale(kTitleFontScale);
    this->m_marginX = kTextMarginH;
    this->m_marginY = kTextMarginV;
    this->m_gapH = kImageGapH;
    this->m_gapV = kImageGapV;
    this->m_shadow = TRUE;
}

template <class ImageBase>
CButtonVE_TaskT<ImageBase>::~CButtonVE_TaskT()
{
    delete m_titleFont;
}

template <class ImageBase>
void CButtonVE_TaskT<ImageBase>::SetTitleFontScale(double factor)
{
    delete m_titleFont;
    m_titleFont = nullptr;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = kNonClientMetricsSize;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0)) {
        LOGFONTW font = metrics.lfMessageFont;
        // The sign survives the scaling, so a character height stays one: -12 times 1.6 is -19.2,
        // cut to -19.
        font.lfHeight = static_cast<LONG>(font.lfHeight * factor);
        m_titleFont = new CFont();
        // A title font that cannot be made leaves the title in the font already selected.
        if (!m_titleFont->CreateFontIndirect(&font)) {
            delete m_titleFont;
            m_titleFont = nullptr;
        }
    }
    if (this->m_hWnd)
        this->Invalidate(FALSE);
}

template <class ImageBase>
CFont* CButtonVE_TaskT<ImageBase>::GetTitleFont(int line)
{
    if (line == 0)
        return m_titleFont;
    return CFont::FromHandle(reinterpret_cast<HFONT>(this->SendMessage(WM_GETFONT)));
}

// A null result tells the caller that the DC was left as it was and there is nothing to put back.
template <class ImageBase>
HGDIOBJ CButtonVE_TaskT<ImageBase>::SelectLineFont(CDC* dc, int line)
{
    CFont* font = GetTitleFont(line);
    if (!font || !font->m_hObject)
        return nullptr;
    return ::SelectObject(dc->m_hDC, font->m_hObject);
}

template <class ImageBase>
BOOL CButtonVE_TaskT<ImageBase>::SplitTitleAndNote(CDC*, const CString& text, RECT, UINT dtFlags, int line,
                                                   CString* rawOut, CString* shownOut)
{
    // The outputs are emptied before the lookup, so a caller past the last line does not keep the
    // previous line's text.
    if (rawOut)
        rawOut->Empty();
    if (shownOut)
        shownOut->Empty();
    cmdlink::Line found;
    // TaskLine scans the text from its start for each line asked for. The cast relies on wchar_t
    // having 16 bits on Windows.
    if (!cmdlink::TaskLine(reinterpret_cast<const char16_t*>(text.GetString()), (dtFlags & DT_SINGLELINE) != 0, line,
                           &found))
        return FALSE;
    if (rawOut)
        *rawOut = FromUtf16(found.raw);
    if (shownOut)
        *shownOut = FromUtf16(found.shown);
    return TRUE;
}

// The width is that of the widest line and the height is the sum of the lines. It loops until
// SplitTitleAndNote answers FALSE, so an empty text measures (0, 0).
template <class ImageBase>
CSize CButtonVE_TaskT<ImageBase>::MeasureText(CDC* dc, const CString& text, RECT bounds, UINT dtFlags)
{
    CSize size(0, 0);
    CString shown;
    for (int line = 0; SplitTitleAndNote(dc, text, bounds, dtFlags, line, nullptr, &shown); ++line) {
        // Empty lines take no height, as they draw nothing.
        if (shown.IsEmpty())
            continue;
        HGDIOBJ previous = SelectLineFont(dc, line);
        const CSize extent = dc->GetTextExtent(shown, shown.GetLength());
        size.cx = std::max(size.cx, extent.cx);
        size.cy += extent.cy;
        // The title gives up half its leading and gains one pixel. A 30 high title with a leading
        // of 6 counts 30 + 1 - 3 = 28, and a 15 high note makes 43. LeadingHalf reads the selected
        // font, so this must come before the old one returns.
        if (line == 0)
            size.cy += 1 - LeadingHalf(dc);
        // Without this the next line would be measured in the title font whenever it has no font
        // of its own.
        if (previous)
            ::SelectObject(dc->m_hDC, previous);
    }
    return size;
}

template <class ImageBase>
void CButtonVE_TaskT<ImageBase>::DrawButtonText(CDC* dc, HTHEME theme, DWORD uiState, RECT client, RECT content,
                                                RECT text, UINT dtFlags, BOOL enabled, const CString& string)
{
    CString lines = string;
    if (dtFlags & DT_SINGLELINE)
        lines.Replace(L"\n", L" ");
    const CSize size = MeasureText(dc, lines, text, dtFlags);
    // The block is aligned as a whole: 43 high in a rectangle of 100, it moves down by 57 / 2 =
    // 28.
    if (dtFlags & DT_VCENTER)
        text.top += (text.bottom - text.top - size.cy) / 2;
    else if (dtFlags & DT_BOTTOM)
        text.top = text.bottom - size.cy;
    // The vertical flags are used up by the shift above; left in, they would align each single
    // line again within the rest of the rectangle. Without the horizontal ones the lines share the
    // left edge.
    dtFlags &= ~(DT_VCENTER | DT_BOTTOM | DT_CENTER | DT_RIGHT | DT_WORDBREAK);
    if (uiState & UISF_HIDEACCEL)
        dtFlags |= DT_HIDEPREFIX;

    CString raw, shown;
    for (int line = 0; SplitTitleAndNote(dc, lines, text, dtFlags, line, &raw, &shown); ++line) {
        if (shown.IsEmpty())
            continue;
        HGDIOBJ previous = SelectLineFont(dc, line);
        if (line == 0)
            text.top -= LeadingHalf(dc);
        // The raw line goes to the base because its '&' marks the mnemonic; the shown form is used
        // for measuring.
        ImageBase::DrawButtonText(dc, theme, uiState, client, content, text, dtFlags | DT_SINGLELINE, enabled, raw);
        // This mirrors MeasureText: up 3, then down 30 + 1, puts the note 28 below the title's
        // start in the example there.
        text.top += dc->GetTextExtent(shown, shown.GetLength()).cy + (line == 0 ? 1 : 0);
        if (previous)
            ::SelectObject(dc->m_hDC, previous);
    }
}

template <class ImageBase>
void CButtonVE_TaskT<ImageBase>::DrawTaskBackground(HDC target, CDC* dc, HTHEME theme, int state, RECT* client,
                                                    RECT* content)
{
    const CRect whole = *client;
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc->m_hDC, whole.Width(), whole.Height());
    dc->FillSolidRect(&whole, kWhiteBackground);
    if (!bitmap) {
        *content = whole;
        // Without a buffer the button is plain white in every state, and the text gets the whole
        // client area.
        return;
    }
    {
        // The push button's look on white, hot when defaulted, to take bands and faces from.
        CDCBitmap buffer(bitmap, dc->m_hDC);
        buffer.FillSolidRect(&whole, kWhiteBackground);
        // This call is made for normal and disabled too, because the content rectangle comes from
        // it.
        ImageBase::DrawThemedBackground(target, &buffer, theme,
                                        state == buttonve::kDefaulted ? buttonve::kHot : buttonve::kNormal, client,
                                        content);
        // One pixel less than the margin, since edges starts one pixel in: with a margin of 4 the
        // bands are 3 wide and cover pixels 1 to 3, up to the content.
        const int cx = content->left - client->left - 1;
        const int cy = content->top - client->top - 1;
        CRect edges = whole;
        edges.DeflateRect(1, 1);
        switch (state) {
        case buttonve::kHot: {
            this->CopyEdgeBands(dc->m_hDC, buffer.m_hDC, edges, cx, cy);
            CRect face = whole;
            face.DeflateRect(cx, cy);
            // The bands are copied opaque, but the face is mixed in at 70 of 255, about 27
            // percent, so the white shows through.
            this->AlphaBlendRect(kHotFaceAlpha, dc->m_hDC, face, buffer.m_hDC, face);
            break;
        }
        case buttonve::kPressed:
            this->AlphaBlendRect(255, dc->m_hDC, edges, buffer.m_hDC, edges);
            break;
        case buttonve::kDefaulted:
            this->CopyEdgeBands(dc->m_hDC, buffer.m_hDC, edges, cx, cy);
            break;
        default:
            break;  // normal and disabled: the face stays white
        }
    }
    ::DeleteObject(bitmap);
}

template <class ImageBase>
void CButtonVE_TaskT<ImageBase>::DrawTaskFrame(HDC, CDC* dc, BOOL focused, UINT dfcsFlags, RECT, RECT* content)
{
    dc->FillSolidRect(content, kWhiteBackground);
    const COLORREF base = dc->GetPixel(0, 0);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = ::GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const CRect c = *content;
    // Pushed wins over hot, and hot over focused. The last of the three frames shares its right
    // and bottom lines with the two before it and paints over them, so these add an inner line
    // along the left and top.
    if (dfcsFlags & DFCS_PUSHED) {
        DrawRoundedFrame(dc, shadow, dark, c.left, c.top + 1, c.right, c.bottom);
        DrawRoundedFrame(dc, shadow, dark, c.left + 1, c.top + 1, c.right, c.bottom);
        DrawRoundedFrame(dc, dark, dark, c.left, c.top, c.right, c.bottom);
    } else if (this->m_hot) {
        DrawRoundedFrame(dc, light, shadow, c.left, c.top + 1, c.right, c.bottom);
        DrawRoundedFrame(dc, light, shadow, c.left + 1, c.top + 1, c.right, c.bottom);
        DrawRoundedFrame(dc, shadow, shadow, c.left, c.top, c.right, c.bottom);
    } else if (focused) {
        const COLORREF faint = Mix(base, shadow);
        DrawRoundedFrame(dc, faint, faint, c.left, c.top, c.right, c.bottom);
    } else {
        // The frame takes the colour read back after the fill, so it does not stand out when that
        // pixel lies on the face.
        DrawRoundedFrame(dc, base, base, c.left, c.top, c.right, c.bottom);
    }
    ::InflateRect(content, -kFrameInset, -kFrameInset);
}

template <class ImageBase>
void CButtonVE_TaskT<ImageBase>::DrawRoundedFrame(CDC* dc, COLORREF first, COLORREF second, int l, int t, int r, int b)
{
    // Polyline leaves out its end point, so the second line starts on the point where the first
    // one ends. Right and bottom are exclusive: for 0,0,100,40 the far lines run at x 99 and y 39.
    const POINT leftTop[] = {{l + 1, b - 2}, {l, b - 3}, {l, t + 2}, {l + 2, t}, {r - 3, t}, {r - 1, t + 2}};
    const POINT rightBottom[] = {{r - 1, t + 2}, {r - 1, b - 3}, {r - 3, b - 1}, {l + 1, b - 1}};
    HPEN firstPen = ::CreatePen(PS_SOLID, 1, first);
    HPEN secondPen = ::CreatePen(PS_SOLID, 1, second);
    HGDIOBJ previous = ::SelectObject(dc->m_hDC, firstPen);
    ::Polyline(dc->m_hDC, leftTop, 6);
    ::SelectObject(dc->m_hDC, secondPen);
    ::Polyline(dc->m_hDC, rightBottom, 4);
    ::SelectObject(dc->m_hDC, previous);
    ::DeleteObject(firstPen);
    ::DeleteObject(secondPen);
}

// As the members are defined here, these two are the image buttons the template can be linked
// with.
template class CButtonVE_TaskT<CButtonVE_Image>;
template class CButtonVE_TaskT<CButtonVE2_Image>;
