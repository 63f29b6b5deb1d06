// Programs run through the headless harness for scenario tests: a key script in, the end
// screen, the named snaps and the event log out, and the log lines picked by kind.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/headless/harness.h"
#include "tests/support/files.h"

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

// Runs the script; gives the exit status, or -1 when the run did not end by itself.
inline int RunPcrun(const PcrunScript& run) {
    // Appended piece by piece: GCC 12 warns falsely about a literal plus a string at -O2.
    std::string command = run.environment;
    if (run.timeoutSeconds > 0) command.append(" timeout -k 5 ").append(std::to_string(run.timeoutSeconds));
    command.append(" ").append(ShellQuoted(std::string(BINARY_DIR) + "/tools/pcrun/pcrun"));
    command.append(" -C ").append(ShellQuoted(run.dir));
    command.append(" -k ").append(ShellQuoted(run.keys));
    command.append(" --text ").append(ShellQuoted(run.out + "/end.txt"));
    command.append(" --log ").append(ShellQuoted(run.out + "/run.log"));
    command.append(" ").append(run.options).append(" ").append(run.program);
    command.append(" > ").append(ShellQuoted(run.out + "/stderr")).append(" 2>&1");
    int status = std::system(command.c_str());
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

// The time of a log line, in ms.
inline long TimeOf(const std::string& event) { return std::stol(event); }

// The log lines of a kind, without their times and their kind.
inline std::vector<std::string> EventsOfKind(const std::vector<std::string>& events, std::string_view kind) {
    std::vector<std::string> found;
    for (const std::string& e : events) {
        std::string_view rest = std::string_view(e).substr(e.find(' ') + 1);
        if (rest.size() > kind.size() && rest.substr(0, kind.size()) == kind && rest[kind.size()] == ' ')
            found.emplace_back(rest.substr(kind.size() + 1));
    }
    return found;
}

// The log lines without their times.
inline std::vector<std::string> Details(const std::vector<std::string>& events) {
    std::vector<std::string> found;
    for (const std::string& e : events) found.push_back(e.substr(e.find(' ') + 1));
    return found;
}

}  // namespace test_support
