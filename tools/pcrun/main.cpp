// pcrun: runs morvanti or appgen headless, with a keyboard script, dumps and an event log.
#include <cstring>
#include <iostream>

#include "platform/frontends/headless/harness.h"

#ifdef HAVE_MORVANTI
#include "viewer/morvanti.h"
#endif
#ifdef HAVE_APPGEN
#include "appgen/appgen.h"
#endif

namespace {

const char kHelp[] =
    "usage: pcrun [options] morvanti [PACK] | appgen [DIR]\n"
    "Runs the program on a virtual clock without a display: a keyboard script in, screens and\n"
    "an event log out.\n"
    "  -C DIR  current directory        -k SCRIPT  keyboard script (several are joined)\n"
    "  --text FILE  --attr FILE  --png FILE  the screen at the end    --log FILE  event log\n"
    "  --wav FILE  the sound    --no-vesa  --no-adlib  --no-audio    --limit MS  virtual ms\n"
    "  --date Y-M-D  --vram KB  --watchdog S  real seconds before a run is ended\n"
    "  --fail-file-op KIND:N[:ERROR]  --disk-full-after BYTES  DOS file operations that fail\n"
    "script: F1..F12 Up Down Left Right Home End PgUp PgDn Ins Del Enter Esc Tab ShiftTab\n"
    "  Backspace Space Ctrl+A..Ctrl+Z Alt+A..Alt+Z Alt+] \"text\" char:N scan:N, a single\n"
    "  character (N, y, 5), snap:NAME (NAME.txt, .attr, .png), +N (N virtual ms pass)\n"
    "Exit status: the program's own, 124 when the run was ended, 2 for a usage error.\n"
    "The whole interface: man pcrun\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "pcrun " << RELEASE_VERSION << "\n";
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kHelp;
        return 0;
    }
    std::vector<pc::headless::ProgramEntry> programs;
#ifdef HAVE_MORVANTI
    programs.push_back({"morvanti", viewer::MorvantiMain, pc::kPackArgument});
#endif
#ifdef HAVE_APPGEN
    programs.push_back({"appgen", appgen::AppgenMain});
#endif
    return pc::headless::PcrunMain(argc, argv, programs);
}
