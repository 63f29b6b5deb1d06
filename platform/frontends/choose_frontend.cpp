// The choice of front end: a window when SDL can open one, else the terminal when standard
// input and output are one, else a clear line and status 1. Before either, the program's place:
// the directory or pack its argument names.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/frontends/decimal.h"
#include "platform/frontends/gallery/gallery_frontend.h"
#include "platform/frontends/message_text.h"
#include "platform/frontends/piece/piece_frontend.h"
#include "platform/frontends/program_runner.h"
#include "platform/frontends/sdl/window_frontend.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/pack/start_place.h"

namespace pc {

namespace {

using frontends::PieceColours;
using frontends::PieceOutput;

// ReadOptions fills this and RunWithFrontEnd acts on it. An empty optional means the option was
// not given, which is kept apart from a default: --color=auto without --print is refused, although
// auto is also what a missing --color comes to.
struct FrontEndChoice {
    bool window = false, terminal = false;
    std::optional<PieceOutput> piece;  // --png or --print
    std::optional<PieceColours> colours;
    bool gallery = false;
    std::optional<int> jobs;
    // A "--" stays in the list with what follows it, so "-- -x" is two entries until TakesItsPaths
    // takes the "--" out.
    std::vector<std::string> place;  // the arguments that are not the front end's
};

// The modes that hand pieces out instead of showing them, in the usage and on the command line
// alike: a piece as a PNG or as text, and the gallery (no piece output) of the whole pack.
struct PieceMode {
    const char* option;
    // Empty for the gallery; ReadOptions tells the gallery from the two piece modes by this alone.
    std::optional<PieceOutput> output;
    const char* arguments;
    // TakesItsPaths demands exactly this many, and RunWithFrontEnd relies on it when it indexes
    // the place list: 2 for --png means place[0] and place[1] are there.
    size_t paths;  // the arguments that are not options
    // Written without a full stop at the end, since PrintHelp adds it with the line break.
    const char* help;
};
constexpr PieceMode kPieceModes[] = {
    {"--png", PieceOutput::Png, "PIECE OUT.png", 2,
     "writes PIECE (text art or a GIF picture) to OUT.png as the viewer shows it; text art\n"
     "  whole: the rows that scrolled off the top (up to 10000), then the last screen's"},
    {"--print", PieceOutput::Print, "[--color=auto|always|never] PIECE", 1,
     "writes the same rows of text art to standard output as text, coloured for the terminal\n"
     "  (auto: only when standard output is one; always: for TERM; never: plain)"},
    {"--gallery", std::nullopt, "[--jobs=N] PACK OUTDIR", 2,
     "writes a web site of the pack into OUTDIR, a new or empty directory: an index with\n"
     "  FILE_ID.DIZ, the tunes as Ogg Vorbis and a thumbnail of each piece, and a page for each\n"
     "  piece with its --png picture, its SAUCE record and the file itself; Right, Left and Esc\n"
     "  go through the pages. The pieces are drawn on N worker processes (all processors)"},
};
// Bound by position: a mode put before --gallery in the table must move this index too.
const PieceMode& kGalleryMode = kPieceModes[2];
// The "=" belongs to the prefix, so its length is where the value starts: "--jobs=4" is cut after
// 7 characters and leaves "4". A bare "--jobs" does not match and ends as an unknown argument.
constexpr const char* kColourOption = "--color=";
constexpr const char* kJobsOption = "--jobs=";

// One line, because it is put in brackets inside the message about an unknown argument. The piece
// modes are listed only for a program with a pieceMain, as only there does ReadOptions accept
// them.
std::string Usage(const std::string& name, const ProgramAbout& about) {
    std::string usage = name + " [--window | --terminal] [" + about.place.name + "]";
    if (about.pieceMain)
        for (const PieceMode& mode : kPieceModes) usage += " | " + name + " " + mode.option + " " + mode.arguments;
    return usage;
}

// Goes to standard output because the user asked for it; the complaints about wrong arguments go
// to standard error.
void PrintHelp(const std::string& name, const ProgramAbout& about) {
    std::cout << "usage: " << name << " [--window | --terminal | --help | --version] [" << about.place.name << "]\n";
    if (about.pieceMain)
        for (const PieceMode& mode : kPieceModes)
            std::cout << "       " << name << " " << mode.option << " " << mode.arguments << "\n";
    std::cout << "Runs in a window when a display is there, else in the terminal.\n";
    if (about.pieceMain)
        for (const PieceMode& mode : kPieceModes) std::cout << mode.option << " " << mode.help << ".\n";
    if (about.help) std::cout << about.help;
}

// The mode's paths are what is left after the options ("--" ends them); false with its usage
// line when there are not as many as it takes.
bool TakesItsPaths(const std::string& name, const PieceMode& mode, std::vector<std::string>& place) {
    // Only the first "--" is taken out; a second one counts as a path. With --png, "-- -a.ans
    // out.png" leaves "-a.ans" and "out.png", which makes the two paths it needs.
    auto optionsEnd = std::find(place.begin(), place.end(), "--");
    if (optionsEnd != place.end()) place.erase(optionsEnd);
    if (place.size() == mode.paths) return true;
    std::cerr << name << ": usage: " << name << " " << mode.option << " " << mode.arguments << "\n";
    return false;
}

// The word must match exactly: "Auto" or nothing after the "=" gives an empty result, which
// ReadOptions turns into a message and status 2.
std::optional<PieceColours> ColoursNamed(const std::string& word) {
    if (word == "auto") return PieceColours::Auto;
    if (word == "always") return PieceColours::Always;
    if (word == "never") return PieceColours::Never;
    return std::nullopt;
}

// Null also for a program without a pieceMain, so that --png falls through to the unknown
// arguments there.
const PieceMode* PieceModeNamed(const std::string& arg, const ProgramAbout& about) {
    if (!about.pieceMain) return nullptr;
    for (const PieceMode& mode : kPieceModes)
        if (arg == mode.option) return &mode;
    return nullptr;
}

// Reads the front end's own options; gives -1 to go on, else the exit status.
int ReadOptions(int argc, char** argv, const std::string& name, const ProgramAbout& about, FrontEndChoice& choice) {
    // The loop only collects; which options go together is judged after it, so their order on the
    // command line does not matter.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            // Starts at argv + i, the "--" itself, so that later readers of the list still see
            // where the options ended.
            choice.place.insert(choice.place.end(), argv + i, argv + argc);
            break;
        } else if (arg == "--window") {
            choice.window = true;
        } else if (arg == "--terminal") {
            choice.terminal = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help and version answer at once, before the checks below: "--window --terminal
            // --help" prints the help and gives 0.
            PrintHelp(name, about);
            return 0;
        } else if (arg == "--version") {
            std::cout << name << " " << (about.version ? about.version : "(no version)");
            if (about.screenTitle) std::cout << " (its screens say " << about.screenTitle << ")";
            std::cout << "\n" << kCopyrightNotice;
            return 0;
        } else if (const PieceMode* mode = PieceModeNamed(arg, about); mode && !mode->output) {
            choice.gallery = true;
        } else if (mode) {
            // The same mode named twice is accepted; only two different outputs clash.
            if (choice.piece && *choice.piece != *mode->output) {
                std::cerr << name << ": --png and --print exclude each other\n";
                return 2;
            }
            choice.piece = mode->output;
        } else if (about.pieceMain && arg.rfind(kJobsOption, 0) == 0) {
            // The branch tests for a prefix (rfind from position 0) and needs a pieceMain; in
            // other programs the option falls through to the unknown arguments.
            std::string count = arg.substr(std::strlen(kJobsOption));
            uint64_t jobs = 0;
            // Since 0 is refused here, RunWithFrontEnd can pass 0 on to mean that no --jobs was
            // given.
            if (!frontends::ParseDecimal(count, 1, 9999, jobs)) {
                std::cerr << name << ": " << kJobsOption << " takes a number of worker processes from 1 to 9999, not "
                          << frontends::QuotedName(count) << "\n";
                return 2;
            }
            choice.jobs = static_cast<int>(jobs);
        } else if (about.pieceMain && arg.rfind(kColourOption, 0) == 0) {
            choice.colours = ColoursNamed(arg.substr(std::strlen(kColourOption)));
            if (!choice.colours) {
                std::cerr << name << ": " << kColourOption << " takes auto, always or never, not "
                          << frontends::QuotedName(arg.substr(std::strlen(kColourOption))) << "\n";
                return 2;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and is kept as a place.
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
    // Comes before the check of --jobs, and returns either way, so that the check below can refuse
    // --jobs wherever it is reached.
    if (choice.gallery) {
        if (choice.piece || choice.window || choice.terminal || choice.colours) {
            std::cerr << name << ": " << kGalleryMode.option << " goes alone: it excludes --png, --print, --color, --window and --terminal\n";
            return 2;
        }
        return TakesItsPaths(name, kGalleryMode, choice.place) ? -1 : 2;
    }
    if (choice.jobs) {
        std::cerr << name << ": " << kJobsOption << "N goes with " << kGalleryMode.option << "\n";
        return 2;
    }
    if (choice.piece && (choice.window || choice.terminal)) {
        std::cerr << name << ": " << (choice.piece == PieceOutput::Png ? "--png" : "--print")
                  << " shows no screen: it excludes --window and --terminal\n";
        return 2;
    }
    // An empty piece also compares unequal to Print, so --color is refused with --png and with no
    // mode at all.
    if (choice.colours && choice.piece != PieceOutput::Print) {
        std::cerr << name << ": " << kColourOption << " goes with --print\n";
        return 2;
    }
    // The gallery's empty output cannot match here, because choice.piece holds a value; exactly
    // one row of the table does.
    if (choice.piece)
        for (const PieceMode& mode : kPieceModes)
            if (mode.output == choice.piece && !TakesItsPaths(name, mode, choice.place)) return 2;
    return -1;
}

}  // namespace

// The gallery and the piece modes return before OpenStartPlace is called here, so only a run that
// shows a screen opens its place in this function. The result is the exit status for the process.
int RunWithFrontEnd(int argc, char** argv, ProgramMain main, const ProgramAbout& about) {
    machine::IgnoreFileSizeSignal();
    std::string name = frontends::ProgramName(argc > 0 ? argv[0] : nullptr);
    FrontEndChoice choice;
    if (int status = ReadOptions(argc, argv, name, about, choice); status >= 0) return status;
    if (choice.gallery) {
        // A count of 0 lets RunGallery take the number of processors instead.
        frontends::GalleryRequest request{choice.place[0], choice.place[1], choice.jobs.value_or(0)};
        return frontends::RunGallery(name, about, request);
    }
    if (choice.piece) {
        frontends::PieceRequest request;
        request.output = *choice.piece;
        request.piece = choice.place[0];
        // --print takes one path, so place[1] exists only for --png.
        if (request.output == PieceOutput::Png) request.out = choice.place[1];
        request.colours = choice.colours.value_or(PieceColours::Auto);
        return frontends::RunPiece(name, about.pieceMain, request);
    }
    frontends::StartPlace place;
    std::string error;
    // A status other than 0 is both the sign of failure and the exit status; the text for the user
    // comes back in `error`.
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
        // A negative status means that no window came up, and whyNoWindow says why. From 0 upwards
        // it is the status of a run that took place, which must be returned and not followed by a
        // second run in the terminal.
        int status = frontends::RunWindow(name, main, place, whyNoWindow);
        if (status >= 0) return told(status);
        if (choice.window) {
            std::cerr << name << ": cannot open a window: " << whyNoWindow << "\n";
            return 1;
        }
    }
    // --terminal is taken at its word, without asking isatty. Otherwise both ends must be a
    // terminal: with the output sent to a file, the run ends in the message below and status 1.
    if (choice.terminal || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)))
        return told(frontends::RunTerminal(name, main, place));
    std::cerr << name << ": nowhere to show the screen: no window (" << whyNoWindow
              << ") and standard input and output are not a terminal\n";
    return 1;
}

}  // namespace pc
