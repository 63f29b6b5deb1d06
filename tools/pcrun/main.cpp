// pcrun: runs morvanti or appgen headless, with a keyboard script, dumps and an event log.
#include "appgen/appgen.h"
#include "platform/frontends/headless/command_line.h"
#include "viewer/morvanti.h"

int main(int argc, char** argv) {
    std::vector<pc::headless::ProgramEntry> programs = {{"morvanti", viewer::MorvantiMain, pc::kPackArgument},
                                                          {"appgen", appgen::AppgenMain}};
    return pc::headless::PcrunMain(argc, argv, programs, RELEASE_VERSION);
}
