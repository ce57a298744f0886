// CListCtrlEx: an owner-drawn report list that paints the rows on its page into an off-screen image
// and copies that image to the screen, so that a list refilled every second does not flicker. A cell
// whose text ends in "%" is a percentage bar with its number centred on it. The list must have the
// LVS_REPORT | LVS_OWNERDRAWFIXED styles. A cell written through SetItem, from any thread, holds painting
// off while the write is carried out (the policy manager's process monitor hands its cells to the list's
// own thread in one message per second instead). Rows are painted on the user-interface thread, and the
// header, a child window, stays out of the rows' repaints.
#ifndef TARNWICK_CONTROLS_CLISTCTRLEX_H
#define TARNWICK_CONTROLS_CLISTCTRLEX_H

#include <atomic>

#include "controls/lists/ListCellRules.h"
#include "platform/afx/afx.h"

class COurVisualManager;

class CListCtrlEx : public CListCtrl {
public:
    CListCtrlEx();
    ~CListCtrlEx() override;

    // Draws the row info->itemID into the off-screen image (whatever DC the message names).
    void DrawItem(LPDRAWITEMSTRUCT info) override;
    // Rows are 16 pixels high.
    void MeasureItem(LPMEASUREITEMSTRUCT info) override;
    // LVM_SETITEM with painting held off meanwhile; the message's result.
    virtual BOOL SetItem(const LVITEMW* item);

    // Repaints the off-screen image: white, then every row on the page.
    void RedrawBuffer();

    int OnCreate(LPCREATESTRUCTW create) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;

    COLORREF m_textColor;
    COLORREF m_bkColor;
    COLORREF m_selTextColor;
    COLORREF m_selBkColor;
    COLORREF m_barColor;

    // The off-screen image's DC, for tests that read what the list drew.
    CDC* GetBufferDC() { return &m_offscreenDC; }

private:
    void MakeBarImages(int rowHeight);
    void DrawRow(int row);
    void DrawPercentCell(CRect cell, const CString& text, bool selected);
    // After the default scrolling: the image anew, copied below the header.
    void RepaintBelowHeader();
    void ReleaseBuffers();
    // Puts the bar images into their DCs (once both exist).
    void SelectBarImages();

    COurVisualManager* m_visualManager = nullptr;  // not owned
    HGDIOBJ m_prevBitmap = nullptr;
    HGDIOBJ m_prevFont = nullptr;
    CBitmap m_offscreenBitmap;
    CBitmap m_emptyBarImage;
    CBitmap m_fullBarImage;
    CDC m_offscreenDC;
    // The bar images stay selected into their DCs: selecting a bitmap costs more than copying it.
    CDC m_imageDC;       // holds the full-bar image
    CDC m_emptyImageDC;  // holds the empty-bar image
    HGDIOBJ m_prevImage = nullptr;
    HGDIOBJ m_prevEmptyImage = nullptr;
    // Guards the off-screen image.
    CRITICAL_SECTION m_lock;
    CRect m_clientRect;
    // Painting is skipped while this is not 0; raised and lowered from any thread.
    std::atomic<int> m_paintSuppression{0};
    int m_headerHeight = 0;
};

#endif
