/*
 * Hands out the settings record that lives inside the shared viewerState.
 */
#include "viewer/settings.h"
#include "viewer/viewer_state.h"

namespace viewer {

ViewerSettings& Settings() { return viewerState.settings; }

}  // namespace viewer
