// The headless front end: runs a program on the virtual clock, feeds it a keyboard script and
// writes what it showed.
#pragma once
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine/machine.h"

namespace pc::headless {

// A run that takes longer than this in real time is stuck: the watchdog ends it.
constexpr int64_t kDefaultWatchdogSeconds = 180;

struct HarnessOptions {
    std::string directory;  // the program's current directory; empty keeps the current one
    // The program's own arguments, which name its place (taken from that directory on), as
    // the window and the terminal take them; the program's name for the lines they give.
    std::vector<std::string> arguments;
    PlaceArgument place = kDirectoryArgument;
    std::string programName = "the program";
    std::string script;
    std::string textFile, attrFile, pngFile, logFile, wavFile;
    bool hasVesa = true, hasAdlib = true, hasAudio = true;
    int64_t limitMs = -1;
    int64_t watchdogSeconds = kDefaultWatchdogSeconds;  // real time; 0 for none
    machine::MachineConfig base;  // everything else about the machine
};

// The status of a run refused before it started: a bad option, script or directory.
constexpr int kUsageStatus = 2;

// One headless run; gives the exit status (the program's code; 124 when ended by the script's
// end, the limit or the watchdog; 128 + N when ended by signal N; 2 with a line in `error`,
// before the run, when an output file or a snap could not be written for want of a writable
// directory; 2 or 1 with a line in `error` when the place the arguments name cannot be had).
// A write that fails at the end puts its line in `error` and keeps the status.
int RunHeadless(const HarnessOptions& options, ProgramMain main, std::string& error);

}  // namespace pc::headless
