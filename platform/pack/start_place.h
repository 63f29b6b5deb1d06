// Where a program runs, from the argument that names its place: a directory becomes the
// current directory; an archive, for a program that takes packs, is read into memory and
// shown by the DOS file services in its place. The same for the window, the terminal and the
// harness.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/pack/archive_pack.h"

namespace pc::frontends {

struct StartPlace {
    std::shared_ptr<const machine::MemoryPack> pack;  // an archive's files; none: the current directory
    // The place's name as given: the archive's file name or the directory's base name (the
    // current directory's when none or "." was given), for the front ends' titles.
    std::string name;
    // What of the archive was left out, as one line for standard error after the run
    // (without the program's name); nothing when all came in.
    std::string leftOut;
    bool named = false;  // the place came from the command line, not from where the program started
};

// The line of what was left out of the archive at `path`, by kind; nothing when nothing was.
std::string LeftOutLine(const std::string& path, const machine::ArchiveSkips& skips);

// Exit statuses of a place that cannot be had: a wrong or missing argument, or an archive
// that cannot be used (not one, broken, cut short, encrypted, past a limit).
constexpr int kPlaceUsageStatus = 2, kPlaceRefusedStatus = 1;

// Takes the arguments left after the front end's own options: none (the current directory),
// or one path, which may begin with "-" after "--". A pack's directory (named or current) must
// be readable as well as enterable. Gives 0, or the exit status with one line for standard
// error in `error` (without the program's name), its paths quoted for a terminal.
int OpenStartPlace(const std::vector<std::string>& args, const PlaceArgument& kind, StartPlace& place,
                   std::string& error, const machine::ArchiveLimits& limits = {});

}  // namespace pc::frontends
