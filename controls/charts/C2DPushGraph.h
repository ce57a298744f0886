// C2DPushGraph: the scrolling history graph. Lines of integer samples between a minimum and a maximum,
// newest at the right, over a grid that scrolls with the data, with optional maximum and minimum labels
// at the left and an overlay callback through which the owner writes current values onto the plot.
// Owners create it (CreateFromStatic, or CreateEx with the framework's default class), add lines, set
// the public fields, and on their timers push one sample into each line and call Update. Drawing goes
// into an off-screen image under the graph's lock; painting copies that image. User-interface thread.
#ifndef TARNWICK_CONTROLS_C2DPUSHGRAPH_H
#define TARNWICK_CONTROLS_C2DPUSHGRAPH_H

#include <cstdint>
#include <vector>

#include "controls/charts/PushGraphMath.h"
#include "platform/afx/afx.h"

class C2DPushGraph;

// Called after the lines are drawn, with the DC being drawn and the plot rectangle (right of the labels).
using PushGraphOverlayProc = void (*)(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context);

// One line of the graph, owned by it.
struct PushGraphLine {
    COLORREF m_colour = RGB(0, 255, 0);
    UINT m_id = 0;                 // the owner's line id
    bool m_bars = false;           // one bar per sample instead of a polyline
    pushgraph::Samples m_samples;  // stored samples, oldest first
};

class C2DPushGraph : public CWnd {
public:
    // The placeholder control that CreateFromStatic replaces, and the graph's id.
    static constexpr UINT kPlaceholderId = 1093;

    C2DPushGraph();
    ~C2DPushGraph() override;

    // Registers the window class "C2DPushGraph" (DefWindowProcW, the program's module, no cursor,
    // COLOR_BTNFACE + 1); TRUE when the class exists afterwards.
    static BOOL RegisterWindowClass();
    // Takes the parent's placeholder 1093: the graph is created in its place (its styles plus
    // WS_CHILD | WS_VISIBLE, its extended styles, its rectangle, id 1093) and the placeholder destroyed.
    // FALSE when there is no placeholder or the creation fails.
    BOOL CreateFromStatic(CWnd* parent);

    // A line with that colour and id (and a pen of its colour); FALSE when it cannot be allocated.
    BOOL AddLine(COLORREF colour, UINT id);
    // One sample into the line with that id (the last such line); ignored when no line has the id.
    void Push(int value, UINT id);
    // Moves the grid with the data and redraws the visible window at once.
    void Update();
    // Draws the whole graph into a DC (the off-screen image, or an owner's DC) under the lock.
    void DrawGraph(CDC* dc);

    virtual void DrawGrid(CDC* dc, CRect& plot);
    virtual void DrawLines(CDC* dc, CRect& plot);
    virtual void DrawBar(CDC* dc, CRect rect, PushGraphLine* line);
    // Draws the labels and moves the plot's left edge right of them.
    virtual void DrawLabels(CDC* dc, CRect& plot);

    int OnCreate(LPCREATESTRUCTW create) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }

    // The off-screen DC and image of the client size, compatible with the window's DC.
    BOOL CreateMemDC(CDC* windowDc);

    // Lines and samples, for the owners' reading and for tests.
    size_t GetLineCount() const { return m_lines.size(); }
    const PushGraphLine* GetLine(size_t index) const { return index < m_lines.size() ? m_lines[index] : nullptr; }

    // Set by the owners after creation.
    PushGraphOverlayProc m_overlayProc = nullptr;
    void* m_overlayContext = nullptr;
    COLORREF m_labelColor = RGB(255, 255, 0);
    COLORREF m_bkColor = RGB(0, 0, 0);
    COLORREF m_gridColor = RGB(0, 150, 0);
    CString m_maxLabel;
    CString m_minLabel;
    bool m_showLabels = false;
    bool m_showGrid = false;
    // Set: the next paint gives the parent WS_CLIPCHILDREN and the graph WS_CLIPSIBLINGS.
    bool m_clipStylesPending = false;
    // Horizontal offset of the vertical grid lines, in (-grid step, 0].
    int m_gridOffset = 0;
    // Samples across the plot; -1: computed at the next drawing.
    int m_visiblePoints = -1;
    int m_maximum = 100;
    int m_minimum = 0;
    int m_gridStep = 15;
    // Added to every pushed sample.
    int m_valueOffset = 0;
    // Pixels between consecutive samples.
    uint16_t m_spacing = 2;

private:
    // Frees the off-screen DC and image and makes them anew for the client size.
    void RebuildMemDC();
    void ReleaseMemDC();

    // Guards the lines, their samples, the pens and the off-screen DC; may be taken again by its holder.
    CRITICAL_SECTION m_lock;
    HGDIOBJ m_prevBitmap = nullptr;
    CBitmap m_bitmap;
    CDC m_memDC;
    CPen m_gridPen;
    CPen m_separatorPen;
    std::vector<PushGraphLine*> m_lines;
    std::vector<CPen*> m_pens;  // parallel to the lines
    // The client width, known from creation on (-1 before): bounds the samples kept between drawings.
    int m_clientWidth = -1;
};

#endif
