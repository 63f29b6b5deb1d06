// The terminal front end inside tmux with an outside program that never ends and with an end
// signal in the middle of a fade: the viewer waits for the program however long it runs, its
// terminal is its own again once the program is gone (keys typed meanwhile were the program's),
// and every end gives the terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontends/e2e_support.h"
#include "tests/frontends/tmux_pane.h"

namespace pc::frontends {
namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Waits until the file has something in it; gives what.
std::string WaitForFile(const std::string& path, int seconds = 15) {
    for (int i = 0; i < seconds * 20; ++i) {
        std::string text = e2e::Slurp(path);
        if (!text.empty()) return RightTrimmed(Lines(text).at(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// Three art files and a RIP file whose viewer notes its number and runs until it is ended.
void MakePack(const std::string& dir, const std::string& ripViewer) {
    for (const char* name : {"F01.ZEN", "F02.ZEN", "F03.ZEN"}) e2e::WriteFile(dir + "/" + name, "art\r\n");
    e2e::WriteFile(dir + "/A.RIP", "!|rip");
    e2e::WriteFile(dir + "/VECTORIX.EXE", "#!/bin/sh\n" + ripViewer + "\n");
    chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
}
const char* kNeverEnds = "echo $$ > running.txt\nwhile :; do sleep 0.1; done";

class HardEnds : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!e2e::HaveTools({"tmux"}, missing)) GTEST_SKIP() << missing << " is not installed";
    }
};

#ifdef MORVANTI_PATH
TEST_F(HardEnds, TheTerminalViewerWaitsForAProgramThatNeverEndsAndGetsItsTerminalBack) {
    struct Case {
        const char* name;
        bool fromTheTerminal;  // Ctrl+C typed in it, else a signal from elsewhere
    } cases[] = {{"ended by Ctrl+C in its terminal", true}, {"ended from elsewhere", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = e2e::TempFolder("hard_ends");
        MakePack(dir, kNeverEnds);
        Tmux tmux(dir);
        ASSERT_TRUE(tmux.Ok());
        tmux.Start(MORVANTI_PATH);
        tmux.Keys("n");
        ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
        tmux.Keys("Down Down Down Enter");
        std::string child = WaitForFile(dir + "/running.txt");
        ASSERT_FALSE(child.empty()) << tmux.Screen();
        // It runs on and the viewer waits; keys typed now, an Esc among them, are the program's.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        tmux.Keys("Down Down Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(kill(std::stoi(child), 0), 0) << "the program still runs";
        EXPECT_TRUE(e2e::Slurp(dir + "/status.txt").empty()) << "the viewer still waits";
        if (c.fromTheTerminal) tmux.Keys("C-c");
        else kill(std::stoi(child), SIGTERM);
        // The main screen again, the RIP entry in white; the keys move the marker as before.
        ASSERT_TRUE(tmux.WaitFor("A       .RIP")) << tmux.Screen();
        EXPECT_TRUE(e2e::Slurp(dir + "/status.txt").empty()) << "the viewer did not end with it";
        tmux.Keys("Up");
        EXPECT_TRUE(tmux.WaitFor("\u2219F03     .ZEN\u2219")) << tmux.Screen();
        tmux.Keys("Escape");
        EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
        EXPECT_EQ(e2e::Slurp(dir + "/after.txt"), e2e::Slurp(dir + "/before.txt"));
        EXPECT_FALSE(Exists(dir + "/ZENTO.TMP"));
    }
}
#endif

// The first row with something on it of a harness text dump.
std::string FirstText(const std::string& dump) {
    for (const std::string& row : Lines(dump)) {
        size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos) return row.substr(first);
    }
    return "";
}

#if defined(MORVANTI_PATH) && defined(APPGEN_PATH)
TEST_F(HardEnds, AnEndSignalInTheMiddleOfAFadeGivesTheTerminalBack) {
    struct Program {
        const char* name;
        const char* path;
        const char* keys;        // what starts the fade once the marker is shown
        std::string marker;      // on the screen when the fade is about to begin
        int fadeAfterMs;         // from the marker to the middle of the fade
    };
    // The generator's title fades in as soon as it shows; its marker comes from the harness.
    std::string titleDir = e2e::TempFolder("hard_ends_title");
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(titleDir) + " -k 'snap:htitle' --limit 5000 " +
               "--text " + e2e::ShellQuoted(titleDir + "/end.txt") + " appgen >/dev/null 2>&1");
    std::string title = FirstText(e2e::Slurp(titleDir + "/htitle.txt"));
    ASSERT_FALSE(title.empty());
    const Program programs[] = {
        {"the viewer's fade at the end", MORVANTI_PATH, "Escape", "Member Listing", 600},
        {"the generator's title", APPGEN_PATH, "", title, 300},
    };
    for (const Program& p : programs) {
        for (auto [signal, number] : {std::pair{"TERM", SIGTERM}, std::pair{"HUP", SIGHUP}}) {
            SCOPED_TRACE(std::string(p.name) + " SIG" + signal);
            std::string dir = e2e::TempFolder("hard_ends_fade");
            MakePack(dir, "exit 0");
            Tmux tmux(dir);
            ASSERT_TRUE(tmux.Ok());
            tmux.Literal("clear; echo BEF\"\"ORE");  // the command itself never shows BEFORE
            tmux.Keys("Enter");
            ASSERT_TRUE(tmux.WaitFor("BEFORE\n"));
            tmux.Start(p.path);
            if (std::string(p.path) == MORVANTI_PATH) tmux.Keys("n");
            ASSERT_TRUE(tmux.WaitFor(p.marker)) << tmux.Screen();
            if (*p.keys) tmux.Keys(p.keys);
            std::this_thread::sleep_for(std::chrono::milliseconds(p.fadeAfterMs));
            e2e::Shell(std::string("kill -") + signal + " " + tmux.Pid());
            EXPECT_EQ(tmux.WaitForStatus(), 128 + number) << tmux.Screen();
            EXPECT_EQ(e2e::Slurp(dir + "/after.txt"), e2e::Slurp(dir + "/before.txt"));
            // The shell's screen as it was, and nothing drawn after it.
            std::vector<std::string> screen = Lines(tmux.Screen());
            ASSERT_GE(screen.size(), 2u);
            EXPECT_EQ(screen[0], "BEFORE") << tmux.Screen();
            EXPECT_NE(screen[1].find("stty -g >before.txt"), std::string::npos) << tmux.Screen();
            EXPECT_EQ(tmux.Screen().find(p.marker), std::string::npos) << tmux.Screen();
            EXPECT_FALSE(Exists(dir + "/ZENTO.TMP"));
        }
    }
}
#endif

}  // namespace
}  // namespace pc::frontends
