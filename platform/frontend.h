// The one call a program's main() makes: pick a front end (a window, else the terminal) and
// run the program on it.
#pragma once
#include "platform/program.h"

namespace pc {

// Without arguments: a window when one can be opened, else the terminal when standard input
// and output are one. "--window" or "--terminal" insists on one. Gives the exit status.
int RunWithFrontEnd(int argc, char** argv, ProgramMain main);

}  // namespace pc
