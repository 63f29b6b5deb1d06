// The whole viewer through pcrun: a directory, a keyboard script, the screens and the log.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/mods.h"
#include "tests/support/pcrun.h"
#include "tests/support/png.h"
#include "tests/support/sauce.h"
#include "tests/support/scratch_directory.h"

namespace {

using test_support::Cells;
using test_support::Slurp;
using test_support::TimeOf;
using test_support::Lines;

// A small module: one note of a square wave in one pattern.
std::string TinyMod() { return test_support::SquareMod("tiny tune", 64); }

// Each test fills the scratch directory, runs the viewer on a keyboard script, and then reads the
// named snaps for the screens and the logged events for files, music, tones, modes and exit.
// Screen checks index rows from 0 but give Cells columns from 1, and Cells counts characters, not
// bytes. The results belong to the latest run, so a test that runs twice must take its snaps
// again.
class Viewer : public test_support::PcrunScenario {
protected:
    Viewer() : PcrunScenario("morvanti") {}

    void MakeMusic() {
        Make("ZENTO1.MOD", TinyMod());
        Make("ZENTO2.MOD", TinyMod());
    }

    // Run with the directory named as the pack on the command line, as `morvanti DIR`: the
    // mask starts on the pack's own kind when it has no .ZEN files.
    int RunNamed(const std::string& script) {
        int status = test_support::RunPcrun(
            {"morvanti " + test_support::ShellQuoted(dir), dir, script, out, "", environment, 120});
        // Kind and its relatives read what is stored here, so both are refilled after the run
        // whatever its status; otherwise a later check would still see the run before.
        screen = test_support::Lines(test_support::Slurp(out + "/end.txt"));
        events = test_support::Lines(test_support::Slurp(out + "/run.log"));
        return status;
    }
};

TEST_F(Viewer, StartUpBannerListsTheMissingCompanionFiles) {
    Run("snap:menu N Esc");
    std::vector<std::string> menu = Snap("menu");
    // Guards the fixed row indexes below, since a missing or short snap would otherwise be read
    // past its end.
    ASSERT_GE(menu.size(), 10u);
    EXPECT_EQ(menu[0].substr(0, 14), "Initializing /");
    EXPECT_NE(menu[0].find("MORVANTI v2.0"), std::string::npos);
    EXPECT_EQ(menu[2].substr(0, 23), "VECTORIX.EXE Not Found!");
    EXPECT_EQ(menu[3].substr(0, 21), "ZENTO1.MOD Not Found!");
    EXPECT_EQ(menu[4].substr(0, 21), "ZENTO2.MOD Not Found!");
    bool prompt = false;
    // The prompt may stand on any row, so the hits of all rows are gathered instead of naming one.
    for (const auto& l : menu) prompt |= l.find("Select an output device : ") != std::string::npos;
    EXPECT_TRUE(prompt);

    // The second run has all three companions, so row 2, which held the first complaint, must be
    // free of one.
    MakeMusic();
    Make("VECTORIX.EXE", "#!/bin/sh\n");
    Run("snap:menu N Esc");
    menu = Snap("menu");
    EXPECT_EQ(menu[2].find("Not Found"), std::string::npos) << menu[2];
}

TEST_F(Viewer, MainScreenFieldsFollowTheFunctionKeys) {
    MakeMusic();
    Run("D snap:start F1 snap:medium F1 snap:slow F1 snap:fast F3 F3 snap:ten F3 snap:one "
        "F4 snap:off F4 snap:on Esc");
    // Index 16 is screen row 17, and 53, 6 means columns 53 to 58. Three presses of F1 go round
    // the whole cycle, so the last snap must equal the first.
    EXPECT_EQ(Cells(Snap("start")[16], 53, 6), " FAST ");
    EXPECT_EQ(Cells(Snap("medium")[16], 53, 6), "MEDiUM");
    EXPECT_EQ(Cells(Snap("slow")[16], 53, 6), " SLOW ");
    EXPECT_EQ(Cells(Snap("fast")[16], 53, 6), " FAST ");
    // The pointer moves in a field of ten cells. Two presses of F3 bring it to the tenth, and the
    // third wraps it round to the first.
    EXPECT_EQ(Cells(Snap("ten")[22], 48, 10), "         ^");
    EXPECT_EQ(Cells(Snap("one")[22], 48, 10), "^         ");
    EXPECT_EQ(Cells(Snap("start")[20], 37, 5), " [ON]");
    EXPECT_EQ(Cells(Snap("off")[20], 37, 5), "[OFF]");
    EXPECT_EQ(Cells(Snap("on")[20], 37, 5), " [ON]");
    std::vector<std::string> music = Kind("music");
    EXPECT_NE(std::find(music.begin(), music.end(), "MusicSetVolume 20 20 20 20"), music.end());
    EXPECT_NE(std::find(music.begin(), music.end(), "MusicPlay 1 10000 0 4 ZENTO1.MOD -> 0"), music.end());
}

TEST_F(Viewer, NoSoundKeepsTheStateOffAndSkipsTheFade) {
    MakeMusic();
    Run("N snap:start F4 snap:again Esc");
    EXPECT_EQ(Cells(Snap("start")[20], 37, 5), "[OFF]");
    EXPECT_EQ(Cells(Snap("again")[20], 37, 5), "[OFF]");
    // Holds for each music line that was logged, and an empty music log passes too.
    for (const std::string& m : Kind("music")) EXPECT_EQ(m.find("MusicPlay"), std::string::npos) << m;
}

TEST_F(Viewer, EscFadesTheVolumeOutAndDeletesTheListFile) {
    MakeMusic();
    EXPECT_EQ(Run("D Esc"), 0);
    std::vector<long> times;
    std::vector<std::string> volumes;
    for (const std::string& e : events) {
        if (e.find("music MusicSetVolume") == std::string::npos) continue;
        times.push_back(TimeOf(e));
        // The line carries the same volume for four channels, so the text after the last space
        // stands for all of them: "160 160 160 160" gives "160".
        volumes.push_back(e.substr(e.rfind(' ') + 1));
    }
    // The start sets 160 once, then the shut-down steps 160, 140, ... 20, 350 ms apart.
    ASSERT_EQ(volumes.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(volumes.begin() + 1, volumes.end()),
              (std::vector<std::string>{"160", "140", "120", "100", "80", "60", "40", "20"}));
    // Starts at 2 because times[0] is the volume set at the start and times[1] the first fade
    // step; the gap between them depends on when Esc came, not on the fade.
    for (size_t i = 2; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 350);
    EXPECT_EQ(Kind("music").back(), "MusicStop");
    // Checked twice, in the log and on the disk: the deletion must be the last file event, and the
    // name must really be gone.
    EXPECT_EQ(Kind("file").back(), "delete ZENTO.TMP");
    EXPECT_NE(access((dir + "/ZENTO.TMP").c_str(), F_OK), 0);
    EXPECT_EQ(Kind("exit").back(), "0");
}

TEST_F(Viewer, MaskEditorTakesLettersOnlyAndStopsAfterThree) {
    Make("ONE.ABC", "x");
    Make("TWO.ZEN", "x");
    // The digit, the wildcards, Esc and Up all leave the editor open and empty, so a and b become
    // the first two letters, in capitals. The third letter closes the editor without Enter, which
    // is why the next F2 can open it again.
    Run("N F2 5 * ? Esc Up a b snap:two c snap:done F2 x Enter snap:partial Esc");
    EXPECT_EQ(Cells(Snap("two")[18], 56, 3), "AB\xE2\x96\x88");  // the blinking block follows
    EXPECT_EQ(Cells(Snap("done")[18], 56, 4), "ABC]");
    // The new mask is already applied to the list, so ONE.ABC is now the first entry.
    EXPECT_EQ(Cells(Snap("done")[16], 5, 12), "ONE     .ABC");
    // Enter after a single letter replaces only that position: ABC with x typed over it becomes
    // XBC.
    EXPECT_EQ(Cells(Snap("partial")[18], 56, 3), "XBC");
}

TEST_F(Viewer, EmptyListShowsTheLineAndIgnoresTheKeys) {
    EXPECT_EQ(Run("N Down Up Enter snap:empty Esc"), 0);
    // Sixteen cells: the 14 characters of the message and one line-drawing character at each end,
    // which takes three bytes but counts as one cell.
    EXPECT_EQ(Cells(Snap("empty")[4], 2, 16), "\xE2\x94\x80No Files Found\xE2\x94\x80");
    EXPECT_EQ(Cells(Snap("empty")[16], 4, 14), std::string(14, ' '));  // no marker
    std::vector<std::string> files = Kind("file");
    // The look for the companion program comes first and fails with error 2, file not found. The
    // list file is created even when there is nothing to list.
    EXPECT_EQ(files.front(), "open VECTORIX.EXE error 2");
    EXPECT_NE(std::find(files.begin(), files.end(), "create ZENTO.TMP"), files.end());
}

TEST_F(Viewer, TwentyFilesScrollUnderTheMarker) {
    for (int i = 1; i <= 20; ++i) {
        char name[16];
        // Two digits keep the order of the names the same as that of the numbers; without the
        // padding F10 would sort before F2.
        std::snprintf(name, sizeof name, "F%02d.ZEN", i);
        Make(name, "x");
    }
    // The window has seven slots. Six Downs take the marker from slot 1 to slot 7 without moving
    // the list, and the seventh scrolls it by one. Six Ups then only walk the marker back to slot
    // 1, so F02 is still on top, and one more Up scrolls F01 in again.
    Run("N Down Down Down Down Down Down snap:seven Down snap:scrolled Up Up Up Up Up Up snap:top Up "
        "snap:back Esc");
    // Slots 1 to 7 are the snap rows 16 to 22, hence 15 + r. A name is padded to eight cells
    // before its extension, which makes 12 cells in all.
    auto slot = [&](const std::vector<std::string>& s, int r) { return Cells(s[15 + r], 5, 12); };
    EXPECT_EQ(slot(Snap("seven"), 7), "F07     .ZEN");
    EXPECT_EQ(Cells(Snap("seven")[22], 4, 1), "\xE2\x88\x99");
    EXPECT_EQ(slot(Snap("scrolled"), 1), "F02     .ZEN");
    EXPECT_EQ(slot(Snap("scrolled"), 7), "F08     .ZEN");
    EXPECT_EQ(slot(Snap("top"), 1), "F02     .ZEN");
    EXPECT_EQ(slot(Snap("back"), 1), "F01     .ZEN");
    EXPECT_EQ(slot(Snap("back"), 7), "F07     .ZEN");
}

TEST_F(Viewer, EnterDispatchesByExtension) {
    Make("ART.ZEN", "Hello from the art\r\n");
    Make("PIC.RIP", "!|rip");
    Make("VECTORIX.EXE", "#!/bin/sh\necho \"$1\" > seen.txt\n");
    chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
    Run("N Enter snap:shown Space Down Enter snap:back Esc");
    EXPECT_EQ(Snap("shown")[0].substr(0, 18), "Hello from the art");
    EXPECT_EQ(Slurp(dir + "/seen.txt"), "PIC.RIP\n");
    EXPECT_EQ(Kind("exec").back(), "VECTORIX.EXE PIC.RIP");
    // Index 17 is slot 2: after the outside program the list is drawn again with the second entry
    // still in its place.
    EXPECT_EQ(Cells(Snap("back")[17], 5, 12), "PIC     .RIP");
}

TEST_F(Viewer, AMissingTextFileGivesTheMessageAndTones) {
    // The RIP viewer stand-in deletes the art after the list was built.
    Make("GONE.ZEN", "x");
    Make("A.RIP", "");
    Make("VECTORIX.EXE", "#!/bin/sh\nrm -f GONE.ZEN\n");
    chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
    EXPECT_EQ(Run("N Down Enter Up Enter snap:back Esc"), 0);
    std::vector<std::string> files = Kind("file");
    EXPECT_NE(std::find(files.begin(), files.end(), "open GONE.ZEN error 2"), files.end());
    EXPECT_EQ(Kind("speaker"), (std::vector<std::string>{"on 660", "on 880", "on 440", "off"}));
    std::vector<long> tones = TimesOf("speaker");
    ASSERT_EQ(tones.size(), 4u);
    // Each difference is the length of one tone: 660 Hz for 100 ms, 880 Hz for 50 ms and 440 Hz
    // for 75 ms before the speaker goes off.
    EXPECT_EQ(tones[1] - tones[0], 100);
    EXPECT_EQ(tones[2] - tones[1], 50);
    EXPECT_EQ(tones[3] - tones[2], 75);
    // Back on the main screen with the entry in white, and the viewer goes on.
    EXPECT_EQ(Cells(Snap("back")[16], 5, 12), "GONE    .ZEN");
}

TEST_F(Viewer, RosterPagesKeepTheirTimes) {
    MakeMusic();
    Run("D F5 +25000 Space Esc");
    std::vector<std::string> music = Kind("music");
    EXPECT_NE(std::find(music.begin(), music.end(), "MusicPlay 1 10000 0 4 ZENTO2.MOD -> 0"), music.end());
    // The palette writes of the slideshow: white, 64 fade passes, restore after the logo, ...
    std::vector<long> dac = TimesOf("dac", "256 0");
    // Entry 0 is the white palette, and from there each slide adds 65 entries, 64 fade passes and
    // one restore. The restores are therefore at 65, 130, 195 and 260, and the sum of 261 is just
    // enough for the last index read below.
    ASSERT_GE(dac.size(), 1u + 64 + 1 + 64 + 1 + 64 + 1 + 64 + 1);
    long white = dac[0];
    long logoRestore = dac[65];
    long couriersRestore = dac[130];
    long codersRestore = dac[195];
    long boardsRestore = dac[260];
    // The first MusicStop marks the moment F5 took effect, as the first tune is stopped before the
    // roster's own begins. The slideshow is timed from there, so the time spent at the start does
    // not matter.
    long f5 = 0;
    for (const std::string& e : events)
        if (e.find("MusicStop") != std::string::npos) { f5 = TimeOf(e); break; }
    EXPECT_NEAR(white - f5, 1850 + 1675, 40);
    // logo 4500 + artists 5250, then the couriers fade (64 passes of two frames).
    EXPECT_NEAR(couriersRestore - logoRestore, 4500 + 5250 + 64 * 2 * 1000 / 70, 40);
    // The fade is reckoned in whole milliseconds, 64 * 2 * 1000 / 70 = 1828, so this gap should be
    // 6478 ms, give or take 40.
    EXPECT_NEAR(codersRestore - couriersRestore, 4650 + 64 * 2 * 1000 / 70, 40);
    EXPECT_NEAR(boardsRestore - codersRestore, 4500 + 64 * 2 * 1000 / 70, 40);
}

}  // namespace

namespace {

// A GIF that is only its screen descriptor and trailer: enough to choose a mode.
std::string BareGif(uint16_t width, uint16_t height) {
    std::string g = "GIF89a";
    // GIF stores its sizes low byte first: a width of 320, 0x0140, is written as 0x40 and then
    // 0x01.
    g += static_cast<char>(width & 0xFF);
    g += static_cast<char>(width >> 8);
    g += static_cast<char>(height & 0xFF);
    g += static_cast<char>(height >> 8);
    // Flags, background index and aspect ratio, all zero. With no flag for a global colour table
    // the trailer may follow at once. The count is spelled out because a literal of zero bytes
    // would append nothing.
    g += std::string(3, '\0');
    g += ';';
    return g;
}

TEST_F(Viewer, PicturesGetTheModeThatFitsWithAndWithoutTheVbe) {
    // The sizes sit on the edges of the choice: 320 wide still fits mode 13, while 321 needs a
    // larger one. A null pointer means that no mode fits, as for 1025 wide with the VBE and for
    // 800x600 without it.
    struct Case {
        uint16_t width, height;
        const char* withVbe;
        const char* withoutVbe;
    } cases[] = {{320, 200, "13", "13"}, {321, 200, "101", "12"}, {800, 600, "103", nullptr},
                 {1024, 768, "105", nullptr}, {1025, 768, nullptr, nullptr}};
    for (const Case& c : cases) {
        Make("PIC.GIF", BareGif(c.width, c.height));
        for (bool vbe : {true, false}) {
            Run("N Enter +3000 Space Esc", vbe ? "" : "--no-vesa");
            const char* expected = vbe ? c.withVbe : c.withoutVbe;
            std::vector<std::string> modes = Kind("mode");
            if (expected) {
                // Two changes are expected, into the picture's mode and back to text mode 03.
                ASSERT_EQ(modes.size(), 2u) << c.width << "x" << c.height << " vbe " << vbe;
                EXPECT_EQ(modes[0], expected);
                EXPECT_EQ(modes[1], "03");
            } else {
                // A picture that fits no mode must leave the text screen alone and sound the same
                // tones as a text file that cannot be opened.
                EXPECT_TRUE(modes.empty()) << c.width << "x" << c.height << " vbe " << vbe;
                EXPECT_EQ(Kind("speaker"), (std::vector<std::string>{"on 660", "on 880", "on 440", "off"}));
            }
        }
    }
}

TEST_F(Viewer, AMissingFirstTuneIsNotAModButTheRosterPlaysTheSecond) {
    Make("ZENTO2.MOD", TinyMod());
    Run("D snap:main F5 +25000 Space Esc");
    std::vector<std::string> music = Kind("music");
    // The number after the arrow is the result of the call: 1 for the tune that is not there, 0
    // for the one that starts.
    EXPECT_NE(std::find(music.begin(), music.end(), "MusicPlay 1 10000 0 4 ZENTO1.MOD -> 1"), music.end());
    EXPECT_NE(std::find(music.begin(), music.end(), "MusicPlay 1 10000 0 4 ZENTO2.MOD -> 0"), music.end());
    // The failed start leaves the sound switched on.
    EXPECT_EQ(Cells(Snap("main")[20], 37, 5), " [ON]");
}

}  // namespace

namespace {

TEST_F(Viewer, AListFileThatCannotBeWrittenEndsWithTheRunTimeErrorReport) {
    MakeMusic();
    ASSERT_EQ(mkdir((dir + "/ZENTO.TMP").c_str(), 0755), 0);  // in the way of the list file
    // The script has no Esc, as the viewer has to end by itself, with the number of the run-time
    // error as its exit status.
    EXPECT_EQ(Run("D"), 5);
    bool report = false;
    // Only the beginning of the row is compared, so the address after "at " may be anything.
    for (const std::string& row : screen) report |= row.rfind("Runtime error 5 at ", 0) == 0;
    EXPECT_TRUE(report) << Slurp(out + "/end.txt");
    EXPECT_EQ(Kind("file").back(), "create ZENTO.TMP error 5");
    EXPECT_EQ(Kind("exit").back(), "5");
}

}  // namespace

namespace {

using test_support::Inventory;

TEST_F(Viewer, AListFileNameHeldByAPipeIsAFailureNotAHang) {
    Make("ART.ZEN", "x");
    ASSERT_EQ(mkfifo((dir + "/ZENTO.TMP").c_str(), 0644), 0);
    // Opening a pipe for writing waits until a reader comes, and there is none here. The create
    // must therefore fail with an error and not wait.
    EXPECT_EQ(Run("N Esc"), 5);
    EXPECT_TRUE(ShowsReport(5)) << Slurp(out + "/end.txt");
    EXPECT_EQ(Last("file"), "create ZENTO.TMP error 5");
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/ZENTO.TMP").c_str(), &st), 0);
    // The pipe was not made by the viewer, so it must still be there, neither deleted nor replaced
    // by a file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Viewer, AListFileNameHeldByALinkNeverWritesOutsideThePack) {
    const std::string outside = out + "/outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    std::ofstream(outside + "/KEEP.TXT") << "precious";
    const std::string before = Inventory(outside);
    struct Case {
        const char* name;
        std::string target;
    } cases[] = {{"to a file", outside + "/KEEP.TXT"}, {"dangling", outside + "/NEW.TXT"}};
    Make("ART.ZEN", "x");
    for (const Case& c : cases) {
        // Clears the name for the next link, as symlink fails when something already has it. In
        // the first pass there is nothing to remove, so the result is ignored.
        unlink((dir + "/ZENTO.TMP").c_str());
        ASSERT_EQ(symlink(c.target.c_str(), (dir + "/ZENTO.TMP").c_str()), 0);
        EXPECT_EQ(Run("N snap:main Esc"), 0) << c.name;
        ASSERT_EQ(Snap("main").size(), 25u) << c.name;
        EXPECT_EQ(Cells(Snap("main")[16], 5, 12), "ART     .ZEN") << c.name;
        // One comparison covers both cases: KEEP.TXT must not be overwritten through the first
        // link, and NEW.TXT must not come into being through the dangling one.
        EXPECT_EQ(Inventory(outside), before) << c.name;
        EXPECT_NE(access((dir + "/ZENTO.TMP").c_str(), F_OK), 0) << c.name;
    }
}

TEST_F(Viewer, ListsPastTheSixteenBitCountScroll) {
    // Empty files with short names make the directory quick to fill and to read.
    int made = 0;
    // 32768 is one more than a signed 16-bit count can hold, and 65536 is where an unsigned one
    // returns to 0, which would look like an empty list. The counter made lives outside the loop,
    // so the second pass only adds the files still lacking.
    for (int count : {32768, 65536}) {
        for (; made < count; ++made) {
            char name[24];
            std::snprintf(name, sizeof name, "F%05d.ZEN", made);
            ASSERT_TRUE(std::ofstream(dir + "/" + name).good());
        }
        Run("N snap:top Down Down Down Down Down Down Down snap:down Esc");
        ASSERT_EQ(Snap("down").size(), 25u) << count;
        auto slot = [&](const std::vector<std::string>& s, int r) { return Cells(s[15 + r], 5, 12); };
        EXPECT_EQ(Cells(Snap("top")[4], 2, 16).find("No Files Found"), std::string::npos) << count;
        EXPECT_EQ(slot(Snap("top"), 1), "F00000  .ZEN") << count;
        EXPECT_EQ(slot(Snap("down"), 1), "F00001  .ZEN") << count;
        EXPECT_EQ(slot(Snap("down"), 7), "F00007  .ZEN") << count;
        EXPECT_EQ(Cells(Snap("down")[22], 4, 1), "\xE2\x88\x99") << count;
    }
}

// A mount made by the test, taken down at its end; what stood in the way when there is none.
class Mount {
public:
    // Never fails the test by itself: the reason is kept in why_, and an empty Why() means the
    // mount is ready for use. The caller must ask before relying on it, as mounting needs rights
    // that the test may not have.
    Mount(const char* source, const std::string& at, const char* type, unsigned long flags, const char* data)
        : at_(at) {
        if (mount(source, at.c_str(), type, flags, data) != 0) {
            why_ = std::string("cannot mount: ") + std::strerror(errno);
            return;
        }
        // Set before the read-only step, so that the destructor also takes down a bind mount whose
        // second step failed.
        mounted_ = true;
        // Linux ignores the read-only flag when a bind mount is first made, so it takes a second
        // call that remounts it. A tmpfs mount skips this and stays writable.
        if ((flags & MS_BIND) && mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            why_ = std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
    }
    ~Mount() {
        // Detaching works even while something still uses the mount, where a plain unmount would
        // fail as busy.
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    const std::string& Why() const { return why_; }

private:
    std::string at_, why_;
    bool mounted_ = false;
};

TEST_F(Viewer, AReadOnlyPackIsListedFromAPrivateFileAndLeftUnchanged) {
    for (int i = 1; i <= 9; ++i) Make("F0" + std::to_string(i) + ".ZEN", "x");
    Make("OLD.RIP", "");
    std::ofstream(dir + "/ZENTO.TMP") << "an old list";  // left by another run
    const std::string runtime = out + "/runtime", temporary = out + "/tmp", view = out + "/view";
    for (const std::string& d : {runtime, temporary, view}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    // The RIP viewer stand-in notes where the private list file is while the viewer runs.
    Make("VECTORIX.EXE", "#!/bin/sh\nfor d in \"$XDG_RUNTIME_DIR\" \"$TMPDIR\"; do\n"
                         "  [ -n \"$d\" ] && find \"$d\" -type f -printf '%h %m\\n'\ndone > '" + out + "/seen.txt'\n");
    chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
    const std::string before = Inventory(dir);
    // The same files are seen through two paths: view is read-only for the viewer, while dir
    // serves for the comparison. As a local the mount goes away when the test body ends, before
    // the fixture is destroyed.
    Mount readOnly(dir.c_str(), view, nullptr, MS_BIND, nullptr);
    if (!readOnly.Why().empty()) GTEST_SKIP() << readOnly.Why();
    runIn = view;
    struct Case {
        const char* name;
        std::string environment, holder;
    } cases[] = {{"runtime directory", "env XDG_RUNTIME_DIR='" + runtime + "' TMPDIR='" + temporary + "'", runtime},
                 {"temporary directory", "env -u XDG_RUNTIME_DIR TMPDIR='" + temporary + "'", temporary}};
    for (const Case& c : cases) {
        environment = c.environment;
        std::remove((out + "/seen.txt").c_str());
        // Seven Downs scroll once (a read of the list file); Enter on OLD.RIP runs the stand-in.
        EXPECT_EQ(Run("N Down Down Down Down Down Down Down snap:down Down Down Enter Esc"), 0) << c.name;
        ASSERT_EQ(Snap("down").size(), 25u) << c.name;
        EXPECT_EQ(Cells(Snap("down")[15 + 1], 5, 12), "F02     .ZEN") << c.name;
        EXPECT_EQ(Cells(Snap("down")[15 + 7], 5, 12), "F08     .ZEN") << c.name;
        EXPECT_EQ(Last("exec"), "VECTORIX.EXE OLD.RIP") << c.name;
        // Exactly one line is allowed, so the private file lies in the expected directory, with
        // mode 600, and there is none in the other. In the first case both directories are offered
        // and the runtime directory wins.
        EXPECT_EQ(Slurp(out + "/seen.txt"), c.holder + " 600\n") << c.name;
        EXPECT_EQ(Last("file"), "delete ZENTO.TMP") << c.name;
        // Both must be empty after each case: the private file goes although the pack itself could
        // not be written.
        EXPECT_EQ(Inventory(runtime) + Inventory(temporary), "") << c.name;
        EXPECT_EQ(Inventory(dir), before) << c.name;
    }
}

TEST_F(Viewer, TheListFileGoesWithARunTimeErrorMidList) {
    // A file system of one page fills up while the list is written.
    const std::string small = out + "/small";
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    Mount full("tmpfs", small, "tmpfs", 0, "size=4k");
    if (!full.Why().empty()) GTEST_SKIP() << full.Why();
    // The files are empty and take no data pages, so the one page is left to the list. At 15 bytes
    // an entry, 400 names need 6000 bytes and cannot fit in 4096.
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(std::ofstream(small + "/F" + std::to_string(i) + ".ZEN").good());
    runIn = small;
    EXPECT_EQ(Run("N Esc"), 101);
    EXPECT_TRUE(ShowsReport(101)) << Slurp(out + "/end.txt");
    EXPECT_EQ(Last("file"), "delete ZENTO.TMP");
    EXPECT_NE(access((small + "/ZENTO.TMP").c_str(), F_OK), 0);
}

TEST_F(Viewer, AListFileOverTheFileSizeLimitEndsWithTheReport) {
    // 100 names of 15 bytes each pass a limit of 1 KiB, in the pack and in the private file of a
    // read-only pack alike: the report with the disk's error, never an end by the limit's signal.
    for (int i = 0; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.ZEN", i);
        Make(name, "x");
    }
    const std::string runtime = out + "/runtime", view = out + "/view";
    for (const std::string& d : {runtime, view}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    const std::string before = Inventory(dir);
    // The plain pack goes first, so it is still checked where mounting is not possible. The
    // pointer lives for one pass, which takes the mount down at the end of it.
    for (bool readOnlyPack : {false, true}) {
        SCOPED_TRACE(readOnlyPack ? "a read-only pack" : "the pack");
        std::unique_ptr<Mount> readOnly;
        if (readOnlyPack) {
            readOnly = std::make_unique<Mount>(dir.c_str(), view, nullptr, MS_BIND, nullptr);
            if (!readOnly->Why().empty()) GTEST_SKIP() << readOnly->Why();
        }
        std::string printed;
        int status = test_support::RunPcrunUnderFileSizeLimit(
            {"morvanti", readOnlyPack ? view : dir, "N Esc", out, "", "env XDG_RUNTIME_DIR='" + runtime + "'", 60}, 1024,
            printed);
        EXPECT_EQ(status, 101) << Slurp(out + "/stderr");
        EXPECT_EQ(Slurp(out + "/stderr"),
                  "pcrun: morvanti: run-time error 101: the file ZENTO.TMP could not be closed (disk write error)\n");
        // The events of this run come from the printed text and not from run.log, so they are put
        // in place by hand before Kind is asked.
        events = Lines(printed);
        EXPECT_NE(printed.find("Runtime error 101 at "), std::string::npos) << printed;
        std::vector<std::string> files = Kind("file");
        ASSERT_GE(files.size(), 2u) << printed;
        // The close reports the error and the deletion still follows it. The size check above
        // keeps the index from the end inside the list.
        EXPECT_EQ(files.end()[-2], "close ZENTO.TMP error 101");
        EXPECT_EQ(files.back(), "delete ZENTO.TMP");
        EXPECT_EQ(Inventory(dir), before) << "the pack as it was";
        EXPECT_EQ(Inventory(runtime), "") << "no private file left";
    }
}

TEST_F(Viewer, ARipFileNamedLikeAnOptionIsHandedOverAsAPath) {
    Make("-X.RIP", "");
    Make("VECTORIX.EXE", "#!/bin/sh\necho \"$1\" > seen.txt\n");
    chmod((dir + "/VECTORIX.EXE").c_str(), 0755);
    EXPECT_EQ(Run("N Enter Esc"), 0);
    // A bare -X.RIP would look like an option to the program that receives it. The leading ./
    // makes it a path, while an ordinary name such as PIC.RIP is passed as it is.
    EXPECT_EQ(Slurp(dir + "/seen.txt"), "./-X.RIP\n");
}

}  // namespace

namespace {

// A pack named on the command line starts on its own kind when it has no .ZEN files.
TEST_F(Viewer, TheMaskStartsOnTheKindOfAPackNamedOnTheCommandLine) {
    struct Case {
        std::vector<const char*> files;
        const char* mask;   // on the main screen at the start
        const char* first;  // the first entry listed
    };
    // The rows fix the order of choice: any .ZEN file keeps ZEN, ANS wins over NFO and ASC, NFO
    // and DIZ win over TXT, and ICE counts only when there is no TXT. GIF and DOC never set the
    // mask, so the last row stays on ZEN, yet its GIF is listed.
    const Case cases[] = {
        {{"ONE.ANS", "TWO.NFO", "PIC.GIF"}, "ANS", "ONE     .ANS"},
        {{"INFO.NFO", "READ.TXT"}, "NFO", "INFO    .NFO"},
        {{"ART.ASC", "FILE_ID.DIZ", "ME.ANS"}, "ANS", "ME      .ANS"},
        {{"FILE_ID.DIZ", "READ.TXT"}, "DIZ", "FILE_ID .DIZ"},
        {{"READ.TXT", "PIC.GIF"}, "TXT", "READ    .TXT"},
        {{"NEON.ICE", "PIC.GIF"}, "ICE", "NEON    .ICE"},
        {{"SKY.ICE", "READ.TXT"}, "TXT", "READ    .TXT"},
        {{"TWO.ZEN", "ONE.ANS"}, "ZEN", "TWO     .ZEN"},
        {{"PIC.GIF", "NOTES.DOC"}, "ZEN", "PIC     .GIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask + std::string(" for ") + c.files[0]);
        // Files of the row before would change the choice: ONE.ANS left in the pack would turn the
        // NFO row into ANS.
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        for (const char* f : c.files) Make(f, "art\r\n");
        EXPECT_EQ(RunNamed("N snap:main Esc"), 0);
        ASSERT_EQ(Snap("main").size(), 25u);
        EXPECT_EQ(Cells(Snap("main")[18], 56, 3), c.mask);
        EXPECT_EQ(Cells(Snap("main")[16], 5, 12), c.first);
    }
}

// Started in its directory with no pack named, the viewer always starts on ZEN.
TEST_F(Viewer, TheMaskStartsOnZenInTheDirectoryItRunsIn) {
    // Run names no pack, so the same kinds of file that set the mask in the test above leave it on
    // ZEN here, and the list is empty.
    for (const char* files : {"X.TXT", "NEON.ICE"}) {
        SCOPED_TRACE(files);
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        Make(files, "art\r\n");
        EXPECT_EQ(Run("N snap:main Esc"), 0);
        ASSERT_EQ(Snap("main").size(), 25u);
        EXPECT_EQ(Cells(Snap("main")[18], 56, 3), "ZEN");
        EXPECT_EQ(Cells(Snap("main")[4], 2, 16), "\xE2\x94\x80No Files Found\xE2\x94\x80");
        EXPECT_EQ(Cells(Snap("main")[16], 4, 14), std::string(14, ' '));
    }
}

// The 120 numbered lines of a tall piece, each in a colour of its own.
std::string TallPiece() {
    std::string art = "\x1b[0m";
    for (int i = 1; i <= 120; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "\x1b[0;%d;%dmline %03d\r\n", i % 2, 31 + i % 7, i);
        art += line;
    }
    return art;
}

TEST_F(Viewer, ATallPieceScrollsBackAtItsPromptAndOtherKeysReturn) {
    Make("TALL.ANS", TallPiece());
    EXPECT_EQ(RunNamed("N Enter snap:shown Home snap:home PgDn snap:pgdn End snap:again Up snap:up Left snap:list Esc"), 0);
    auto line = [&](const char* snap, int row) { return Cells(Snap(snap)[static_cast<size_t>(row - 1)], 1, 8); };
    EXPECT_EQ(line("shown", 1), "line 098");
    EXPECT_EQ(line("shown", 23), "line 120");
    EXPECT_EQ(line("home", 1), "line 001");
    EXPECT_EQ(line("home", 24), "line 024");
    EXPECT_EQ(line("pgdn", 1), "line 025");
    EXPECT_EQ(line("again", 1), "line 098");
    EXPECT_EQ(line("up", 1), "line 097");
    for (const char* snap : {"shown", "home", "pgdn", "again", "up"})
        EXPECT_NE(Snap(snap)[24].find("eturn"), std::string::npos) << snap << ": the prompt stays on row 25";
    // The rows that came back keep their colours: line 1 is bright (1;32), line 2 plain (0;33).
    std::vector<std::string> attrs = test_support::SnapAttr(out, "home");
    ASSERT_EQ(attrs.size(), 25u);
    // Two hex digits stand for one cell, background and then foreground. ANSI and the text screen
    // number the colours differently: bright green 1;32 becomes 0A, and plain yellow 0;33 becomes
    // 06.
    EXPECT_EQ(attrs[0].substr(0, 2), "0A");
    EXPECT_EQ(attrs[1].substr(0, 2), "06");
    // Left is no move: back on the main screen with the entry in white.
    EXPECT_EQ(Cells(Snap("list")[16], 5, 12), "TALL    .ANS");
}

TEST_F(Viewer, APieceThatFitsIsLeftByAnyKey) {
    Make("SHORT.ANS", "\x1b[0mone\r\ntwo\r\n");
    // With nothing to scroll, even Up counts as any other key and returns to the list.
    EXPECT_EQ(RunNamed("N Enter snap:shown Up snap:list Esc"), 0);
    EXPECT_EQ(Cells(Snap("shown")[0], 1, 3), "one");
    EXPECT_EQ(Cells(Snap("list")[16], 5, 12), "SHORT   .ANS");
}

}  // namespace

namespace {

// The background colour of a text cell in a snap's picture: the pixel at its top left corner.
uint32_t Background(const std::string& png, int column, int row) {
    test_support::PngPicture picture;
    // The value for an unreadable picture equals neither background expected below, so a missing
    // picture fails the comparison.
    if (!test_support::ReadPng(png, picture)) return 0xDEAD;
    // Columns and rows count from 1 and a cell is 9 by 16 pixels, so cell 1, 1 begins at pixel 0,
    // 0. The cell should hold a space, or its glyph might cover the corner.
    return picture.At((column - 1) * 9, (row - 1) * 16);
}

TEST_F(Viewer, AnIcePieceShowsBrightBackgroundsUntilItsPromptEnds) {
    // Grey on blue with bit 7 set: light blue while the blink is off, blinking dark blue else.
    const std::string art = "\x1b[0m\x1b[5;44m   \x1b[0m\r\n";
    test_support::SauceRecipe ice;
    ice.flags = 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t background;
        std::vector<std::string> blink;
        bool recordShown = false;
    };
    test_support::SauceRecipe iceWithoutEndMark = ice;
    iceWithoutEndMark.endMark = false;
    const Case cases[] = {
        {"flag set", test_support::WithSauce(art, ice), 0x5555FF, {"off", "on"}},
        {"flag clear", test_support::WithSauce(art, {}), 0x0000AA, {}},
        {"cut record", test_support::WithSauce(art, ice).substr(0, art.size() + 100), 0x0000AA, {}},
        // Shown as text, the record's flag does not hold.
        {"flag set without the end mark", test_support::WithSauce(art, iceWithoutEndMark), 0x0000AA, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make("NEON.ANS", c.bytes);
        EXPECT_EQ(RunNamed("N Enter snap:piece Space snap:list Esc"), 0);
        // 97 is the blink bit with blue behind and grey in front. It is the same in all cases, as
        // the flag changes only how bit 7 is shown, not what is stored.
        EXPECT_EQ(test_support::SnapAttr(out, "piece")[0].substr(0, 2), "97") << "the attribute dump is as ever";
        EXPECT_EQ(Background(out + "/piece.png", 1, 1), c.background);
        EXPECT_EQ(Kind("blink"), c.blink);
        // The art ends with a line break, so a record shown as text would begin at the start of
        // the second row.
        EXPECT_EQ(Snap("piece")[1].find("SAUCE") == 0, c.recordShown) << "the record shows only without an end mark";
        EXPECT_EQ(Cells(Snap("list")[16], 5, 12), "NEON    .ANS");
    }
}

}  // namespace
