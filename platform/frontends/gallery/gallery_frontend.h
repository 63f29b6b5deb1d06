// The gallery: a pack's art as a static web site. Each piece is shown by the program headless,
// exactly as --png shows it, on worker processes of their own (the machine is one per
// process), and the site is built in a hidden directory beside OUTDIR that takes OUTDIR's place
// only when it is complete.
#pragma once
#include <span>
#include <string>

#include "platform/frontend.h"
#include "platform/program.h"

namespace pc::frontends {

struct GalleryRequest {
    std::string pack;    // a directory or an archive
    std::string outDir;  // missing or empty
    int jobs = 0;        // worker processes; 0: one for each processor the process may use
};

// Builds the site of the pack's files of the program's piece kinds, with its pieceMain showing
// each piece, and its tunes; gives the exit status (0, or the status with one line on standard
// error after the program's name). On a terminal, standard error shows one line of progress.
int RunGallery(const std::string& name, const ProgramAbout& about, const GalleryRequest& request);

}  // namespace pc::frontends
