// the appgen program: the generator on a real front end
#include "appgen/appgen.h"
#include "platform/frontend.h"

namespace {

// Repeats the keys handled by MenuLoop and by the form editor's two command functions, so a key
// changed there has to be changed here too.
const char kHelp[] =
    "Fills in a membership application for the group and writes it to a file of DIR, by default\n"
    "the current directory (ANSIAPP., VGAAPP., CODEAPP., COURAPP. or DISTAPP. and the handle's\n"
    "three letters).\n"
    "  menu:  Up, Down and Enter, or A V P C D  an application    Esc  leave\n"
    "  form:  type the answer; Enter or Tab  next line or question; Up, Shift+Tab  back;\n"
    "         Down  next question; Backspace  last letter; Del, Ctrl+Y  clear the line;\n"
    "         Ctrl+X  clear the whole form; Esc  quit the form\n"
    "  Alt+Enter  full screen in the window\n";

}  // namespace

// AppgenMain returns nothing, so the exit status is whatever the front end gives back and not a
// result of the generator itself.
int main(int argc, char** argv) {
    return pc::RunWithFrontEnd(argc, argv, appgen::AppgenMain, {RELEASE_VERSION, kHelp, appgen::kTitle});
}
