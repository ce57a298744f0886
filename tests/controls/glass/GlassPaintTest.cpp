// With composition on through the seam, each glass procedure paints its control into a buffer whose alpha
// is set where the control draws and clear elsewhere; the uxtheme seam hands back every ended buffer with
// its pixels and every theme text call.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/glass/AeroSubclass.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/controls/glass/GlassTestSupport.h"

using namespace glasstest;

namespace {

constexpr DWORD kGlassTextOptions = 0x2800;  // DTT_COMPOSITED | DTT_GLOWSIZE
constexpr DWORD kArgbBlue = 0xFF0000FF;

// A buffer over exactly this rectangle (target coordinates), or null.
const seam::Buffer* BufferOver(const std::vector<seam::Buffer>& buffers, const RECT& rect)
{
    for (const seam::Buffer& b : buffers)
        if (::EqualRect(&b.record.target, &rect))
            return &b;
    return nullptr;
}

RECT ClientOf(HWND window)
{
    RECT client{};
    ::GetClientRect(window, &client);
    return client;
}

// The last theme text call with this text.
std::optional<SeamText> TextOf(const seam::Uxtheme& uxtheme, const wchar_t* text)
{
    std::optional<SeamText> found;
    for (const SeamText& t : uxtheme.Texts())
        if (std::wstring(t.text) == text)
            found = t;
    return found;
}

DWORD Rgb(COLORREF colour)
{
    return (static_cast<DWORD>(GetRValue(colour)) << 16) | (static_cast<DWORD>(GetGValue(colour)) << 8) |
           GetBValue(colour);
}

COLORREF HostPixel(HWND host, int x, int y)
{
    HDC dc = ::GetDC(host);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::ReleaseDC(host, dc);
    return colour;
}

class GlassPaint : public GlassTest {
protected:
    void SetUp() override
    {
        GlassTest::SetUp();
        // Nothing is hot: the cursor is away from every control.
        ::SetCursorPos(0, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_uxtheme.LiveBuffers(), 0) << "every buffer that was begun was ended";
        GlassTest::TearDown();
    }
};

}  // namespace

TEST_F(GlassPaint, StaticTextIsCompositedWithAGlowAndNeverReachesThePreviousPaint)
{
    HWND label = Add(L"Static", L"Glass text", SS_LEFT, RECT{10, 10, 210, 40}, 0, false);
    InstallSpy(label);
    ASSERT_TRUE(AeroSubclassStatic(label));
    m_uxtheme.SetGlowSize(9);
    ClearSpy(label);
    std::vector<seam::Buffer> buffers = Repaint(label);
    EXPECT_EQ(CountSeen(SpySeen(label), WM_PAINT), 0) << "the label's own painting does not run on glass";
    ASSERT_EQ(buffers.size(), 1u);
    const seam::Buffer& buffer = buffers[0];
    const RECT client = ClientOf(label);
    EXPECT_TRUE(::EqualRect(&buffer.record.target, &client));

    // The text and its glow carry alpha at the top left; the rest of the label is clear.
    EXPECT_GT(buffer.OpaqueIn(0, 0, 60, 14), 100);
    EXPECT_EQ(buffer.OpaqueIn(120, 0, 200, 30), 0);
    EXPECT_EQ(buffer.OpaqueIn(0, 26, 200, 30), 0);
    int glow = 0, glyph = 0;
    for (DWORD p : buffer.pixels) {
        const DWORD alpha = p >> 24;
        if (alpha == 0xFF && (p & 0xFFFFFF) == 0)
            ++glyph;  // opaque black text
        else if (alpha > 0 && ((p >> 16) & 0xFF) > 0)
            ++glow;   // a light, partly transparent halo
    }
    EXPECT_GT(glyph, 20);
    EXPECT_GT(glow, 100);

    const std::vector<SeamText> texts = m_uxtheme.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0].text, L"Glass text");
    EXPECT_STREQ(texts[0].themeClass, L"ControlPanelStyle");
    EXPECT_EQ(texts[0].optionFlags, kGlassTextOptions);
    EXPECT_EQ(texts[0].glowSize, 9) << "the composited window theme's glow";
    EXPECT_EQ(texts[0].textFlags, static_cast<DWORD>(DT_WORDBREAK));
    EXPECT_TRUE(texts[0].composited);

    // A theme without a glow size: 12.
    m_uxtheme.SetGlowSize(-1);
    Repaint(label);
    ASSERT_EQ(m_uxtheme.Texts().size(), 1u);
    EXPECT_EQ(m_uxtheme.Texts()[0].glowSize, 12);
}

TEST_F(GlassPaint, StaticShapesImagesAndEmptyText)
{
    // A 10 × 10 black rectangle fills 9 × 9, opaque; its last row and column stay clear.
    HWND black = Add(L"Static", L"", SS_BLACKRECT, RECT{10, 10, 20, 20});
    std::vector<seam::Buffer> buffers = Repaint(black);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].OpaqueIn(0, 0, 9, 9), 81);
    EXPECT_EQ(buffers[0].At(4, 4), 0xFF000000u);
    EXPECT_EQ(buffers[0].OpaqueIn(9, 0, 10, 10) + buffers[0].OpaqueIn(0, 9, 10, 10), 0);

    // A white frame: its outline (x = 0 to 9 for a width of 10 - 1) opaque white, its inside clear.
    HWND frame = Add(L"Static", L"", SS_WHITEFRAME, RECT{30, 10, 40, 20});
    buffers = Repaint(frame);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(buffers[0].At(9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(buffers[0].AlphaAt(4, 4), 0);

    // An icon is drawn from (0, 0) with its own alpha.
    HWND icon = Add(L"Static", L"", SS_ICON, RECT{50, 10, 82, 42});
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_APPLICATION)), 0);
    ::MoveWindow(icon, 50, 10, 40, 40, FALSE);
    buffers = Repaint(icon);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_GT(buffers[0].OpaqueIn(0, 0, 32, 32), 100);
    EXPECT_EQ(buffers[0].OpaqueIn(32, 0, 40, 40), 0);

    // Empty text: the whole buffer stays clear, border or not.
    HWND empty = Add(L"Static", L"", SS_LEFT | WS_BORDER, RECT{100, 10, 200, 30});
    buffers = Repaint(empty);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(TransparentPixels(buffers[0]), buffers[0].record.width * buffers[0].record.height);
    EXPECT_TRUE(m_uxtheme.Texts().empty());

    // A bordered text gets its black frame after the text; ellipsis styles reach the theme text.
    HWND bordered = Add(L"Static", L"Word ellipsis on glass", SS_LEFT | SS_WORDELLIPSIS | WS_BORDER,
                        RECT{100, 40, 160, 60});
    buffers = Repaint(bordered);
    ASSERT_EQ(buffers.size(), 1u);
    const RECT client = ClientOf(bordered);
    EXPECT_EQ(buffers[0].At(0, client.bottom / 2), 0xFF000000u);
    ASSERT_EQ(m_uxtheme.Texts().size(), 1u);
    EXPECT_EQ(m_uxtheme.Texts()[0].textFlags, static_cast<DWORD>(DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_MODIFYSTRING));
}

TEST_F(GlassPaint, PlainControlsPaintThemselvesOpaqueThroughABuffer)
{
    const struct {
        const wchar_t* className;
        DWORD style;
    } controls[] = {
        {L"ComboBox", CBS_DROPDOWNLIST},
        {L"ListBox", LBS_NOTIFY},
        {WC_HEADERW, 0},
        {DATETIMEPICK_CLASSW, 0},
        {WC_TREEVIEWW, 0},
        {WC_LISTVIEWW, LVS_LIST},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(testing::Message() << std::string(c.className, c.className + ::lstrlenW(c.className)));
        HWND control = Add(c.className, L"", c.style, RECT{10, 10, 170, 90});
        const std::vector<seam::Buffer> buffers = Repaint(control);
        const seam::Buffer* whole = BufferOver(buffers, ClientOf(control));
        ASSERT_NE(whole, nullptr) << buffers.size() << " buffers";
        EXPECT_EQ(TransparentPixels(*whole), 0) << "opaque wherever the control paints";
        EXPECT_GE(whole->record.alphaCalls, 1);
        ::DestroyWindow(control);
    }
}

TEST_F(GlassPaint, ProgressCornersAndUpDownEdgesAreTransparent)
{
    HWND progress = Add(PROGRESS_CLASSW, L"", 0, RECT{10, 10, 110, 25});
    ::SendMessageW(progress, PBM_SETPOS, 40, 0);
    std::vector<seam::Buffer> buffers = Repaint(progress);
    ASSERT_EQ(buffers.size(), 1u);
    const seam::Buffer& bar = buffers[0];
    EXPECT_EQ(TransparentPixels(bar), 4);
    EXPECT_EQ(bar.AlphaAt(0, 0), 0);
    EXPECT_EQ(bar.AlphaAt(99, 0), 0);
    EXPECT_EQ(bar.AlphaAt(0, 14), 0);
    EXPECT_EQ(bar.AlphaAt(99, 14), 0);

    // Up-down: the printed control, then one erased buffer per transparent edge.
    HWND vertical = Add(UPDOWN_CLASSW, L"", 0, RECT{130, 10, 146, 40});
    buffers = Repaint(vertical);
    ASSERT_EQ(buffers.size(), 5u);
    EXPECT_TRUE(BufferOver(buffers, RECT{0, 29, 16, 30}) != nullptr) << "the bottom row";
    for (size_t i = 1; i < buffers.size(); ++i)
        EXPECT_EQ(TransparentPixels(buffers[i]), buffers[i].record.width * buffers[i].record.height);
    HWND horizontal = Add(UPDOWN_CLASSW, L"", UDS_HORZ, RECT{150, 10, 190, 26});
    buffers = Repaint(horizontal);
    EXPECT_EQ(buffers.size(), 4u) << "a horizontal one keeps its bottom row";
    EXPECT_TRUE(BufferOver(buffers, RECT{0, 15, 40, 16}) == nullptr);
}

TEST_F(GlassPaint, EditsRepaintThroughABufferOnlyInsideTheirContainer)
{
    // A combo box's edit asks for colours while it paints; the combo box makes it repaint opaque through a
    // buffer right after, on the window colour, or the button face when read-only.
    HWND combo = Add(L"ComboBox", L"", CBS_DROPDOWN, RECT{10, 10, 160, 120});
    HWND edit = ::GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    std::vector<seam::Buffer> buffers = Repaint(edit);
    const RECT editClient = ClientOf(edit);
    const seam::Buffer* repaint = BufferOver(buffers, editClient);
    ASSERT_NE(repaint, nullptr);
    EXPECT_EQ(TransparentPixels(*repaint), 0);
    EXPECT_EQ(repaint->At(editClient.right - 3, editClient.bottom / 2), 0xFF000000u | Rgb(::GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(AeroStateOf(edit)->flags & ASF_EDIT_REPAINT, 0u) << "the request cycle ended";

    // A read-only edit asks with WM_CTLCOLORSTATIC instead; a repaint request finds it on the button face.
    ::SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    Repaint(edit);
    m_uxtheme.Reset();
    AeroStateOf(edit)->flags |= ASF_EDIT_REPAINT;
    ::SendMessageW(edit, AeroStateOf(edit)->redrawMessage, 0, 0);
    buffers = m_uxtheme.Buffers();
    repaint = BufferOver(buffers, editClient);
    ASSERT_NE(repaint, nullptr);
    EXPECT_EQ(repaint->At(editClient.right - 3, editClient.bottom / 2), 0xFF000000u | Rgb(::GetSysColor(COLOR_BTNFACE)));

    // An edit on the host itself is never repainted through a buffer; its client edge is framed on the
    // host in the theme's edit border colour.
    HWND plain = Add(L"Edit", L"text", 0, RECT{10, 150, 160, 172}, WS_EX_CLIENTEDGE);
    buffers = Repaint(plain);
    EXPECT_TRUE(buffers.empty());
    EXPECT_EQ(HostPixel(m_host, 10, 160), RGB(0xAE, 0xAE, 0xAE));
    EXPECT_EQ(HostPixel(m_host, 159, 160), RGB(0xAE, 0xAE, 0xAE));
}

TEST_F(GlassPaint, IPAddressDrawsItsSeparatorDotsOnAnOpaqueBuffer)
{
    HWND address = Add(WC_IPADDRESSW, L"", 0, RECT{10, 10, 170, 32});
    const std::vector<seam::Buffer> buffers = Repaint(address);
    const seam::Buffer* overlay = BufferOver(buffers, ClientOf(address));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->record.paintFlags, static_cast<DWORD>(BPPF_ERASE));
    EXPECT_EQ(TransparentPixels(*overlay), 0);
    int dots = 0;
    for (DWORD p : overlay->pixels)
        if (p == 0xFF000000u)
            ++dots;
    EXPECT_EQ(dots, 3) << "one dot between each two of the four fields";
    // Each field repaints through a buffer of its own after asking for colours.
    EXPECT_EQ(buffers.size(), 5u);
}

TEST_F(GlassPaint, ButtonsDrawTheirThemePartsAndCompositedCaptions)
{
    HWND push = Add(L"Button", L"Push", BS_DEFPUSHBUTTON, RECT{10, 10, 110, 35});
    std::vector<seam::Buffer> buffers = Repaint(push);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].AlphaAt(50, 12), 255) << "the themed face";
    std::optional<SeamText> caption = TextOf(m_uxtheme, L"Push");
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->part, 1);
    EXPECT_EQ(caption->state, 5) << "a default button that is neither hot nor captured";
    EXPECT_EQ(caption->textFlags, static_cast<DWORD>(DT_SINGLELINE | DT_VCENTER | DT_CENTER));
    EXPECT_EQ(caption->glowSize, 12);
    EXPECT_TRUE(caption->composited);

    // A focused, unchecked check box is drawn pressed; its caption carries alpha, the space after it none.
    HWND check = Add(L"Button", L"Check", BS_AUTOCHECKBOX, RECT{10, 40, 150, 60});
    ::SetForegroundWindow(m_host);
    ::SetFocus(check);
    ASSERT_EQ(::GetFocus(), check);
    buffers = Repaint(check);
    ASSERT_EQ(buffers.size(), 1u);
    caption = TextOf(m_uxtheme, L"Check");
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->part, 3);
    EXPECT_EQ(caption->state, 3);
    EXPECT_GT(buffers[0].OpaqueIn(0, 0, 50, 20), 50);
    EXPECT_EQ(buffers[0].OpaqueIn(100, 0, 140, 20), 0);

    // A checked radio button away from the cursor and the focus.
    HWND radio = Add(L"Button", L"Radio", BS_RADIOBUTTON, RECT{10, 65, 150, 85});
    ::SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    Repaint(radio);
    caption = TextOf(m_uxtheme, L"Radio");
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->part, 2);
    EXPECT_EQ(caption->state, 5);

    // A group box keeps its inside: the buffer excludes it; the frame starts half a letter down.
    HWND group = Add(L"Button", L"Group", BS_GROUPBOX, RECT{10, 90, 160, 170});
    HDC dc = ::GetDC(group);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    RECT letter{0, 0, 0, 0};
    ::DrawTextW(dc, L"A", 1, &letter, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(group, dc);
    buffers = Repaint(group);
    ASSERT_EQ(buffers.size(), 1u);
    const RECT inside{1, letter.bottom, 149, 80 - letter.bottom};
    ASSERT_TRUE(buffers[0].record.hasExclusion);
    EXPECT_TRUE(::EqualRect(&buffers[0].record.exclusion, &inside));
    EXPECT_EQ(buffers[0].AlphaAt(0, 40), 255) << "the frame's left line";
    EXPECT_EQ(buffers[0].AlphaAt(145, 1), 0) << "above the frame, away from the caption";
    caption = TextOf(m_uxtheme, L"Group");
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->part, 4);
    EXPECT_EQ(caption->rect.left, letter.right + 1) << "one \"A\" from the left, moved one pixel";

    // Every other button type gets the generic repaint: opaque.
    HWND link = Add(L"Button", L"Link", BS_DEFCOMMANDLINK, RECT{170, 10, 300, 60});
    buffers = Repaint(link);
    ASSERT_FALSE(buffers.empty());
    EXPECT_EQ(TransparentPixels(buffers[0]), 0);
}

TEST_F(GlassPaint, TrackBarDrawsChannelSelectionTicksAndThumb)
{
    HWND bar = Add(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS | TBS_ENABLESELRANGE, RECT{10, 10, 210, 50});
    ::SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    ::SendMessageW(bar, TBM_SETSEL, FALSE, MAKELPARAM(2, 6));
    ::SendMessageW(bar, TBM_SETPOS, TRUE, 8);
    std::vector<seam::Buffer> buffers = Repaint(bar);
    ASSERT_EQ(buffers.size(), 1u);
    const seam::Buffer& b = buffers[0];
    EXPECT_EQ(b.record.paintFlags, static_cast<DWORD>(BPPF_ERASE));

    RECT channel{}, thumb{};
    ::SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    ::SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int blue = 0, ticks = 0;
    const DWORD line = 0xFF000000u | Rgb(::GetSysColor(COLOR_BTNSHADOW));
    for (DWORD p : b.pixels) {
        blue += p == kArgbBlue;
        ticks += p == line;
    }
    EXPECT_GT(blue, 20) << "the selection band";
    EXPECT_GT(ticks, 10) << "ticks in the line colour";
    EXPECT_EQ(b.AlphaAt((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), 255) << "the thumb";
    EXPECT_EQ(b.OpaqueIn(0, 0, channel.left - 1, 3), 0) << "clear above and left of everything";

    // A vertical track bar draws its channel upright (this Wine's theme draws channels without alpha, so
    // their colour shows it) and its thumb with the theme's alpha.
    HWND upright = Add(TRACKBAR_CLASSW, L"", TBS_VERT | TBS_LEFT, RECT{220, 10, 260, 200});
    ::SendMessageW(upright, TBM_SETPOS, TRUE, 50);
    buffers = Repaint(upright);
    ASSERT_EQ(buffers.size(), 1u);
    ::SendMessageW(upright, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    ::SendMessageW(upright, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    ASSERT_GT(channel.bottom - channel.top, channel.right - channel.left) << "this Wine reports it upright";
    int coloured = 0;
    for (int y = channel.top; y < channel.bottom; ++y)
        for (int x = channel.left; x < channel.right; ++x)
            coloured += (buffers[0].At(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(coloured, (channel.bottom - channel.top) * (channel.right - channel.left) / 2);
    EXPECT_EQ(buffers[0].AlphaAt((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), 255);
}

