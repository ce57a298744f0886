// The temperature graph of both voltage tests: a history graph with one line per core in the core's
// colour, and an overlay that writes every core's temperature, in the configured unit and its line's
// colour, along the plot's bottom edge.
#ifndef TARNWICK_APP_VOLTAGE_TEMPERATUREOVERLAY_H
#define TARNWICK_APP_VOLTAGE_TEMPERATUREOVERLAY_H

#include "controls/charts/C2DPushGraph.h"
#include "platform/afx/afx.h"

class ICpuEngine;

// A PushGraphOverlayProc; the context is the engine.
void DrawTemperatureOverlay(C2DPushGraph* graph, CDC* dc, const CRect& plot, void* context);

// Creates the graph in place of the parent's placeholder 1093 with the voltage tests' settings (grid, no
// labels, 3 pixels between points, grid step 15, range 0 to 100), a line per core of the engine and the
// overlay. FALSE when the graph could not be created.
BOOL CreateTemperatureGraph(C2DPushGraph& graph, CWnd* parent, ICpuEngine* engine);

#endif
