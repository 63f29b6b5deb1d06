// The choice of front end: a window when SDL can open one, else the terminal when standard
// input and output are one, else a clear line and status 1. Before either, the program's place:
// the directory or pack its argument names.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/frontends/message_text.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/window_frontend.h"
#include "platform/frontends/start_place.h"
#include "platform/frontends/terminal/terminal_frontend.h"

namespace pc {

namespace {

struct FrontEndChoice {
    bool window = false, terminal = false;
    std::vector<std::string> place;  // the arguments that are not the front end's
};

std::string Usage(const std::string& name, const ProgramAbout& about) {
    return name + " [--window | --terminal] [" + about.place.name + "]";
}

// Reads the front end's own options; gives -1 to go on, else the exit status.
int ReadOptions(int argc, char** argv, const std::string& name, const ProgramAbout& about, FrontEndChoice& choice) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            choice.place.insert(choice.place.end(), argv + i, argv + argc);
            break;
        } else if (arg == "--window") {
            choice.window = true;
        } else if (arg == "--terminal") {
            choice.terminal = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << "usage: " << name << " [--window | --terminal | --help | --version] [" << about.place.name
                      << "]\nRuns in a window when a display is there, else in the terminal.\n";
            if (about.help) std::cout << about.help;
            return 0;
        } else if (arg == "--version") {
            std::cout << name << " " << (about.version ? about.version : "(no version)");
            if (about.screenTitle) std::cout << " (its screens say " << about.screenTitle << ")";
            std::cout << "\n" << kCopyrightNotice;
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << name << ": unknown argument " << frontends::QuotedName(arg) << " (usage: " << Usage(name, about) << ")\n";
            return 2;
        } else {
            choice.place.push_back(arg);
        }
    }
    if (choice.window && choice.terminal) {
        std::cerr << name << ": --window and --terminal exclude each other\n";
        return 2;
    }
    return -1;
}

}  // namespace

int RunWithFrontEnd(int argc, char** argv, ProgramMain main, const ProgramAbout& about) {
    machine::IgnoreFileSizeSignal();
    std::string name = frontends::ProgramName(argc > 0 ? argv[0] : nullptr);
    FrontEndChoice choice;
    if (int status = ReadOptions(argc, argv, name, about, choice); status >= 0) return status;
    frontends::StartPlace place;
    std::string error;
    if (int status = frontends::OpenStartPlace(choice.place, about.place, place, error)) {
        std::cerr << name << ": " << error << "\n";
        return status;
    }
    // What the archive left out is told once the screen is the user's again.
    auto told = [&](int status) {
        if (!place.leftOut.empty()) std::cerr << name << ": " << place.leftOut << "\n";
        return status;
    };
    std::string whyNoWindow = "not tried";
    if (!choice.terminal) {
        int status = frontends::RunWindow(name, main, place, whyNoWindow);
        if (status >= 0) return told(status);
        if (choice.window) {
            std::cerr << name << ": cannot open a window: " << whyNoWindow << "\n";
            return 1;
        }
    }
    if (choice.terminal || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)))
        return told(frontends::RunTerminal(name, main, place));
    std::cerr << name << ": nowhere to show the screen: no window (" << whyNoWindow
              << ") and standard input and output are not a terminal\n";
    return 1;
}

}  // namespace pc
