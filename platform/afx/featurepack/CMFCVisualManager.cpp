/*
 * Keeps the one current drawing manager in a function-local static and supplies the plain
 * system-colour drawing that derived managers override. GetInstance fills the empty slot on
 * demand, and SetInstance replaces what it holds. The two member brushes back the erase,
 * frame-colour and dialog hooks.
 */
#include "platform/afx/featurepack/CMFCVisualManager.h"

namespace {

std::unique_ptr<CMFCVisualManager>& Instance()
{
    static std::unique_ptr<CMFCVisualManager> instance;
    return instance;
}

}  // namespace

CMFCVisualManager::CMFCVisualManager()
{
    // Both brushes keep the system colours read here for as long as this manager lives.
    m_brFace.CreateSolidBrush(::GetSysColor(COLOR_3DFACE));
    m_brBlack.CreateSolidBrush(::GetSysColor(COLOR_3DDKSHADOW));
}

CMFCVisualManager::~CMFCVisualManager() = default;

CMFCVisualManager* CMFCVisualManager::GetInstance()
{
    auto& instance = Instance();
    if (!instance)
        instance.reset(new CMFCVisualManager());
    return instance.get();
}

void CMFCVisualManager::SetInstance(std::unique_ptr<CMFCVisualManager> manager)
{
    Instance() = std::move(manager);
}

void CMFCVisualManager::OnEraseTabsArea(CDC* dc, CRect rect, const CMFCBaseTabCtrl*)
{
    dc->FillRect(&rect, &m_brFace);
}

void CMFCVisualManager::GetTabFrameColors(const CMFCBaseTabCtrl*, COLORREF& dark, COLORREF& black,
                                          COLORREF& highlight, COLORREF& face, COLORREF& darkShadow, COLORREF& light,
                                          CBrush*& faceBrush, CBrush*& blackBrush)
{
    dark = ::GetSysColor(COLOR_3DSHADOW);
    black = ::GetSysColor(COLOR_3DDKSHADOW);
    highlight = ::GetSysColor(COLOR_3DHILIGHT);
    face = ::GetSysColor(COLOR_3DFACE);
    darkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    light = ::GetSysColor(COLOR_3DLIGHT);
    // These point at the manager's own brushes: the caller must not delete them or keep them past
    // a SetInstance.
    faceBrush = &m_brFace;
    blackBrush = &m_brBlack;
}

BOOL CMFCVisualManager::OnEraseTabsFrame(CDC*, CRect, const CMFCBaseTabCtrl*)
{
    return FALSE;
}

CBrush& CMFCVisualManager::GetDlgBackBrush(CWnd*)
{
    return m_brFace;
}
