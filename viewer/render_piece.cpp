#include "viewer/render_piece.h"

#include <string>

#include "platform/piece.h"
#include "viewer/ansi_display.h"
#include "viewer/colour_text.h"
#include "viewer/gif_view.h"
#include "viewer/palette_effects.h"
#include "viewer/scroll_back.h"
#include "viewer/settings.h"
#include "viewer/viewer_state.h"

namespace viewer {

namespace {

constexpr char kRipRefused[] = "a RIP file is shown by VECTORIX.EXE, an outside program, not by the viewer";

std::string Extension(const std::string& dosName) {
    size_t dot = dosName.rfind('.');
    return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

}  // namespace

void RenderPieceMain() {
    const std::string name = pc::PieceName();
    ResetViewer();
    // As the viewer starts: the cursor hidden, the colours reset, the display at FAST.
    HideCursor();
    AnsiWriteLine("\x1b[0m");
    Settings().DisplaySpeed = 0;
    // The selection marker's colour, which the main screen leaves when a piece is opened from
    // it: a piece that sets no colour of its own shows in it.
    ApplyColourCode('X');

    const std::string extension = Extension(name);
    if (extension == "GIF") {
        bool keyAfter = false;
        if (const char* failure = PutGifOnScreen(name, keyAfter)) pc::PieceRefused(failure);
        else pc::PieceShown();
        return;
    }
    if (extension == "RIP") {
        pc::PieceRefused(kRipRefused);
        return;
    }
    if (!DisplayTextArt(name, [] { pc::PieceShown(KeptRowsInOrder()); })) pc::PieceRefused(kFileNotFound);
}

}  // namespace viewer
