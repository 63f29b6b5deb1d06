// One piece shown for a front end that takes it away (a picture file, text on standard
// output): the file the front end names, without the viewer's shell around it.
#pragma once

namespace viewer {

// Text art through the display at FAST up to its closing prompt, or a GIF picture up to its key
// wait; then the front end is told the piece is complete, or why it cannot be shown.
void RenderPieceMain();

}  // namespace viewer
