// The terminal front end inside tmux: keys sent with send-keys must give the text the
// harness gives for the same keys, an outside program must get the terminal as it was, and
// every end must give the terminal back exactly, with the last screen left readable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontends/headless/harness.h"
#include "tests/frontends/demo_program.h"
#include "tests/frontends/e2e_support.h"
#include "tests/frontends/generator_in_tmux.h"
#include "tests/frontends/tmux_pane.h"
#include "tests/support/files.h"
#include "tests/support/sauce.h"

namespace pc::frontends {
namespace {

// The pane is 100x30: the 80x25 screen sits 10 columns in and 2 rows down.
constexpr int kLeft = 10, kTop = 2;

// A row of the pane without the columns left of the screen, which must be blank.
std::string ScreenPart(const std::string& line) {
    if (line.compare(0, kLeft, std::string(kLeft, ' ')) == 0) return line.substr(kLeft);
    return line.empty() ? line : "(not centred) " + line;
}

// A line of 80 cells with the cells whose attribute blinks (from an attribute dump line) as
// '?', blanks at the end left out.
std::string MaskBlinking(const std::string& line, const std::string& attrLine) {
    std::string out;
    size_t i = 0;
    for (size_t col = 0; col < 80; ++col) {
        std::string cell = " ";
        if (i < line.size()) {
            auto b = static_cast<unsigned char>(line[i]);
            size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            cell = line.substr(i, n);
            i += n;
        }
        bool blink = col * 2 < attrLine.size() && std::string("89ABCDEF").find(attrLine[col * 2]) != std::string::npos;
        out += blink ? "?" : cell;
    }
    return RightTrimmed(out);
}

class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!e2e::HaveTools({"tmux"}, missing)) GTEST_SKIP() << missing << " is not installed";
        dir = e2e::TempFolder("terminal_e2e");
        ASSERT_FALSE(dir.empty());
    }
    std::string File(const std::string& name) { return e2e::Slurp(dir + "/" + name); }

    // The demo's text screen in the harness after the keys of a script that ends in snap:NAME.
    std::vector<std::string> HarnessText(const std::string& script, const std::string& name) {
        headless::HarnessOptions options;
        options.directory = dir;
        options.textFile = dir + "/harness.txt";
        options.hasAudio = options.hasAdlib = false;
        options.script = script;
        std::string error;
        headless::RunHeadless(options, &demo::FrontEndDemoMain, error);
        EXPECT_EQ(error, "");
        return Lines(File(name + ".txt"));
    }

    // Each row of the pane's screen against the harness's text, the screen in the middle.
    void ExpectScreen(Tmux& tmux, const std::vector<std::string>& want) {
        std::vector<std::string> got = Lines(tmux.Screen());
        ASSERT_GE(got.size(), 25u + kTop);
        ASSERT_EQ(want.size(), 25u);
        for (int row = 0; row < kTop; ++row) EXPECT_EQ(got[row], "") << "above the screen, row " << row + 1;
        for (int row = 0; row < 25; ++row) EXPECT_EQ(ScreenPart(got[kTop + row]), want[row]) << "row " << row + 1;
    }

    std::string dir;
};

TEST_F(TerminalEndToEnd, DemoShowsTheHarnessTextLendsTheTerminalAndGivesItBack) {
    // The outside program notes the terminal settings it was given.
    e2e::WriteFile(dir + "/OUTSIDE.SH", "#!/bin/sh\nstty -g >outside.txt\necho outside program ran\n");
    ASSERT_EQ(chmod((dir + "/OUTSIDE.SH").c_str(), 0755), 0);
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(DEMO_PATH);
    ASSERT_TRUE(tmux.WaitFor("Front end demo")) << tmux.Screen();
    tmux.Keys("F1 Up a M-x C-b BTab DC");
    tmux.Literal("é");
    ASSERT_TRUE(tmux.WaitFor("key 130")) << tmux.Screen();

    ExpectScreen(tmux, HarnessText("F1 Up a Alt+X Ctrl+B ShiftTab Del \"é\" snap:htext", "htext"));

    tmux.Keys("x");
    for (int i = 0; i < 200 && File("outside.txt").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(File("outside.txt"), File("before.txt")) << "the outside program gets the terminal as it was";

    tmux.Keys("g");
    ASSERT_TRUE(tmux.WaitFor("\u2580\u2580\u2580\u2580")) << "half blocks\n" << tmux.Screen();
    tmux.Keys("Escape");  // a lone Esc, told from a sequence by its timeout
    ASSERT_TRUE(tmux.WaitFor("Last keys:")) << tmux.Screen();

    tmux.Keys("Escape");
    ASSERT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    EXPECT_EQ(File("after.txt"), File("before.txt"));
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("Front end demo ended."), std::string::npos) << screen;
    EXPECT_NE(screen.find("stty -g >before.txt"), std::string::npos) << "the command line is back in view\n"
                                                                        << screen;
    EXPECT_EQ(File("EXITED.TXT"), "exit chain ran\r\n");
}

// The program's flow draws its changes as it rests; one it makes and then computes on without
// a rest is drawn all the same, while it computes.
TEST_F(TerminalEndToEnd, AChangeShowsWhileTheProgramComputesWithoutARest) {
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(DEMO_PATH);
    ASSERT_TRUE(tmux.WaitFor("Front end demo")) << tmux.Screen();
    tmux.Keys("c");
    EXPECT_TRUE(tmux.WaitFor("busy", 5)) << tmux.Screen();
    e2e::WriteFile(dir + "/GO.ON", "");
    ASSERT_TRUE(tmux.WaitFor("done")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
}

TEST_F(TerminalEndToEnd, SignalsAndRunTimeErrorsGiveTheTerminalBack) {
    struct Case {
        const char* name;
        const char* keys;    // sent to the pane, or empty
        const char* signal;  // sent with kill, or empty
        int status;
        const char* shown;  // left on the screen, or empty
    };
    const Case cases[] = {
        {"Ctrl+C", "C-c", "", 130, ""},
        {"SIGTERM", "", "TERM", 143, ""},
        {"SIGHUP", "", "HUP", 129, ""},
        {"run-time error", "e", "", 201, "Runtime error 201 at "},
    };
    for (const Case& c : cases) {
        std::string caseDir = e2e::TempFolder("terminal_end");
        Tmux tmux(caseDir);
        ASSERT_TRUE(tmux.Ok());
        tmux.Start(DEMO_PATH);
        ASSERT_TRUE(tmux.WaitFor("Front end demo")) << c.name;
        if (*c.keys) tmux.Keys(c.keys);
        if (*c.signal) e2e::Shell(std::string("kill -") + c.signal + " " + tmux.Pid());
        EXPECT_EQ(tmux.WaitForStatus(), c.status) << c.name;
        EXPECT_EQ(e2e::Slurp(caseDir + "/after.txt"), e2e::Slurp(caseDir + "/before.txt")) << c.name;
        EXPECT_EQ(e2e::Slurp(caseDir + "/EXITED.TXT"), "exit chain ran\r\n") << c.name;
        if (*c.shown) {
            EXPECT_NE(tmux.Screen().find(c.shown), std::string::npos) << c.name << "\n" << tmux.Screen();
        }
    }
}

// A stop, by Ctrl+Z or by SIGTSTP from elsewhere, gives the shell its terminal as it was: its
// own screen, the cursor, the settings. After fg the program has it again at once (a key needs
// no Enter) and draws the whole screen.
TEST_F(TerminalEndToEnd, AStopGivesTheShellItsTerminalAndFgTakesItBackWhole) {
    const std::vector<std::string> want = HarnessText("snap:hstart", "hstart");
    struct Case {
        const char* shell;
        const char* how;  // keys sent to the pane, or a signal sent with kill
    } cases[] = {{"sh", "C-z"}, {"bash --norc --noprofile", "C-z"}, {"bash --norc --noprofile", "TSTP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shell) + ", " + c.how);
        std::string caseDir = e2e::TempFolder("terminal_stop");
        auto file = [&](const char* name) { return e2e::Slurp(caseDir + "/" + name); };
        Tmux tmux(caseDir, c.shell);
        ASSERT_TRUE(tmux.Ok());
        tmux.Literal("stty -g >before.txt; clear; echo RE\"\"ADY");  // the command itself never shows READY
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("READY\n"));
        tmux.Literal(std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM sh -c 'echo $$ >pid.txt; exec ") +
                     DEMO_PATH + "'");
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Last keys:")) << tmux.Screen();
        if (std::string(c.how) == "C-z") tmux.Keys(c.how);
        else e2e::Shell(std::string("kill -") + c.how + " " + RightTrimmed(Lines(file("pid.txt")).at(0)));

        ASSERT_TRUE(tmux.WaitFor("Stopped")) << tmux.Screen();
        EXPECT_FALSE(tmux.SecondScreen());
        EXPECT_TRUE(tmux.CursorShown());
        std::vector<std::string> shell = Lines(tmux.Screen());
        ASSERT_GE(shell.size(), 2u);
        EXPECT_EQ(shell[0], "READY") << "the shell's own screen\n" << tmux.Screen();
        EXPECT_NE(shell[1].find("env -u DISPLAY"), std::string::npos) << tmux.Screen();
        EXPECT_EQ(tmux.Screen().find("Last keys:"), std::string::npos) << tmux.Screen();
        tmux.Literal("stty -g >stopped.txt");
        tmux.Keys("Enter");
        for (int i = 0; i < 100 && file("stopped.txt").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(file("stopped.txt"), file("before.txt")) << "the shell gets the settings as they were";

        tmux.Literal("fg; echo $? >status.txt; stty -g >after.txt");
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitFor("Last keys:")) << tmux.Screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(tmux.SecondScreen());
        ExpectScreen(tmux, want);
        tmux.Keys("a");
        EXPECT_TRUE(tmux.WaitFor("key  97 'a'", 3)) << "a key arrives at once\n" << tmux.Screen();
        tmux.Keys("Escape");
        EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
        EXPECT_EQ(file("after.txt"), file("before.txt"));
    }
}

// tmux says it has 256 colours (TERM tmux-256color, no COLORTERM): every colour must come as
// one of them, the screen in the middle of the pane. A pane too small for the screen shows a
// message, and keys typed then do not reach the program.
TEST_F(TerminalEndToEnd, ATerminalGetsTheColoursItSaysItHasAndKeysWaitForTheScreen) {
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Record(dir + "/raw.txt");
    tmux.Literal("export TERM=tmux-256color");
    tmux.Keys("Enter");
    tmux.Start(DEMO_PATH);
    ASSERT_TRUE(tmux.WaitFor("Front end demo")) << tmux.Screen();
    tmux.Keys("g");
    ASSERT_TRUE(tmux.WaitFor("\u2580\u2580\u2580\u2580")) << "half blocks\n" << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Last keys:")) << tmux.Screen();
    std::vector<std::string> got = Lines(tmux.Screen());
    ASSERT_GE(got.size(), 3u + kTop);
    EXPECT_EQ(got[kTop], std::string(kLeft, ' ') + "  Front end demo") << "centred";

    tmux.Resize(70, 20);
    ASSERT_TRUE(tmux.WaitFor("at least 80x25")) << tmux.Screen();
    tmux.Keys("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tmux.Resize(100, 30);
    ASSERT_TRUE(tmux.WaitFor("Last keys:")) << tmux.Screen();
    tmux.Keys("b");
    ASSERT_TRUE(tmux.WaitFor("key  98 'b'")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("key  97 'a'"), std::string::npos) << "the key typed unseen\n" << tmux.Screen();

    tmux.Keys("Escape");
    ASSERT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    std::string raw = File("raw.txt");
    EXPECT_NE(raw.find("38;5;"), std::string::npos);
    EXPECT_NE(raw.find("48;5;"), std::string::npos);
    EXPECT_EQ(raw.find("38;2;"), std::string::npos) << "no 24-bit colour";
    EXPECT_EQ(raw.find("48;2;"), std::string::npos) << "no 24-bit colour";
}

// The kinds of SGR a stream holds: "24-bit", "256", "16" (and "bright" for 90-97 and 100-107),
// "attributes" for bold or reverse.
std::set<std::string> SgrKinds(const std::string& raw) {
    std::set<std::string> kinds;
    for (size_t at = raw.find("\x1b["); at != std::string::npos; at = raw.find("\x1b[", at + 1)) {
        size_t end = raw.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || raw[end] != 'm') continue;
        std::vector<int> p{0};
        for (size_t i = at + 2; i < end; ++i) {
            if (raw[i] == ';') p.push_back(0);
            else p.back() = p.back() * 10 + (raw[i] - '0');
        }
        for (size_t k = 0; k < p.size(); ++k) {
            if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
                kinds.insert(p[k + 1] == 2 ? "24-bit" : "256");
                k += p[k + 1] == 2 ? 4 : 2;
            } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 40 && p[k] <= 47)) {
                kinds.insert("16");
            } else if ((p[k] >= 90 && p[k] <= 97) || (p[k] >= 100 && p[k] <= 107)) {
                kinds.insert("16"), kinds.insert("bright");
            } else if (p[k] == 1 || p[k] == 7) {
                kinds.insert("attributes");
            }
        }
    }
    return kinds;
}

// What each type of terminal gets, by what its terminfo entry says.
TEST_F(TerminalEndToEnd, EachTerminalTypeGetsWhatItsEntrySays) {
    struct Case {
        const char* term;
        std::set<std::string> kinds;  // empty: refused
        bool secondScreen;
    };
    const Case cases[] = {
        {"dumb", {}, false},
        {"vt100", {"attributes"}, false},
        {"xterm", {"16", "bright"}, true},
        {"xterm-256color", {"256"}, true},
        {"screen-256color", {"256"}, true},
        {"linux", {"16", "bright"}, false},
        {"no-such-terminal", {"16", "bright"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        std::string caseDir = e2e::TempFolder("terminal_type");
        Tmux tmux(caseDir);
        ASSERT_TRUE(tmux.Ok());
        tmux.Literal(std::string("export TERM=") + c.term);
        tmux.Keys("Enter");
        tmux.Record(caseDir + "/raw.txt");
        tmux.Start(DEMO_PATH);
        if (c.kinds.empty()) {
            EXPECT_EQ(tmux.WaitForStatus(), 1);
            std::string screen = tmux.Screen();
            EXPECT_NE(screen.find("frontend_demo: this terminal (TERM=dumb) cannot move its cursor"), std::string::npos)
                << screen;
            EXPECT_NE(screen.find("--window"), std::string::npos) << screen;
            EXPECT_EQ(e2e::Slurp(caseDir + "/EXITED.TXT"), "") << "the program never started";
            continue;
        }
        ASSERT_TRUE(tmux.WaitFor("Front end demo")) << tmux.Screen();
        tmux.Keys("Escape");
        ASSERT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
        std::string raw = e2e::Slurp(caseDir + "/raw.txt");
        EXPECT_EQ(SgrKinds(raw), c.kinds);
        EXPECT_EQ(raw.find("\x1b[?1049h") != std::string::npos, c.secondScreen);
        std::string screen = tmux.Screen();
        EXPECT_EQ(screen.find("Last keys:"), std::string::npos) << "nothing of the screen is left\n" << screen;
        EXPECT_NE(screen.find("Front end demo ended."), std::string::npos) << screen;
    }
}

#ifdef MORVANTI_PATH
TEST_F(TerminalEndToEnd, ViewerShowsTheHarnessTextOfItsMainScreen) {
    // A piece of the mask the viewer starts on, whatever else the runs leave in the folder.
    e2e::WriteFile(dir + "/ART.ZEN", "art\r\n");
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(dir) + " -k 'n snap:hmain' --text " +
               e2e::ShellQuoted(dir + "/pcrun.txt") + " morvanti >/dev/null 2>&1");
    std::string want = File("hmain.txt"), attrs = File("hmain.attr");
    if (want.find("MORVANTI") == std::string::npos) GTEST_SKIP() << "the viewer does not show its banner yet";
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(MORVANTI_PATH);
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::string> wantLines = Lines(want), attrLines = Lines(attrs), got = Lines(tmux.Screen());
    ASSERT_GE(got.size(), 25u + kTop);
    // Blinking cells may be in their hidden phase: they are left out.
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(MaskBlinking(ScreenPart(got[kTop + row]), attrLines[row]), MaskBlinking(wantLines[row], attrLines[row]))
            << "row " << row + 1;
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    EXPECT_EQ(File("after.txt"), File("before.txt"));
}
#endif

#ifdef APPGEN_PATH
TEST_F(TerminalEndToEnd, GeneratorLeavesItsCreditLineReadableAfterItEnds) {
    e2e::Shell(std::string(PCRUN_PATH) + " --no-audio -C " + e2e::ShellQuoted(dir) + " -k 'Space snap:hmenu Esc' --text " +
               e2e::ShellQuoted(dir + "/pcrun.txt") + " appgen >/dev/null 2>&1");
    std::vector<std::string> want = Lines(File("hmenu.txt")), attrs = Lines(File("hmenu.attr"));
    ASSERT_EQ(want.size(), 25u);
    std::string credit = Lines(File("pcrun.txt")).at(0);
    ASSERT_EQ(credit.rfind("ZENTO Application Generator v2.1 written by ", 0), 0u) << credit;
    std::string marker;
    for (const std::string& row : want)
        if (marker.empty() && row.find_first_not_of(' ') != std::string::npos) marker = row.substr(row.find_first_not_of(' '));

    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(APPGEN_PATH);
    ASSERT_TRUE(tmux.WaitFor(marker)) << "the menu\n" << tmux.Screen();
    // Keys typed while the menu fades in are dropped; the sweep follows the fade.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    std::vector<std::string> got = Lines(tmux.Screen());
    ASSERT_GE(got.size(), 25u + kTop);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(MaskBlinking(ScreenPart(got[kTop + row]), attrs[row]), MaskBlinking(want[row], attrs[row]))
            << "row " << row + 1;
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    EXPECT_EQ(File("after.txt"), File("before.txt"));
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find(credit), std::string::npos) << "the credit line stays\n" << screen;
    EXPECT_NE(screen.find("stty -g >before.txt"), std::string::npos) << "the command line is back in view\n" << screen;
}
#endif

#ifdef MORVANTI_PATH
// The pane's title, as the terminal's title sequences left it.
std::string PaneTitle(Tmux& tmux) { return tmux.Format("#{pane_title}"); }

TEST_F(TerminalEndToEnd, TheTitleNamesThePackThePieceAndItsSauceAndComesBackAtTheEnd) {
    const std::string pack = dir + "/zento-07";
    ASSERT_EQ(mkdir(pack.c_str(), 0755), 0);
    test_support::SauceRecipe record;
    record.title = "Night City";
    record.author = "Fenrik";
    e2e::WriteFile(pack + "/CITY.ZEN", test_support::WithSauce("city lights\r\n", record));
    // A name that would end the title early and set one of its own.
    const std::string hostile = "ev\x1b]2;owned\x07il.zen";
    e2e::WriteFile(pack + "/" + hostile, "nothing to see\r\n");
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    const std::string before = PaneTitle(tmux);
    tmux.Start(std::string(MORVANTI_PATH) + " zento-07");
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
    const std::string dash = " \u2014 ";
    EXPECT_EQ(PaneTitle(tmux), "morvanti" + dash + "zento-07");
    std::set<std::string> shown;
    for (const char* keys : {"Enter", "Down Enter"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        tmux.Keys(keys);
        ASSERT_TRUE(tmux.WaitFor("city lights", 3) || tmux.WaitFor("nothing to see", 3)) << tmux.Screen();
        shown.insert(PaneTitle(tmux));
        tmux.Keys("Space");
        ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
    }
    const std::set<std::string> want = {"morvanti" + dash + "zento-07" + dash + "CITY.ZEN" + dash + "Night City by Fenrik",
                                        "morvanti" + dash + "zento-07" + dash + "ev]2;ownedil.zen"};
    EXPECT_EQ(shown, want);
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    EXPECT_EQ(PaneTitle(tmux), before) << "the title the terminal had";
}
#endif

#ifdef APPGEN_PATH
TEST_F(TerminalEndToEnd, APasteOfFiveHundredCharactersArrivesWholeInTheAnswersAndTheFile) {
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(APPGEN_PATH);
    ASSERT_TRUE(tmux.WaitFor("Application Generator")) << "the title\n" << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.WaitFor("Ansi Artist")) << "the menu\n" << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the fade and the sweep
    ASSERT_NO_FATAL_FAILURE(OpenTheProgrammersApplication(tmux));
    ASSERT_NO_FATAL_FAILURE(AnswerTheGeneralInfo(tmux));
    // The programmer's nine questions have 16 answer lines: one paste fills them all, a Tab
    // taking it to the next line or question.
    std::vector<std::string> lines;
    std::string paste;
    for (int i = 1; i <= 16; ++i) {
        std::string line = "answer line " + std::to_string(i) + " ";
        line += std::string(31 - line.size(), static_cast<char>('a' + i));
        lines.push_back(line);
        paste += (i > 1 ? "\t" : "") + line;
    }
    ASSERT_GE(paste.size(), 500u);
    tmux.Literal(paste);
    ASSERT_TRUE(tmux.WaitFor(lines.back())) << "the last line of the last question\n" << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Question [9 ] of [9 ]"), std::string::npos) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("Save Data [Y/N]?")) << tmux.Screen();
    tmux.Keys("y");
    std::string saved;
    for (int i = 0; i < 100 && saved.find(lines.back()) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        saved = File("CODEAPP.JDX");
    }
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = saved.find(line, at);
        EXPECT_NE(found, std::string::npos) << "in order: " << line << "\n" << saved;
        if (found != std::string::npos) at = found + line.size();
    }
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.WaitFor("Ansi Artist")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
}
#endif

}  // namespace
}  // namespace pc::frontends
