// The history graph's window class, registered by a static initializer before the application starts,
// so that a window of class "C2DPushGraph" can be created from anywhere. A failed registration is not
// reported: creating such a window then fails in the ordinary way.
#include "controls/C2DPushGraph.h"

BOOL RegisterPushGraphClass()
{
    return C2DPushGraph::RegisterWindowClass();
}

namespace {

const BOOL g_pushGraphClassRegistered = RegisterPushGraphClass();

}  // namespace
