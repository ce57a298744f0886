#include "app/PageIcon.h"

#include "platform/afx/afx.h"

namespace {

constexpr int kIconSize = 32;

}  // namespace

HICON LoadPageIcon(UINT id)
{
    return static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, kIconSize, kIconSize, 0));
}
