// pcrun's command line: its options, read through the one table that also prints its usage, and
// the run they ask for.
#pragma once
#include <vector>

#include "platform/frontend.h"
#include "platform/program.h"

namespace pc::headless {

struct ProgramEntry {
    const char* name;
    ProgramMain main;
    PlaceArgument place = kDirectoryArgument;  // what its one argument names
};

// The whole pcrun command line, the arguments after the program's name being the program's
// own; gives the exit status. "--version" prints the version given
// (none when it is left out).
int PcrunMain(int argc, char** argv, const std::vector<ProgramEntry>& programs, const char* version = nullptr);

}  // namespace pc::headless
