/*
 * Holds the one viewerState; a reset assigns in place, so references to its records stay valid.
 */
#include "viewer/viewer_state.h"

namespace viewer {

ViewerState viewerState;

ViewerState& Viewer() { return viewerState; }

void ResetViewer() { viewerState = ViewerState{}; }

}  // namespace viewer
