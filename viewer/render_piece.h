// One piece shown for a front end that takes it away (a picture file, text on standard
// output): the file the front end names, without the viewer's shell around it.
#pragma once

namespace viewer {

// Text art through the display at FAST up to its closing prompt, or a GIF picture up to its key
// wait; then the front end is told the piece is complete, or why it cannot be shown.
void RenderPieceMain();

// The extensions of the files a piece can come from, in the order the list would show them
// if it listed every kind at once: the text kinds, then the pictures, then the RIP files.
inline constexpr const char* kPieceKinds[] = {"ZEN", "ANS", "ICE", "ASC", "NFO", "DIZ", "TXT", "GIF", "RIP"};
// The pack's two tunes and its description, for the gallery.
inline constexpr const char* kPackTunes[] = {"ZENTO1.MOD", "ZENTO2.MOD"};
inline constexpr const char* kPackDescription = "FILE_ID.DIZ";

}  // namespace viewer
