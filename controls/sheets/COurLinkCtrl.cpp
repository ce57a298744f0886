/*
 * Paints a link control's background white in both the erase and the fill handlers, and sets its
 * face colour at construction and again once the window is created.
 */
#include "controls/sheets/COurLinkCtrl.h"

#include "controls/WhiteBackground.h"

namespace {


}  // namespace

COurLinkCtrl::COurLinkCtrl()
{
    SetFaceColor(kWhiteBackground, TRUE);
}

int COurLinkCtrl::OnCreate(LPCREATESTRUCTW create)
{
    if (CMFCLinkCtrl::OnCreate(create) == -1)
        return -1;
    SetFaceColor(kWhiteBackground, TRUE);
    return 0;
}

BOOL COurLinkCtrl::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    dc->SetBkMode(TRANSPARENT);
    // Tells Windows that the background is already erased.
    return TRUE;
}

void COurLinkCtrl::OnFillBackground(CDC* dc, const CRect& client)
{
    dc->FillRect(&client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    dc->SetBkMode(TRANSPARENT);
}

void COurLinkCtrl::OnDrawFocusRect(CDC*, const CRect&)
{
}
