// The viewer's failure roads through pcrun: the list file failing half way or taken away while
// the viewer runs, a listed picture gone before Enter, broken music, a RIP viewer that cannot
// run, fails or never ends, an end asked for in the middle of a fade, keys typed faster than
// they are read, a 20 MB text file and a directory of 20000 files. Each gets its answer, the
// music is stopped at every end, and the pack is left as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/frontends/headless/harness.h"
#include "platform/machine/machine.h"
#include "tests/support/files.h"
#include "tests/support/mods.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"
#include "viewer/file_list.h"
#include "viewer/morvanti.h"
#include "viewer/settings.h"

namespace {

namespace fs = std::filesystem;

using test_support::Lines;
using test_support::Slurp;

using test_support::Cells;
using test_support::Inventory;

class FailureRoads : public test_support::PcrunScenario {
protected:
    FailureRoads() : PcrunScenario("morvanti") {}

    void MakeProgram(const std::string& name, const std::string& script) {
        Make(name, script);
        chmod((dir + "/" + name).c_str(), 0755);
    }
    // A pack of text art with both tunes and a RIP viewer that runs the given shell commands.
    void MakePack(int artFiles, const std::string& ripViewer = "") {
        for (int i = 1; i <= artFiles; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.ZEN", i);
            Make(name, "art " + std::to_string(i) + "\r\n");
        }
        std::string mod = test_support::SquareMod("tiny tune", 64);
        Make("ZENTO1.MOD", mod);
        Make("ZENTO2.MOD", mod);
        Make("A.RIP", "!|rip");
        MakeProgram("VECTORIX.EXE", "#!/bin/sh\n" + ripViewer + "\n");
    }
    // Music that played was stopped before the run ended.
    bool MusicStoppedAtTheEnd() const {
        std::vector<std::string> music = Kind("music");
        return !music.empty() && music.back() == "MusicStop";
    }
};

std::string Repeat(const std::string& token, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += (i ? " " : "") + token;
    return s;
}

TEST_F(FailureRoads, AListFileThatFailsEndsWithTheReportAndLeavesThePackAlone) {
    MakePack(30);
    const std::string before = Inventory(dir);
    // The three companion files are opened and closed at the start; the list file's create,
    // writes (one a line of 15 bytes), close, open and read come after them.
    struct Case {
        const char* name;
        const char* options;
        std::string keys;
        int code;
        const char* logged;
        const char* words;  // on standard error after the run
    } cases[] = {
        {"its create", "--fail-file-op create:1", "D", 5, "create ZENTO.TMP error 5",
         "run-time error 5: the file ZENTO.TMP could not be created (access denied)"},
        {"a write half way", "--fail-file-op write:15", "D", 101, "write ZENTO.TMP error 101",
         "run-time error 101: the file ZENTO.TMP could not be written (disk write error)"},
        {"a disk that fills up half way", "--disk-full-after 200", "D", 101, "write ZENTO.TMP error 101",
         "run-time error 101: the file ZENTO.TMP could not be written (disk write error)"},
        {"its close", "--fail-file-op close:4", "D", 101, "close ZENTO.TMP error 101",
         "run-time error 101: the file ZENTO.TMP could not be closed (disk write error)"},
        {"the open that fills the window", "--fail-file-op open:4", "D", 2, "open ZENTO.TMP error 2",
         "run-time error 2: the file ZENTO.TMP was not found"},
        {"the read that fills the window", "--fail-file-op read:1", "D", 100, "read ZENTO.TMP error 100",
         "run-time error 100: the file ZENTO.TMP could not be read (disk read error)"},
        {"the open of a scroll", "--fail-file-op open:5", "D " + Repeat("Down", 7), 2, "open ZENTO.TMP error 2",
         "run-time error 2: the file ZENTO.TMP was not found"},
        {"a rebuild after F2 on a disk that fills up", "--disk-full-after 2000", "D " + Repeat("F2 Z E N", 5), 101,
         "write ZENTO.TMP error 101", "run-time error 101: the file ZENTO.TMP could not be written (disk write error)"},
        {"its delete at the end", "--fail-file-op delete:1", "D Esc", 5, "delete ZENTO.TMP error 5",
         "run-time error 5: the file ZENTO.TMP could not be deleted (access denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.keys, c.options), c.code) << Slurp(out + "/stderr");
        EXPECT_EQ(Slurp(out + "/stderr"), std::string("pcrun: morvanti: ") + c.words + "\n");
        EXPECT_TRUE(ShowsReport(c.code)) << Slurp(out + "/end.txt");
        EXPECT_TRUE(Logged("file", c.logged));
        EXPECT_TRUE(Logged("music", "MusicPlay 1 10000 0 4 ZENTO1.MOD -> 0"));
        EXPECT_TRUE(MusicStoppedAtTheEnd());
        EXPECT_EQ(Kind("exit").back(), std::to_string(c.code));
        EXPECT_EQ(Inventory(dir), before) << "the pack as it was, without the list file";
    }
}

TEST_F(FailureRoads, TheListFileTakenAwayWhileTheViewerRuns) {
    // Nine art files and A.RIP: nine Downs reach the RIP entry, whose viewer takes the list file
    // away; seven Ups then scroll, which reads it again, and Esc deletes it.
    struct Case {
        const char* name;
        const char* takeAway;
        std::string keysAfter;
        int code;
        const char* logged;
        const char* left;  // what stands under the name afterwards
    } cases[] = {
        {"deleted, then a scroll", "rm ZENTO.TMP", Repeat("Up", 7), 2, "open ZENTO.TMP error 2", nullptr},
        {"deleted, then the end", "rm ZENTO.TMP", "Esc", 2, "delete ZENTO.TMP error 2", nullptr},
        {"deleted, then a rebuild", "rm ZENTO.TMP", "F2 Z E N Esc", 0, "delete ZENTO.TMP", nullptr},
        {"a directory, then a scroll", "rm ZENTO.TMP; mkdir ZENTO.TMP", Repeat("Up", 7), 5, "open ZENTO.TMP error 5",
         "(directory)"},
        {"a directory, then a rebuild", "rm ZENTO.TMP; mkdir ZENTO.TMP", "F2 Z E N", 5, "create ZENTO.TMP error 5",
         "(directory)"},
        {"a directory, then the end", "rm ZENTO.TMP; mkdir ZENTO.TMP", "Esc", 5, "delete ZENTO.TMP error 5",
         "(directory)"},
        // DOS sees no pipe: the list file is simply gone, and the pipe is left alone.
        {"a pipe, then a scroll", "rm ZENTO.TMP; mkfifo ZENTO.TMP", Repeat("Up", 7), 2, "open ZENTO.TMP error 2",
         "(other)"},
        {"a pipe, then the end", "rm ZENTO.TMP; mkfifo ZENTO.TMP", "Esc", 2, "delete ZENTO.TMP error 2", "(other)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        MakePack(9, c.takeAway);
        std::vector<std::string> expected = Lines(Inventory(dir));
        if (c.left) expected.push_back(std::string("ZENTO.TMP ") + c.left);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Run("D " + Repeat("Down", 9) + " Enter " + c.keysAfter), c.code) << Slurp(out + "/stderr");
        if (c.code) {
            EXPECT_TRUE(ShowsReport(c.code)) << Slurp(out + "/end.txt");
        }
        EXPECT_TRUE(Logged("exec", "VECTORIX.EXE A.RIP"));
        EXPECT_TRUE(Logged("file", c.logged));
        EXPECT_TRUE(MusicStoppedAtTheEnd());
        std::vector<std::string> after = Lines(Inventory(dir));
        EXPECT_EQ(after, expected) << "the pack as it was; what took the list file's place stays";
    }
}

TEST_F(FailureRoads, AListFileAnotherViewerHoldsIsNeitherTouchedNorShared) {
    // Another viewer's list, under the lock it holds for its whole run: this run rebuilds its
    // own list three times, scrolls through it and ends, all in a private file.
    MakePack(12);
    std::string theirs;
    for (int i = 1; i <= 9; ++i) theirs += "THEIR" + std::to_string(i) + "  .ZEN \r\n";
    Make("ZENTO.TMP", theirs);
    int held = open((dir + "/ZENTO.TMP").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    environment = "XDG_RUNTIME_DIR=" + out;
    EXPECT_EQ(Run("D " + Repeat("F2 Z E N", 3) + " " + Repeat("Down", 9) + " snap:list Esc"), 0)
        << Slurp(out + "/stderr");
    EXPECT_EQ(Slurp(out + "/stderr"), "");
    std::vector<std::string> files = Kind("file");
    EXPECT_EQ(std::count(files.begin(), files.end(), "create private ZENTO.TMP"), 4);
    EXPECT_EQ(std::count(files.begin(), files.end(), "create ZENTO.TMP"), 0);
    std::vector<std::string> list = Snap("list");
    ASSERT_GE(list.size(), 23u);
    EXPECT_NE(list[22].find(".ZEN"), std::string::npos) << "its own list, scrolled: " << list[22];
    for (const std::string& row : list) EXPECT_EQ(row.find("THEIR"), std::string::npos) << row;
    EXPECT_EQ(Slurp(dir + "/ZENTO.TMP"), theirs) << "the other viewer's list stays whole and in place";
    close(held);
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().rfind("dos-", 0), std::string::npos) << "the private list is gone";
}

TEST_F(FailureRoads, APictureRemovedBeforeEnterGivesTheMessageAndTones) {
    MakePack(0, "rm -f PIC.GIF");
    Make("PIC.GIF", "GIF89a");
    // PIC.GIF first (the GIF group), then A.RIP, whose viewer removes the picture.
    EXPECT_EQ(Run("N Down Enter Up Enter snap:back Esc"), 0);
    EXPECT_TRUE(Logged("file", "open PIC.GIF error 2"));
    EXPECT_EQ(Kind("speaker"), (std::vector<std::string>{"on 660", "on 880", "on 440", "off"}));
    EXPECT_EQ(Kind("mode"), std::vector<std::string>{}) << "no graphics mode for a file that is gone";
    EXPECT_EQ(Cells(Snap("back")[16], 5, 12), "PIC     .GIF") << "back on the main screen";
}

TEST_F(FailureRoads, BrokenMusicIsNotAModOrPlaysWhatIsThere) {
    const std::string mod = Slurp(std::string(DEMO_PACK_DIR) + "/ZENTO1.MOD");
    ASSERT_GT(mod.size(), 2000u);
    struct Case {
        const char* name;
        std::string contents;
        bool mustRefuse;  // a module cut short may still be played as far as it goes
    } cases[] = {
        {"a text file", "This is the readme of the pack, not music.\r\n", true},
        {"empty", "", true},
        {"cut inside the sample headers", mod.substr(0, 500), false},
        {"only its header", mod.substr(0, 1084), false},
        {"cut in half", mod.substr(0, mod.size() / 2), false},
        {"the last byte missing", mod.substr(0, mod.size() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        MakePack(3);
        Make("ZENTO1.MOD", c.contents);
        // The sound is rendered, so that a module cut short is played as far as it goes.
        EXPECT_EQ(Run("D snap:main F4 F4 snap:again +3000 Esc", "--wav '" + out + "/run.wav'"), 0)
            << Slurp(out + "/stderr");
        std::vector<std::string> music = Kind("music");
        bool refused = Logged("music", "MusicPlay 1 10000 0 4 ZENTO1.MOD -> 1");
        bool played = Logged("music", "MusicPlay 1 10000 0 4 ZENTO1.MOD -> 0");
        EXPECT_TRUE(refused != played);
        if (c.mustRefuse) {
            EXPECT_TRUE(refused);
        }
        std::string again;
        for (const std::string& row : Snap("again")) again += row;
        EXPECT_EQ(again.find("Not a mod") != std::string::npos, refused) << "F4 answers at the cursor";
        EXPECT_EQ(Cells(Snap("main")[20], 37, 5), " [ON]") << "the sound stays on";
        EXPECT_GT(fs::file_size(out + "/run.wav"), 44u);
        EXPECT_EQ(Kind("exit").back(), "0");
    }
}

TEST_F(FailureRoads, ARipViewerThatCannotRunOrFailsIsIgnored) {
    struct Case {
        const char* name;
        std::string program;
        mode_t mode;
    } cases[] = {
        {"not executable", "#!/bin/sh\necho ran > ran.txt\n", 0644},
        {"a text file marked executable", "These are not instructions.\n", 0755},
        {"an interpreter that is missing", "#!/no/such/interpreter\n", 0755},
        {"a script that exits with 3", "#!/bin/sh\nexit 3\n", 0755},
        {"a script killed by a signal", "#!/bin/sh\nkill -KILL $$\n", 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        MakePack(3);
        Make("VECTORIX.EXE", c.program);
        chmod((dir + "/VECTORIX.EXE").c_str(), c.mode);
        const std::string before = Inventory(dir);
        EXPECT_EQ(Run("N snap:banner Down Down Down Enter snap:back Up snap:up Esc"), 0) << Slurp(out + "/stderr");
        EXPECT_TRUE(Logged("exec", "VECTORIX.EXE A.RIP"));
        EXPECT_EQ(Cells(Snap("back")[19], 5, 12), "A       .RIP") << "the main screen again";
        EXPECT_EQ(Cells(Snap("up")[18], 4, 14), "\xE2\x88\x99" "F03     .ZEN\xE2\x88\x99") << "and its keys work";
        EXPECT_EQ(Inventory(dir), before);
    }
}

TEST_F(FailureRoads, ARipViewerThatNeverEndsIsWaitedForUntilTheWatchdogEndsBoth) {
    MakePack(3, "trap 'echo TERM > ended.txt; exit 0' TERM\nwhile :; do sleep 0.05; done");
    EXPECT_EQ(Run("N Down Down Down Enter", "--watchdog 2"), 124) << Slurp(out + "/stderr");
    EXPECT_NE(Slurp(out + "/stderr").find("ended by the watchdog"), std::string::npos);
    EXPECT_EQ(Slurp(dir + "/ended.txt"), "TERM\n") << "the RIP viewer was asked to end too";
    EXPECT_TRUE(Logged("file", "delete ZENTO.TMP"));
    EXPECT_FALSE(fs::exists(dir + "/ZENTO.TMP"));
}

TEST_F(FailureRoads, KeysTypedDuringADisplayKeepTheFirstFifteen) {
    MakePack(30);
    std::string longArt;
    for (int i = 0; i < 100; ++i) longArt += "a line of art\r\n";
    Make("F01.ZEN", longArt);
    // At SLOW the display takes 7.5 s and reads no key; forty keys come in its first 4 s. The
    // key prompt takes the first (a Space: a Down would move back through the tall piece), the
    // main screen the fourteen Downs after it; the rest are dropped.
    std::string flood = " +100 Space";
    for (int i = 1; i < 40; ++i) flood += " +100 Down";
    EXPECT_EQ(Run("N F1 F1 Enter" + flood + " +5000 snap:after Down snap:more Esc"), 0) << Slurp(out + "/stderr");
    std::vector<std::string> after = Snap("after");
    ASSERT_EQ(after.size(), 25u);
    EXPECT_EQ(Cells(after[22], 4, 14), "\xE2\x88\x99" "F15     .ZEN\xE2\x88\x99");
    EXPECT_EQ(Cells(after[16], 5, 12), "F09     .ZEN");
    EXPECT_EQ(Cells(Snap("more")[22], 4, 14), "\xE2\x88\x99" "F16     .ZEN\xE2\x88\x99") << "keys read as before";
}

TEST_F(FailureRoads, TwentyMegabytesOfTextArtAreShownToTheEnd) {
    // On the fast speed the display never pauses; each case is a few tenths of a second.
    std::string row;
    for (int i = 0; i < 70; ++i) row += static_cast<char>("\xB0\xB1\xB2\xDB ZENTO"[i % 10]);
    struct Case {
        const char* name;
        std::string start, unit;  // the unit repeated to 20 MB
    } cases[] = {
        {"coloured lines", "", "\x1b[1;33;44m" + row + "\x1b[0m\r\n"},
        {"one line without an end", "", row},
        {"an escape sequence that never ends", "\x1b[", std::string(63, '7') + ";"},
        {"cursor moves far off the screen", "", "\x1b[99999;99999H\x1b[99999A\x1b[99999D\x1b[s\x1b[u*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream art(dir + "/HUGE.ZEN", std::ios::binary);
            art << c.start;
            std::string block;
            while (block.size() < (1 << 20)) block += c.unit;
            for (int mb = 0; mb < 20; ++mb) art << block;
        }
        ASSERT_GE(fs::file_size(dir + "/HUGE.ZEN"), 20u << 20);
        EXPECT_EQ(Run("N Enter snap:shown Space snap:back Esc", "--no-audio --watchdog 60"), 0)
            << Slurp(out + "/stderr");
        std::string end;
        for (const std::string& r : Snap("shown")) end += r;
        std::transform(end.begin(), end.end(), end.begin(), [](char ch) { return static_cast<char>(std::tolower(ch)); });
        EXPECT_NE(end.find("press any key to return"), std::string::npos) << "shown to its end";
        EXPECT_EQ(Cells(Snap("back")[16], 5, 12), "HUGE    .ZEN");
    }
}

TEST_F(FailureRoads, ADirectoryOfTwentyThousandFilesIsListedWhole) {
    // Long names that each need an alias. The RIP viewer, the second entry, copies the list
    // file and notes the name it was handed.
    for (int i = 0; i < 20000; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "picture number %05d.rip", i);
        ASSERT_TRUE(std::ofstream(dir + "/" + name).good());
    }
    Make("long named art.zen", "the long named art\r\n");
    MakeProgram("VECTORIX.EXE", "#!/bin/sh\ncp ZENTO.TMP list.txt\necho \"$1\" > handed.txt\n");
    EXPECT_EQ(Run("N Enter snap:art Space " + Repeat("Down", 8) + " snap:down Up Up Up Up Up Up Up Enter Esc",
                  "--no-audio --watchdog 120"),
              0)
        << Slurp(out + "/stderr");
    std::vector<std::string> list = Lines(Slurp(dir + "/list.txt"));
    ASSERT_EQ(list.size(), 20001u);
    std::set<std::string> entries(list.begin(), list.end());
    EXPECT_EQ(entries.size(), list.size()) << "every alias names one file";
    EXPECT_EQ(Cells(Snap("art")[0], 1, 18), "the long named art");
    std::string handed = Slurp(dir + "/handed.txt");
    EXPECT_EQ(handed.rfind("picture number ", 0), 0u) << handed;
    EXPECT_EQ(Cells(Snap("down")[22], 4, 1), "\xE2\x88\x99");
    EXPECT_FALSE(fs::exists(dir + "/ZENTO.TMP"));
}

}  // namespace

namespace {

// An end asked for in the middle of a fade, as the harness asks for one when a signal comes:
// the viewer runs in this process, and the request is made when the fade has written a tenth
// of its passes.
struct MidFade {
    static inline int signalNumber = 0;
    static inline int fadeStartsAfter = 0;  // palette writes before the fade begins
    static inline int dacWrites = 0;
    static void Main() {
        pc::machine::Machine& m = pc::machine::TheMachine();
        auto logged = m.hooks.logLine;
        dacWrites = 0;
        m.hooks.logLine = [logged, &m](std::string_view line) {
            if (logged) logged(line);
            if (line.find(" dac 256 0") != std::string_view::npos && ++dacWrites == fadeStartsAfter + 10)
                pc::machine::RequestEnd(m, 128 + signalNumber);
        };
        viewer::MorvantiMain();
    }
};

TEST_F(FailureRoads, AnEndSignalInTheMiddleOfAFadeStopsTheMusicAndTakesTheListFile) {
    MakePack(3);
    struct Case {
        const char* name;
        const char* keys;
        int fadeStartsAfter;
    } fades[] = {
        {"the roster's first fade", "D F5", 1},  // after the palette turned white
        {"the fade at the end", "D Esc", 0},
    };
    for (const Case& c : fades) {
        for (int signalNumber : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + (signalNumber == SIGTERM ? " SIGTERM" : " SIGHUP"));
            viewer::Settings() = viewer::ViewerSettings{};
            viewer::List() = viewer::ListState{};
            MidFade::signalNumber = signalNumber;
            MidFade::fadeStartsAfter = c.fadeStartsAfter;
            pc::headless::HarnessOptions options;
            options.directory = dir;
            options.script = c.keys;
            options.logFile = out + "/run.log";
            options.textFile = out + "/end.txt";
            std::string error;
            fs::path back = fs::current_path();
            int status = pc::headless::RunHeadless(options, &MidFade::Main, error);
            fs::current_path(back);
            EXPECT_EQ(error, "");
            EXPECT_EQ(status, 128 + signalNumber);
            events = Lines(Slurp(out + "/run.log"));
            EXPECT_LT(MidFade::dacWrites, c.fadeStartsAfter + 64) << "ended before the fade was over";
            EXPECT_TRUE(MusicStoppedAtTheEnd());
            EXPECT_EQ(Kind("file").back(), "delete ZENTO.TMP");
            EXPECT_FALSE(fs::exists(dir + "/ZENTO.TMP"));
            EXPECT_EQ(Kind("exit").back(), std::to_string(128 + signalNumber));
        }
    }
}

}  // namespace
