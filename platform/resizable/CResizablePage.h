// A property page whose controls follow anchors when the page changes size. The page records its client
// size and each anchored control's rectangle when the anchor is added (after its initialisation); at
// every WM_SIZE each control is placed by PlaceAnchored for the change since then.
#ifndef TARNWICK_PLATFORM_RESIZABLE_CRESIZABLEPAGE_H
#define TARNWICK_PLATFORM_RESIZABLE_CRESIZABLEPAGE_H

#include <vector>

#include "platform/afx/afx.h"
#include "platform/resizable/AnchorLayout.h"

class CResizablePage : public CPropertyPage {
public:
    explicit CResizablePage(UINT templateId) : CPropertyPage(templateId) {}

    // Anchors a child window (by handle or control id) with its present rectangle.
    void AddAnchor(HWND child, resizable::Anchor topLeft, resizable::Anchor bottomRight);
    void AddAnchor(UINT id, resizable::Anchor topLeft, resizable::Anchor bottomRight);
    // Forgets every anchor (the page's window is gone).
    void RemoveAllAnchors() { m_anchors.clear(); }

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    struct Anchored {
        HWND window;
        resizable::Box recorded;
        resizable::Anchor topLeft;
        resizable::Anchor bottomRight;
    };
    void ArrangeLayout(int cx, int cy);

    std::vector<Anchored> m_anchors;
    // The client size the recorded rectangles belong to (0 until the page's initialisation).
    int m_recordedWidth = 0;
    int m_recordedHeight = 0;
};

#endif
