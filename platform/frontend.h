// The one call a program's main() makes: pick a front end (a window, else the terminal) and
// run the program on it.
#pragma once
#include <span>

#include "platform/program.h"

namespace pc {

// What the one argument a program takes names, and how its usage calls it: the directory the
// program works in, or its pack, which may also be an archive whose files the program sees
// as that directory, read-only.
struct PlaceArgument {
    const char* name = "DIR";
    bool archives = false;
};
inline constexpr PlaceArgument kDirectoryArgument{"DIR", false};
inline constexpr PlaceArgument kPackArgument{"PACK", true};

// What a program says of itself on its command line: "--version" prints its name, its release
// version and the name its own screens show, then the copyright notice; "--help" the usage and
// then these lines (its keys). Any may be left out.
struct ProgramAbout {
    const char* version = nullptr;
    const char* help = nullptr;
    const char* screenTitle = nullptr;  // "MORVANTI v2.0"
    PlaceArgument place = kDirectoryArgument;
    // Shows the one piece the front end names (pc::PieceName) for "--png" and "--print", which
    // hand it out instead of showing it; none: the program has no such modes.
    ProgramMain pieceMain = nullptr;
    // The extensions of the files "--gallery" shows with pieceMain, in the order its tiles take;
    // the pack's tunes it plays into its music; the file whose picture heads its index.
    std::span<const char* const> pieceKinds{};
    std::span<const char* const> pieceTunes{};
    const char* pieceDescription = "";
};

// The lines after the version in every program's --version.
constexpr char kCopyrightNotice[] =
    "Copyright (c) 2026 the morvanti and appgen authors\n"
    "Free software under the MIT licence; there is no warranty.\n";

// Without arguments: a window when one can be opened, else the terminal when standard input
// and output are one. "--window" or "--terminal" insists on one. One more argument names the
// program's place (a directory, or a pack); without it the program works in the current
// directory. With a pieceMain, "--png PIECE OUT.png" and "--print [--color=WHEN] PIECE" run
// it headless and write the piece out instead; "--gallery PACK OUTDIR" writes a web site of
// every piece of the pack. Gives the exit status.
int RunWithFrontEnd(int argc, char** argv, ProgramMain main, const ProgramAbout& about = {});

}  // namespace pc
