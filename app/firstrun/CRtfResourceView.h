// The read-only document view of the first-run dialogs: a rich edit 5.0 control ("RICHEDIT50W" of
// MSFTEDIT.DLL, which start-up loads) with a selection bar, filled with a document of resource type "RTF"
// from the program's resources. Its two calls are those of the control library's rich edit control
// (Create with a style, LoadRtfResource), so the dialogs can take that control in its place.
#ifndef TARNWICK_APP_FIRSTRUN_CRTFRESOURCEVIEW_H
#define TARNWICK_APP_FIRSTRUN_CRTFRESOURCEVIEW_H

#include "platform/afx/afx.h"

class CRtfResourceView : public CWnd {
public:
    using CWnd::Create;
    // The control with the given style and the selection bar on the rectangle of the parent.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Streams the document in: RTF when it begins with "{\rtf", else plain text. A missing or empty
    // resource leaves the control empty. Returns nothing the callers use.
    void LoadRtfResource(UINT resourceId);
};

#endif
