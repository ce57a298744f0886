// The owner-painted label and the image static, painted in real windows and checked by sampled pixels.
#include <gtest/gtest.h>

#include <memory>

#include "controls/labels/CStaticImageVE.h"
#include "controls/labels/CStaticST.h"
#include "controls/labels/CStaticTextVE.h"
#include "tests/common/HostWindow.h"
#include "tests/common/WindowTestSupport.h"

namespace {

// Tests bind label objects to STATIC children of a host window in a known colour, repaint at once
// and compare captured pixels with the colours they set. Text, icon and background get clearly
// different colours, so Extent with a colour predicate finds one of them without knowledge of the
// font. Colours, icons and fonts are set after Host::Add, which gives the label its window, and
// before the repaint that the capture is to show. The font scale test alone needs no window and
// reads the font object instead.
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A host in a colour of its own, with static children bound to label objects.
class Host : public HostWindow {
public:
    // Tests declare the host before its labels, so the label objects are destroyed first, while
    // their parent window still exists.
    explicit Host(COLORREF colour) : HostWindow(CRect(10, 10, 330, 230), WS_VISIBLE, colour) {}
    // A static child at the given place, bound to the label object.
    template <class Label>
    void Add(Label& label, const wchar_t* text, DWORD style, const RECT& rect, DWORD exStyle = 0)
    {
        // The rectangle is in the host's client coordinates; CreateWindowExW wants a width and a
        // height, hence the differences. CRect(10, 10, 210, 40) gives a child of 200 × 30.
        HWND child = ::CreateWindowExW(exStyle, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                       rect.right - rect.left, rect.bottom - rect.top, m_hWnd, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
        // A fatal assertion returns from Add only, not from the test that called it, and it
        // compiles only because Add returns void.
        ASSERT_TRUE(label.SubclassWindow(child));
    }
    void Repaint()
    {
        // RDW_UPDATENOW has the paint messages handled before the call returns, and
        // RDW_ALLCHILDREN takes the labels in with the host. The pump afterwards handles whatever
        // the painting posted.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        wintest::PumpMessages();
    }
};

// The limits leave room for smoothed glyph edges: three quarters red over kGreen is about (191,
// 32, 0) and passes, while an even mix, about (127, 64, 0), does not. Neither kGreen nor kBlue
// passes.
bool IsReddish(COLORREF c)
{
    return GetRValue(c) > 160 && GetGValue(c) < 110 && GetBValue(c) < 110;
}

// kGreen fails on its green part, 128, and kRed on its red part, so black text can be told from
// both the background and the icon.
bool IsDark(COLORREF c)
{
    return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
}

// The extent of the pixels that pass the test: {minX, minY, maxX, maxY}; minX is -1 when none.
RECT Extent(const wintest::Pixels& p, bool (*test)(COLORREF))
{
    // -1 marks a side as not set yet. For right and bottom it also serves as a start value that
    // the first hit at 0 or more exceeds.
    RECT r{-1, -1, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (test(p.At(x, y))) {
                if (r.left < 0 || x < r.left) r.left = x;
                if (r.top < 0 || y < r.top) r.top = y;
                if (x > r.right) r.right = x;
                if (y > r.bottom) r.bottom = y;
            }
    // The right and bottom are the last pixels that passed, not one past them as is usual for a
    // RECT: 16 columns from x 12 give right 27.
    return r;
}

// A 16 × 16 icon of one solid colour (hot spot 8, 8, so the label sees it as 16 × 16).
HICON SolidIcon(COLORREF colour)
{
    HDC screen = ::GetDC(nullptr);
    // The bitmap is made to match the screen DC, since a new memory DC holds a monochrome bitmap
    // and a match to that would lose the colour.
    HBITMAP colourBitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    HDC memory = ::CreateCompatibleDC(screen);
    // The old bitmap is kept so that it can be selected back; a bitmap still selected into a DC
    // can't be deleted.
    HGDIOBJ previous = ::SelectObject(memory, colourBitmap);
    HBRUSH brush = ::CreateSolidBrush(colour);
    RECT all{0, 0, 16, 16};
    ::FillRect(memory, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // One bit per pixel makes 2 bytes for a row of 16, times 16 rows. A zero bit in the mask lets
    // the colour bitmap replace what is beneath.
    std::vector<BYTE> maskBits(16 * 2, 0);  // all opaque
    HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, maskBits.data());
    ICONINFO info{TRUE, 8, 8, mask, colourBitmap};
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeds.
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(mask);
    ::DeleteObject(colourBitmap);
    return icon;
}

}  // namespace

TEST(CStaticST, OpaqueLabelFillsItsBackgroundAndDrawsItsText)
{
    Host host(kBlue);
    CStaticST label;
    host.Add(label, L"HHHH", 0, CRect(10, 10, 210, 40));
    label.SetBkColor(kGreen);
    label.SetTextColor(kRed);
    host.Repaint();
    wintest::Pixels p = wintest::Capture(label.m_hWnd);
    // The label has no border, so its client area is the full 210 - 10 = 200 wide and (199, 29) is
    // its last pixel.
    ASSERT_EQ(p.width, 200);
    EXPECT_EQ(p.At(0, 0), kGreen);
    EXPECT_EQ(p.At(199, 29), kGreen);
    RECT text = Extent(p, IsReddish);
    ASSERT_GE(text.left, 0) << "the text is drawn in the text colour";
    EXPECT_LT(text.left, 10) << "left-aligned by default";
    EXPECT_LT(text.top, 15) << "at the top without SS_CENTERIMAGE";
}

TEST(CStaticST, ANewTextReplacesTheOldOneCompletely)
{
    Host host(kBlue);
    CStaticST label;
    host.Add(label, L"HHHHHHHHHHHH", 0, CRect(10, 10, 210, 40));
    label.SetBkColor(kGreen);
    label.SetTextColor(kRed);
    host.Repaint();
    const RECT before = Extent(wintest::Capture(label.m_hWnd), IsReddish);
    // Only messages are pumped after this, with no call to host.Repaint: the label has to repaint
    // itself when its text changes, and a forced repaint would hide it if it did not.
    label.SetWindowText(L"H");
    wintest::PumpMessages();
    const wintest::Pixels p = wintest::Capture(label.m_hWnd);
    const RECT after = Extent(p, IsReddish);
    ASSERT_GE(after.left, 0) << "the new text in the label's colour";
    // One H takes about a twelfth of the old width, so a quarter leaves ample room for the glyph's
    // own margins.
    EXPECT_LT(after.right, before.right / 4) << "nothing of the old text is left";
    // This point lies at the right end of the last old H, halfway up, where a leftover would show.
    EXPECT_EQ(p.At(before.right - 1, (before.top + before.bottom) / 2), kGreen);
}

// Comparing two labels with the same text cancels the blank columns inside the glyphs, so the
// shift can be checked to the pixel.
TEST(CStaticST, RightAlignedTextEndsTwoPixelsInsideTheMargin)
{
    Host host(kBlue);
    CStaticST left, right;
    host.Add(left, L"HHHH", 0, CRect(10, 10, 210, 40));
    host.Add(right, L"HHHH", SS_RIGHT, CRect(10, 50, 210, 80));
    for (CStaticST* label : {&left, &right}) {
        label->m_textMargin = 4;
        label->SetBkColor(kGreen);
        label->SetTextColor(kRed);
    }
    host.Repaint();
    // The text's width in the label's font (a copy of the GUI font).
    HDC dc = ::GetDC(nullptr);
    // Without this the DC would measure in its default font and the expected shift would be wrong.
    HGDIOBJ previous = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"HHHH", 4, &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(nullptr, dc);

    RECT leftText = Extent(wintest::Capture(left.m_hWnd), IsReddish);
    RECT rightText = Extent(wintest::Capture(right.m_hWnd), IsReddish);
    ASSERT_GE(leftText.left, 0);
    ASSERT_GE(rightText.left, 0);
    EXPECT_GE(leftText.left, 4) << "the margin applies on the left";
    EXPECT_GE(leftText.top, 4) << "and at the top";
    // Left-aligned the text box starts at the margin (4); right-aligned it ends at 200 - 4 - 2.
    const int shift = (200 - 4 - 2 - size.cx) - 4;
    // With a text 40 pixels wide the shift is (200 - 4 - 2 - 40) - 4 = 150. Both ends must move by
    // it, which also shows that the width is unchanged.
    EXPECT_EQ(rightText.left - leftText.left, shift);
    EXPECT_EQ(rightText.right - leftText.right, shift);
}

TEST(CStaticST, IconAloneIsCentredAndBesideTextItTakesALeftColumn)
{
    Host host(kBlue);
    CStaticST alone, beside;
    host.Add(alone, L"", 0, CRect(10, 10, 50, 40));
    host.Add(beside, L"Wide text", 0, CRect(10, 60, 210, 90));
    for (CStaticST* label : {&alone, &beside}) {
        label->SetBkColor(kGreen);
        // Black text keeps the two predicates apart: IsReddish finds the icon only and IsDark the
        // text only.
        label->SetTextColor(RGB(0, 0, 0));
        ASSERT_EQ(label->SetIcon(SolidIcon(kRed)), 0);
        EXPECT_EQ(label->m_iconWidth, 16);
        EXPECT_EQ(label->m_iconHeight, 16);
    }
    host.Repaint();

    wintest::Pixels a = wintest::Capture(alone.m_hWnd);
    // The label is 40 × 30, so the icon starts at (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7, and
    // its last pixels are 12 + 15 = 27 and 7 + 15 = 22.
    EXPECT_EQ(Extent(a, IsReddish).left, 12);
    EXPECT_EQ(Extent(a, IsReddish).top, 7);
    EXPECT_EQ(Extent(a, IsReddish).right, 27);
    EXPECT_EQ(Extent(a, IsReddish).bottom, 22);

    wintest::Pixels b = wintest::Capture(beside.m_hWnd);
    RECT icon = Extent(b, IsReddish);
    // (24 - 16) / 2 = 4, and the last of the 16 columns is 19.
    EXPECT_EQ(icon.left, 4) << "centred in a column of 16 + 8 pixels";
    EXPECT_EQ(icon.right, 19);
    RECT text = Extent(b, IsDark);
    ASSERT_GE(text.left, 0);
    EXPECT_GE(text.left, 24) << "the text begins right of the icon column";
}

TEST(CStaticST, AnIconWithoutInformationIsRefused)
{
    Host host(kBlue);
    CStaticST label;
    host.Add(label, L"", 0, CRect(10, 10, 50, 40));
    label.SetBkColor(kGreen);
    // The value is no icon handle. SetIcon answers 3 instead of the 0 for success and leaves
    // m_icon null, so the repaint below has no icon to draw.
    EXPECT_EQ(label.SetIcon(reinterpret_cast<HICON>(static_cast<INT_PTR>(0x5A5A))), 3);
    EXPECT_EQ(label.m_icon, nullptr);
    host.Repaint();
    wintest::Pixels p = wintest::Capture(label.m_hWnd);
    // Extent takes a plain function pointer, which a lambda converts to only if it captures
    // nothing; kGreen is a namespace constant and needs no capture.
    EXPECT_EQ(Extent(p, [](COLORREF c) { return c != kGreen; }).left, -1) << "nothing but background";
}

TEST(CStaticST, TransparentLabelKeepsItsSnapshotUntilSetTransparent)
{
    Host host(kBlue);
    CStaticST label;
    host.Add(label, L"", 0, CRect(10, 10, 110, 40));
    label.SetBkColor(kGreen);
    // Set after the background colour, this wins over it: the label shows the host's blue, not
    // green.
    label.SetTransparent();
    host.Repaint();
    EXPECT_EQ(wintest::Capture(label.m_hWnd).At(50, 15), kBlue);

    host.SetBackground(kYellow);
    // The label is repainted here too, as the host's repaint includes its children, and it still
    // shows the old blue. A change of the parent's background therefore reaches a transparent
    // label only after another SetTransparent.
    host.Repaint();
    EXPECT_EQ(wintest::Capture(label.m_hWnd).At(50, 15), kBlue) << "the parent as it was at the first paint";

    label.SetTransparent();
    host.Repaint();
    EXPECT_EQ(wintest::Capture(label.m_hWnd).At(50, 15), kYellow);
}

TEST(CStaticST, NoWordWrapKeepsTheTextOnOneLine)
{
    Host host(RGB(255, 255, 255));
    CStaticST wrapping, single;
    // Both labels are 50 pixels wide, too narrow for the five words, and 100 high, so wrapped
    // lines have room to show.
    host.Add(wrapping, L"aaa bbb ccc ddd eee", 0, CRect(10, 10, 60, 110));
    host.Add(single, L"aaa bbb ccc ddd eee", SS_LEFTNOWORDWRAP, CRect(70, 10, 120, 110));
    for (CStaticST* label : {&wrapping, &single}) {
        label->SetBkColor(RGB(255, 255, 255));
        label->SetTextColor(RGB(0, 0, 0));
    }
    host.Repaint();
    RECT wrapped = Extent(wintest::Capture(wrapping.m_hWnd), IsDark);
    RECT oneLine = Extent(wintest::Capture(single.m_hWnd), IsDark);
    ASSERT_GE(wrapped.left, 0);
    ASSERT_GE(oneLine.left, 0);
    EXPECT_LT(oneLine.bottom, 16);
    // The 10 pixels stand for at least one further line and are more than a descender could add.
    EXPECT_GT(wrapped.bottom, oneLine.bottom + 10);
}

TEST(CStaticST, TheWholeInkOfTheTextIsShownEvenPastItsMeasuredWidth)
{
    // The dialogs' font (Tahoma, 8 points): the ink of some glyphs ends a pixel past the measured text,
    // as the last "3" of a time does here. The label shows all of it.
    HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    ASSERT_NE(font, nullptr);
    for (const wchar_t* text : {L"00:00:03", L"00:00:09", L"Voltage test PASSED!"}) {
        // Host and label are made anew for each text and are gone at the end of the pass, so the
        // font is deleted only after the last label that used it.
        Host host(RGB(255, 255, 255));
        CStaticST label;
        host.Add(label, text, 0, CRect(10, 10, 210, 40));
        label.SetBkColor(RGB(255, 255, 255));
        label.SetTextColor(RGB(0, 0, 0));
        // FALSE asks for no redraw; the repaint below draws the text in the new font.
        label.SetFont(CFont::FromHandle(font), FALSE);
        host.Repaint();
        const RECT shown = Extent(wintest::Capture(label.m_hWnd), IsDark);
        // The reference is the same text drawn straight into an image of the label's size, from
        // the same corner, so the two extents compare without an offset. DT_NOCLIP keeps the ink
        // that passes the measured width.
        const RECT ink = Extent(wintest::Render(200, 30, RGB(255, 255, 255),
                                                [&](HDC dc) {
                                                    HGDIOBJ previous = ::SelectObject(dc, font);
                                                    ::SetBkMode(dc, TRANSPARENT);
                                                    ::SetTextColor(dc, RGB(0, 0, 0));
                                                    RECT all{0, 0, 200, 30};
                                                    ::DrawTextW(dc, text, -1, &all, DT_NOCLIP | DT_EXPANDTABS);
                                                    ::SelectObject(dc, previous);
                                                }),
                                IsDark);
        ASSERT_GE(ink.left, 0);
        EXPECT_EQ(shown.right, ink.right) << "the last column of ink is shown";
        EXPECT_EQ(shown.left, ink.left);
    }
    ::DeleteObject(font);
}

TEST(CStaticImageVE, BitmapIsDrawnTransparentWithAShadowUnlessSwitchedOff)
{
    // A 20 × 20 magenta bitmap with a black square at 5..14: magenta is the transparent colour (the
    // top-left pixel's).
    auto makeBitmap = [] {
        HDC screen = ::GetDC(nullptr);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 20, 20);
        HDC memory = ::CreateCompatibleDC(screen);
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
        RECT all{0, 0, 20, 20}, square{5, 5, 15, 15};
        ::FillRect(memory, &all, magenta);
        ::FillRect(memory, &square, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::DeleteObject(magenta);
        ::SelectObject(memory, previous);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        return bitmap;
    };
    Host host(kBlue);
    CStaticImageVE withShadow, without;
    // The controls are 30 × 30 but the bitmap has to appear at its own size in the top left
    // corner. Stretched by 1.5, the square would reach past x 16 and cover the point where the
    // shadow is sampled.
    host.Add(withShadow, L"", SS_BITMAP | SS_REALSIZECONTROL, CRect(10, 10, 40, 40));
    host.Add(without, L"", SS_BITMAP | SS_REALSIZECONTROL, CRect(60, 10, 90, 40));
    // Each control gets a bitmap of its own, because both are deleted separately at the end.
    withShadow.SetBitmap(makeBitmap());
    without.SetBitmap(makeBitmap());
    // The shadow is on by default: the other control never sets m_shadow and is expected to show
    // one.
    without.m_shadow = FALSE;
    host.Repaint();

    const COLORREF face = ::GetSysColor(COLOR_3DFACE);  // the parent's default static brush
    wintest::Pixels a = wintest::Capture(withShadow.m_hWnd);
    wintest::Pixels b = wintest::Capture(without.m_hWnd);
    EXPECT_EQ(a.At(2, 2), face) << "magenta is transparent";
    EXPECT_EQ(b.At(2, 2), face);
    EXPECT_EQ(a.At(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(b.At(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(b.At(16, 16), face) << "no shadow";
    COLORREF shaded = a.At(16, 16);
    EXPECT_LT(GetRValue(shaded), GetRValue(face)) << "the shadow darkens below and right of the square";
    // With a face value of 240 the darkest value accepted is 240 / 2 - 1 = 119; the 1 allows for
    // rounding.
    EXPECT_GE(GetRValue(shaded), GetRValue(face) / 2 - 1) << "at most to half darkness";
    // The static owns no copy: free what the test gave it.
    ::DeleteObject(withShadow.GetBitmap());
    ::DeleteObject(without.GetBitmap());
}

TEST(CStaticTextVE, FontIsTheMessageFontScaledAndTruncated)
{
    NONCLIENTMETRICSW metrics{};
    // The size has to be filled in before the call, which checks it.
    metrics.cbSize = 500;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    CStaticTextVE text;
    for (double factor : {1.0, 1.6, 0.55}) {
        // Each factor applies to the system's message font, not to the font set before it, so 0.55
        // after 1.6 does not build up.
        text.SetFontScale(factor);
        ASSERT_NE(text.m_pFont, nullptr);
        LOGFONTW font{};
        text.m_pFont->GetLogFont(&font);
        // The cast cuts towards zero: a height of -11 at 1.6 is -17.6 and becomes -17, where
        // rounding would give -18.
        EXPECT_EQ(font.lfHeight, static_cast<LONG>(metrics.lfMessageFont.lfHeight * factor)) << factor;
        EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
    }
}

TEST(CStaticST, SunkenAndClientEdgeBordersShowJustOutsideTheClientArea)
{
    Host host(kBlue);
    CStaticST sunken, edged, both;
    host.Add(sunken, L"", SS_SUNKEN, CRect(10, 10, 110, 40));
    host.Add(edged, L"", 0, CRect(10, 60, 110, 90), WS_EX_CLIENTEDGE);
    host.Add(both, L"", SS_SUNKEN, CRect(10, 110, 110, 140), WS_EX_CLIENTEDGE);
    for (CStaticST* label : {&sunken, &edged, &both})
        label->SetBkColor(kGreen);
    host.Repaint();
    // Borders lie outside a label's client area, so the host is captured and the points are worked
    // out in its coordinates.
    const wintest::Pixels p = wintest::Capture(host.m_hWnd);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // The client area's top-left corner in the host, for each label.
    auto origin = [&](CStaticST& label) {
        // The label's client (0, 0) is mapped into the host, which takes in the thickness of
        // whatever borders the label has.
        POINT at{0, 0};
        ::MapWindowPoints(label.m_hWnd, host.m_hWnd, &at, 1);
        return at;
    };
    const POINT s = origin(sunken);
    EXPECT_EQ(p.At(s.x, s.y), kGreen) << "the client area";
    EXPECT_EQ(p.At(s.x - 1, s.y + 10), shadow) << "sunken: shadow at the left";
    EXPECT_EQ(p.At(s.x + 10, s.y - 1), shadow) << "and at the top";
    RECT client{};
    ::GetClientRect(sunken.m_hWnd, &client);
    // client.right is one past the last client column, so this is the first column of the right
    // border.
    EXPECT_EQ(p.At(s.x + client.right, s.y + 10), highlight) << "highlight at the right";

    const POINT e = origin(edged);
    EXPECT_EQ(p.At(e.x - 1, e.y + 10), RGB(0, 0, 0)) << "client edge: black just outside";
    EXPECT_EQ(p.At(e.x + 10, e.y - 1), RGB(0, 0, 0));

    const POINT b = origin(both);
    EXPECT_EQ(p.At(b.x - 1, b.y + 10), RGB(0, 0, 0)) << "both: black inside";
    EXPECT_EQ(p.At(b.x - 2, b.y + 10), shadow) << "and the sunken border outside it";
}
