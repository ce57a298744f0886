// Where the first-run dialogs put their document: pixel arithmetic over the dialog's client rectangle and
// the controls around the text, kept free of windows.h so that it is tested natively.
#ifndef TARNWICK_APP_FIRSTRUN_FIRSTRUNLAYOUT_H
#define TARNWICK_APP_FIRSTRUN_FIRSTRUNLAYOUT_H

struct LayoutRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The gap between the document and the dialog's edges or the controls next to it, in pixels.
constexpr int kDocumentMargin = 10;
// The gap between the notice's icon and the document below it.
constexpr int kNoticeIconGap = 8;

// The agreement: the client area inside the margin; in accept mode it ends above the accept button
// (whose top is given), in view mode (no buttons) above the client's bottom.
LayoutRect AgreementTextRect(const LayoutRect& client, bool acceptMode, int acceptButtonTop);
// The notice: between the bottom of its icon and the top of the accept button.
LayoutRect NoticeTextRect(const LayoutRect& client, int iconBottom, int acceptButtonTop);

#endif
