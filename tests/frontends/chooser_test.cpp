// The choice of front end when there is neither a display nor a terminal, and bad arguments.
#include <gtest/gtest.h>

#include <string>

#include "tests/frontends/e2e_support.h"

namespace {

TEST(FrontEndChoice, NoDisplayAndNoTerminalGiveOneLineAndStatusOne) {
    std::string dir = e2e::TempFolder("chooser");
    // The program runs inside the new folder, so an EXITED.TXT found there later can only come
    // from these runs.
    std::string run = "cd " + e2e::ShellQuoted(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY " DEMO_PATH;
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"no arguments", "", 1, "frontend_demo: nowhere to show the screen: no window ("},
        {"--window", " --window", 1, "frontend_demo: cannot open a window: "},
        {"--terminal", " --terminal", 1, "frontend_demo: standard input and output are not a terminal"},
        {"an unknown argument", " -x", 2, "frontend_demo: unknown argument '-x'"},
    };
    for (const Case& c : cases) {
        std::string err;
        // The order of the redirections matters: standard error is first joined to the pipe, then
        // standard output alone goes to /dev/null, so err holds only the complaint.
        int status = e2e::Shell(run + c.args + " </dev/null 2>&1 >/dev/null", &err);
        EXPECT_EQ(status, c.status) << c.name;
        // rfind from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.name << ": " << err;
        // The first newline must also be the last character, which rules out a second line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << c.name << ": one line\n" << err;
        EXPECT_EQ(e2e::Slurp(dir + "/EXITED.TXT"), "") << c.name << ": the program must not have run";
    }
}

}  // namespace
