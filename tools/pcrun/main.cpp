// pcrun: runs morvanti or appgen headless, with a keyboard script, dumps and an event log.
#include "platform/frontends/headless/command_line.h"

#ifdef HAVE_MORVANTI
#include "viewer/morvanti.h"
#endif
#ifdef HAVE_APPGEN
#include "appgen/appgen.h"
#endif

int main(int argc, char** argv) {
    std::vector<pc::headless::ProgramEntry> programs;
#ifdef HAVE_MORVANTI
    programs.push_back({"morvanti", viewer::MorvantiMain});
#endif
#ifdef HAVE_APPGEN
    programs.push_back({"appgen", appgen::AppgenMain});
#endif
    return pc::headless::PcrunMain(argc, argv, programs, RELEASE_VERSION);
}
