// Programs run through the headless harness for scenario tests: a key script in, the end
// screen, the named snaps and the event log out, and the log lines picked by kind.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frontends/headless/command_line.h"
#include "tests/support/event_log.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace test_support {

// One run of the pcrun binary. The end screen goes to out/end.txt, the log to out/run.log,
// the snaps beside them, and what the run prints to out/stderr.
struct PcrunScript {
    std::string program;      // the program pcrun starts
    std::string dir;          // its current directory
    std::string keys;         // the key script
    std::string out;          // the directory for the results
    std::string options;      // more of pcrun's options
    std::string environment;  // variables for the run, "NAME=value ..."
    int timeoutSeconds = 0;   // a run that hangs is ended after this long; 0 for no limit
};

// The sh command of a run: its variables, `wrapper` (a command pcrun runs under, or nothing), the
// time limit, pcrun in the run's directory with its keys, `outputs` (pcrun's options for the end
// screen and the log), the other options and the program. Where the run's own output goes is
// the caller's to add.
inline std::string PcrunCommand(const PcrunScript& run, const std::string& wrapper, const std::string& outputs) {
    // Appended piece by piece: GCC 12 warns falsely about a literal plus a string at -O2.
    std::string command = run.environment;
    if (!wrapper.empty()) command.append(" ").append(wrapper);
    if (run.timeoutSeconds > 0) command.append(" timeout -k 5 ").append(std::to_string(run.timeoutSeconds));
    command.append(" ").append(ShellQuoted(std::string(BINARY_DIR) + "/tools/pcrun/pcrun"));
    command.append(" -C ").append(ShellQuoted(run.dir));
    command.append(" -k ").append(ShellQuoted(run.keys));
    command.append(" ").append(outputs);
    command.append(" ").append(run.options).append(" ").append(run.program);
    return command;
}

// Runs the script; gives the exit status, or -1 when the run did not end by itself.
inline int RunPcrun(const PcrunScript& run) {
    std::string outputs = "--text ";
    outputs.append(ShellQuoted(run.out + "/end.txt")).append(" --log ").append(ShellQuoted(run.out + "/run.log"));
    std::string command = PcrunCommand(run, "", outputs);
    command.append(" > ").append(ShellQuoted(run.out + "/stderr")).append(" 2>&1");
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The script run under a limit of `bytes` on every file written (see UnderFileSizeLimit). The
// end screen and the log go to standard output, a pipe that no limit touches, and come back in
// `printed`; standard error goes to out/stderr. Gives the exit status, or -1 when the run did
// not end by itself.
inline int RunPcrunUnderFileSizeLimit(const PcrunScript& run, uint64_t bytes, std::string& printed) {
    std::string command = PcrunCommand(run, UnderFileSizeLimit(bytes), "--text /dev/stdout --log /dev/stdout");
    command.append(" 2> ").append(ShellQuoted(run.out + "/stderr"));
    printed.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The harness inside the test's own process, with programs of the test; the current
// directory, which -C changes for the whole process, is given back afterwards.
inline int RunPcrunHere(std::vector<std::string> args, const std::vector<pc::headless::ProgramEntry>& programs) {
    args.insert(args.begin(), "pcrun");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    char cwd[4096];
    bool known = getcwd(cwd, sizeof cwd) != nullptr;
    int status = pc::headless::PcrunMain(static_cast<int>(argv.size()), argv.data(), programs);
    if (known && chdir(cwd) != 0) ADD_FAILURE() << "cannot return to " << cwd;
    return status;
}

// A snap's text dump and its attribute dump, each as lines.
inline std::vector<std::string> SnapText(const std::string& out, const std::string& name) {
    return Lines(Slurp(out + "/" + name + ".txt"));
}
inline std::vector<std::string> SnapAttr(const std::string& out, const std::string& name) {
    return Lines(Slurp(out + "/" + name + ".attr"));
}

// `count` cells of a text dump's row from `column` (counted from 1): the dump is UTF-8, one
// character a cell.
inline std::string Cells(const std::string& row, int column, int count) {
    auto length = [](unsigned char b) -> size_t { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; };
    size_t i = 0;
    for (int c = 1; c < column && i < row.size(); ++c) i += length(static_cast<unsigned char>(row[i]));
    std::string s;
    for (int c = 0; c < count && i < row.size(); ++c) {
        size_t n = length(static_cast<unsigned char>(row[i]));
        s += row.substr(i, n);
        i += n;
    }
    return s;
}

// A scenario test of one program through the pcrun binary: a scratch directory it runs in, one
// for the results, and what the last run left there: the end screen and the event log.
class PcrunScenario : public ::testing::Test {
protected:
    explicit PcrunScenario(std::string program) : program_(std::move(program)) {}

    // Writes a file into the directory the program runs in.
    void Make(const std::string& name, const std::string& contents) { WriteFile(dir + "/" + name, contents); }

    // Runs the program in runIn, else in dir; the screen at the end goes to screen, the log to
    // events. A run that hangs is ended after two minutes. Gives the exit status.
    int Run(const std::string& script, const std::string& options = "") {
        std::remove((out + "/end.txt").c_str());
        int status = RunPcrun({program_, runIn.empty() ? dir : runIn, script, out, options, environment, 120});
        screen = Lines(Slurp(out + "/end.txt"));
        events = Lines(Slurp(out + "/run.log"));
        return status;
    }
    std::vector<std::string> Snap(const std::string& name) const { return SnapText(out, name); }
    std::vector<std::string> SnapAttr(const std::string& name) const { return test_support::SnapAttr(out, name); }

    // The last run's log lines of a kind, without their times and kind.
    std::vector<std::string> Kind(const std::string& kind) const { return EventsOfKind(events, kind); }
    // The last one of a kind, or nothing.
    std::string Last(const std::string& kind) const {
        std::vector<std::string> found = Kind(kind);
        return found.empty() ? "" : found.back();
    }
    bool Logged(const std::string& kind, const std::string& details) const {
        std::vector<std::string> found = Kind(kind);
        return std::find(found.begin(), found.end(), details) != found.end();
    }
    // The times of the log lines of a kind, of those whose details are these when given.
    std::vector<long> TimesOf(const std::string& kind) const { return TimesOfKind(events, kind); }
    std::vector<long> TimesOf(const std::string& kind, const std::string& details) const {
        return TimesOfKind(events, kind, &details);
    }
    // The log lines without their times.
    std::vector<std::string> Details() const { return test_support::Details(events); }
    // The last run's screen shows the run-time error report with this number.
    bool ShowsReport(int code) const {
        for (const std::string& row : screen)
            if (row.find("Runtime error " + std::to_string(code) + " at ") != std::string::npos) return true;
        return false;
    }

    ScratchDirectory pack, results;
    const std::string dir = pack.Path(), out = results.Path();
    std::string runIn, environment;
    std::vector<std::string> screen, events;

private:
    std::string program_;
};

}  // namespace test_support
