/*
 * Paints the white tab areas and the framed gradient panels shared by the dialogs, and owns the
 * GDI objects used for them. The constructor builds the pens and brushes once, and the getters in
 * the header hand out the pens and panel brush as raw pointers that stay valid only while the
 * manager lives. The tab overrides answer the framework's drawing callbacks, while
 * DrawRoundedGradientFrame is called directly and fills its panel through GradientFillRect.
 */
#include "controls/COurVisualManager.h"

namespace {

// A COLORREF literal is laid out as 0x00BBGGRR, so this one is red 0xBD, green 0xCA, blue 0xEA: a
// light blue, not a tan.
constexpr COLORREF kFrameColour = 0xEACABD;
constexpr COLORREF kGrayColour = 0x808080;
constexpr COLORREF kBlueColour = 0xFF2020;
constexpr COLORREF kPanelColour = 0xFFE4CB;
constexpr COLORREF kPanelGradientLeft = RGB(255, 255, 192);
constexpr COLORREF kPanelGradientRight = RGB(255, 255, 255);

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    TRIVERTEX vertex{};
    vertex.x = x;
    vertex.y = y;
    // TRIVERTEX channels are 16 bits wide with the intensity in the high byte, so 192 becomes
    // 0xC000.
    vertex.Red = static_cast<COLOR16>(GetRValue(colour) << 8);
    vertex.Green = static_cast<COLOR16>(GetGValue(colour) << 8);
    vertex.Blue = static_cast<COLOR16>(GetBValue(colour) << 8);
    vertex.Alpha = 0;
    return vertex;
}

}  // namespace

COurVisualManager::COurVisualManager()
    : m_framePen(new CPen(PS_SOLID, 1, kFrameColour)),
      m_grayPen(new CPen(PS_SOLID, 1, kGrayColour)),
      m_bluePen(new CPen(PS_SOLID, 1, kBlueColour)),
      m_panelBrush(new CBrush(kPanelColour))
{
    m_whiteBrush.CreateStockObject(WHITE_BRUSH);
}

COurVisualManager::~COurVisualManager()
{
    delete m_framePen;
    delete m_grayPen;
    delete m_bluePen;
    delete m_panelBrush;
}

void COurVisualManager::OnEraseTabsArea(CDC* dc, CRect rect, const CMFCBaseTabCtrl*)
{
    dc->FillRect(&rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

void COurVisualManager::GetTabFrameColors(const CMFCBaseTabCtrl* tabs, COLORREF& dark, COLORREF& black,
                                          COLORREF& highlight, COLORREF& face, COLORREF& darkShadow, COLORREF& light,
                                          CBrush*& faceBrush, CBrush*& blackBrush)
{
    // The base class runs first because it fills all the output references; only the face colour
    // and its brush are then replaced. The brush returned is a member, so the caller must not
    // delete it.
    CMFCVisualManagerOffice2007::GetTabFrameColors(tabs, dark, black, highlight, face, darkShadow, light, faceBrush,
                                                   blackBrush);
    face = 0xFFFFFF;
    faceBrush = &m_whiteBrush;
}

BOOL COurVisualManager::OnEraseTabsFrame(CDC* dc, CRect rect, const CMFCBaseTabCtrl*)
{
    dc->FillRect(&rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    return TRUE;
}

void COurVisualManager::GradientFillRect(CDC* dc, CRect rect, COLORREF from, COLORREF to, ULONG mode)
{
    TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
    GRADIENT_RECT span{0, 1};
    ::GradientFill(dc->m_hDC, vertices, 2, &span, 1, mode);
}

void COurVisualManager::DrawRoundedGradientFrame(CDC* dc, CRect rect, int margin)
{
    CRect outer(rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin);
    CPen* previousPen = dc->SelectObject(m_framePen);
    dc->RoundRect(&outer, CPoint(5, 5));
    if (previousPen)
        dc->SelectObject(previousPen);

    CRgn clip;
    // With a margin of 10, a rect of (20, 20, 120, 60) gives an outer box of (10, 10, 130, 70) and
    // a clip from (11, 11) to (128, 70), which keeps the gradient from painting over the frame
    // line.
    clip.CreateRoundRectRgn(outer.left + 1, outer.top + 1, outer.right - 2, outer.bottom, 4, 4);
    dc->SelectClipRgn(&clip);
    GradientFillRect(dc, outer, kPanelGradientLeft, kPanelGradientRight, GRADIENT_FILL_RECT_H);
    // This removes the clip region altogether, so a clip the caller had selected before the call
    // is not restored.
    dc->SelectClipRgn(nullptr);
}
