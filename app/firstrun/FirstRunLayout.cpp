/*
 * Insets the document's rectangle from the client edges and from the controls next to it.
 */
#include "app/firstrun/FirstRunLayout.h"

LayoutRect AgreementTextRect(const LayoutRect& client, bool acceptMode, int acceptButtonTop)
{
    LayoutRect text;
    text.left = client.left + kDocumentMargin;
    text.top = client.top + kDocumentMargin;
    text.right = client.right - kDocumentMargin;
    // With a client bottom of 300 and a button top of 260, the text ends at 250 in accept mode and
    // at 290 in view mode.
    text.bottom = (acceptMode ? acceptButtonTop : client.bottom) - kDocumentMargin;
    return text;
}

LayoutRect NoticeTextRect(const LayoutRect& client, int iconBottom, int acceptButtonTop)
{
    LayoutRect text;
    text.left = client.left + kDocumentMargin;
    text.top = iconBottom + kNoticeIconGap;
    text.right = client.right - kDocumentMargin;
    text.bottom = acceptButtonTop - kDocumentMargin;
    return text;
}
