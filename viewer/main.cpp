// the morvanti program: the viewer on a real front end
#include "platform/frontend.h"
#include "viewer/morvanti.h"
#include "viewer/render_piece.h"

namespace {

// The adjacent literals join into one string, so each line must carry its own \n. The tune names
// are also spelled out in kPackTunes, and a rename has to reach both.
const char kHelp[] =
    "Shows the art files of PACK, a directory or an archive (ZIP, LHA, RAR, 7z, tar, ...), by\n"
    "default the current directory: text and ANSI art, GIF pictures, RIP files through\n"
    "VECTORIX.EXE when it is there, with the pack's two tunes ZENTO1.MOD and ZENTO2.MOD.\n"
    "An archive is read into memory and only read; nothing in it is ever run.\n"
    "At start: D digital sound, P PC-speaker-like sound, N no sound. Then:\n"
    "  Up, Down  choose a file         Enter  show it (any key goes back)\n"
    "  after a piece taller than the screen: Up, Down, PgUp, PgDn, Home, End go through it\n"
    "  F1  display speed               F2     extension of the files listed first\n"
    "  F3  music volume                F4     music on and off\n"
    "  F5  member roster               Esc    leave\n"
    "  Alt+Enter  full screen in the window\n";

}  // namespace

// Hands control to the front end with two entry points: MorvantiMain for the interactive viewer
// and RenderPieceMain for showing a single piece. The braced values are matched by position, so
// their order must not change. The front end's result becomes the exit status.
int main(int argc, char** argv) {
    return pc::RunWithFrontEnd(argc, argv, viewer::MorvantiMain,
                               {RELEASE_VERSION, kHelp, viewer::kTitle, pc::kPackArgument, viewer::RenderPieceMain,
                                viewer::kPieceKinds, viewer::kPackTunes, viewer::kPackDescription});
}
