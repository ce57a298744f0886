/*
 * Loads icons from the program's resources at the size they will be shown: a label gets a fresh
 * one of its own, a window gets shared ones.
 */
#include "app/PageIcon.h"

#include "controls/labels/CStaticST.h"
#include "controls/labels/LabelLayout.h"
#include "platform/afx/afx.h"
#include "resources/resource.h"

namespace {

// The size the page icons are drawn at.
constexpr int kIconSize = 32;

}  // namespace

bool ShowPageIcon(CStaticST& label, UINT id)
{
    RECT client{};
    // A label without a window, or whose area cannot be read, counts as 32 by 32, so the icon is
    // not shrunk.
    if (label.m_hWnd == nullptr || !::GetClientRect(label.m_hWnd, &client))
        client = RECT{0, 0, kIconSize, kIconSize};
    const int side = label::WholeIconSide({client.left, client.top, client.right, client.bottom}, kIconSize);
    // Loaded without LR_SHARED because the label owns the icon; a shared one must not be
    // destroyed.
    auto icon = static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, side, side, 0));
    if (icon == nullptr)
        return false;
    return label.SetIcon(icon) == 0;
}

void ShowProgramIcon(HWND window)
{
    const struct {
        WPARAM which;
        int widthMetric, heightMetric;
    } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& size : sizes) {
        // LR_SHARED leaves the icon's lifetime to the system, so nothing here destroys it.
        auto icon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_TARNWICK), IMAGE_ICON,
                                                    ::GetSystemMetrics(size.widthMetric),
                                                    ::GetSystemMetrics(size.heightMetric), LR_SHARED));
        // A size that fails to load is skipped, and the other is still tried.
        if (icon != nullptr)
            ::SendMessageW(window, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
    }
}
