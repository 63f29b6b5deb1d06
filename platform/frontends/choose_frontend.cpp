// The choice of front end: a window when SDL can open one, else the terminal when standard
// input and output are one, else a clear line and status 1.
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/frontend.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/window_frontend.h"
#include "platform/frontends/terminal/terminal_frontend.h"

namespace pc {

int RunWithFrontEnd(int argc, char** argv, ProgramMain main, const ProgramAbout& about) {
    machine::IgnoreFileSizeSignal();
    std::string name = frontends::ProgramName(argc > 0 ? argv[0] : nullptr);
    bool window = false, terminal = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--window") {
            window = true;
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << "usage: " << name << " [--window | --terminal | --help | --version]\n"
                      << "Runs in a window when a display is there, else in the terminal.\n";
            if (about.help) std::cout << about.help;
            return 0;
        } else if (arg == "--version") {
            std::cout << name << " " << (about.version ? about.version : "(no version)");
            if (about.screenTitle) std::cout << " (its screens say " << about.screenTitle << ")";
            std::cout << "\n" << kCopyrightNotice;
            return 0;
        } else {
            std::cerr << name << ": unknown argument '" << arg << "' (usage: " << name
                      << " [--window | --terminal])\n";
            return 2;
        }
    }
    if (window && terminal) {
        std::cerr << name << ": --window and --terminal exclude each other\n";
        return 2;
    }
    std::string whyNoWindow = "not tried";
    if (!terminal) {
        int status = frontends::RunWindow(name, main, whyNoWindow);
        if (status >= 0) return status;
        if (window) {
            std::cerr << name << ": cannot open a window: " << whyNoWindow << "\n";
            return 1;
        }
    }
    if (terminal || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) return frontends::RunTerminal(name, main);
    std::cerr << name << ": nowhere to show the screen: no window (" << whyNoWindow
              << ") and standard input and output are not a terminal\n";
    return 1;
}

}  // namespace pc
