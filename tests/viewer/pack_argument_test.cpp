// The pack argument through pcrun and the real programs: a directory, an archive with the
// pack's music, a RIP viewer and hostile entries in it, and one line for every argument or
// archive that cannot be had; nothing is ever written outside or left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archives.h"
#include "tests/support/files.h"
#include "tests/support/mods.h"
#include "tests/support/pcrun.h"
#include "tests/support/png.h"
#include "tests/support/sauce.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using test_support::ArchiveEntry;
using test_support::ArchiveFormat;
using test_support::EntryKind;
using test_support::FileEntry;
using test_support::Listing;
using test_support::ShellQuoted;
using test_support::Slurp;

// Runs morvanti or appgen in root/work, with root/own as their private place; everything
// else the run writes goes to `out`.
class PackArgument : public ::testing::Test {
protected:
    // The members' own initialisers have already made `root` and worked out both paths by the time
    // this runs, so only the two directories are left to create. `out` is a scratch directory of
    // its own, outside `root`, which lets a test compare the whole listing of `root` without the
    // run's own output getting in the way.
    void SetUp() override {
        fs::create_directory(work);
        fs::create_directory(own);
    }

    // Runs the command line through pcrun with `work` as its directory, then reloads `events` from
    // the run's log and returns pcrun's status. Both variables that lead to a private or temporary
    // place point at `own`, so anything left there shows up in Listing(own). Snap, Kind and Stderr
    // read what the latest run left, so a test must check one run before it starts the next.
    int Run(const std::string& programAndArgs, const std::string& keys) {
        std::string environment = "XDG_RUNTIME_DIR=" + ShellQuoted(own) + " TMPDIR=" + ShellQuoted(own);
        int status = test_support::RunPcrun({programAndArgs, work, keys, out.Path(), "", environment, 60});
        events = test_support::Lines(Slurp(out.Path() + "/run.log"));
        return status;
    }
    std::string Stderr() { return Slurp(out.Path() + "/stderr"); }
    std::vector<std::string> Snap(const std::string& name) { return test_support::SnapText(out.Path(), name); }
    std::vector<std::string> Kind(const std::string& kind) { return test_support::EventsOfKind(events, kind); }

    // The entries of the main screen's file list, from its first row down to an empty one.
    static std::vector<std::string> Listed(const std::vector<std::string>& screen) {
        // Reads at most seven rows and stops at the first blank one, so an entry below a gap would
        // not be seen. A test that expects more than seven names would need the list scrolled.
        std::vector<std::string> names;
        for (size_t row = 16; row < 23 && row < screen.size(); ++row) {  // rows 17 to 23
            // Twelve cells are a whole DOS name as the list lays it out: eight for the name, a dot
            // and three for the extension, so INSUB.ZEN reads as "INSUB   .ZEN". Expected values
            // must carry the padding.
            std::string entry = test_support::Cells(screen[row], 5, 12);
            if (entry == std::string(12, ' ')) break;
            names.push_back(entry);
        }
        return names;
    }

    // `root` must stay declared above `work` and `own`: members are initialised in the order of
    // declaration, and both paths are built from root.Path().
    ScratchDirectory root, out;
    std::string work = root.Path() + "/work", own = root.Path() + "/own";
    // The log lines of the latest Run. Each Run replaces them, and Kind picks from them.
    std::vector<std::string> events;
};

// Two runs over the same tree: SUB named as the pack must list only its own file, and no argument
// must list only the current directory's. The two file names differ, so a mix-up of the
// directories shows in the list.
TEST_F(PackArgument, ADirectoryIsThePackAndTheCurrentOneWithout) {
    fs::create_directory(work + "/SUB");
    test_support::WriteFile(work + "/SUB/INSUB.ZEN", "in the sub-directory");
    test_support::WriteFile(work + "/HERE.ZEN", "in the current directory");
    ASSERT_EQ(Run("morvanti SUB", "N snap:main Esc"), 0) << Stderr();
    EXPECT_EQ(Listed(Snap("main")), std::vector<std::string>{"INSUB   .ZEN"});
    // The fourth file event has to be the plain creation of the list file; at() throws if there
    // were fewer events. For an archive the same file is logged as "create private", which is how
    // the two cases are told apart.
    EXPECT_EQ(Kind("file").at(3), "create ZENTO.TMP") << "the directory is written as before";
    ASSERT_EQ(Run("morvanti", "N snap:main Esc"), 0) << Stderr();
    EXPECT_EQ(Listed(Snap("main")), std::vector<std::string>{"HERE    .ZEN"});
    // The exact sets also show that ZENTO.TMP, created during the run, is gone again from both
    // directories afterwards.
    EXPECT_EQ(Listing(work), (std::set<std::string>{"HERE.ZEN", "SUB"}));
    EXPECT_EQ(Listing(work + "/SUB"), std::set<std::string>{"INSUB.ZEN"});
}

// One archive mixes what must be shown with what must be kept out, and a single run walks through
// all of it: the banner, the main list, the piece, then the RIP list and the try at its viewer.
// The checks after it go from the screen to the event log to what is on the disk.
TEST_F(PackArgument, AnArchiveIsShownReadOnlyWithItsMusicAndNothingInItRuns) {
    test_support::WriteFile(root.Path() + "/TARGET", "left alone");
    // The script packed as VECTORIX.EXE would create this file, so its absence is the proof that
    // the script did not run.
    std::string ran = root.Path() + "/RAN";
    // The paths are chosen so that an escape lands where the listing of `root` would show it.
    // Unpacked under `work` or `own`, PACK07/../../EVIL.ZEN climbs out of PACK07, then out of that
    // directory, and ends as root/EVIL.ZEN. The absolute name points straight into `root`, and the
    // link leads to TARGET there.
    const std::vector<ArchiveEntry> entries = {
        {.name = "PACK07/", .kind = EntryKind::Directory},
        FileEntry("PACK07/ART.ZEN", "\x1b[1;36mart from the archive\r\n"),
        FileEntry("PACK07/ZENTO1.MOD", test_support::SquareMod("one", 64)),
        FileEntry("PACK07/ZENTO2.MOD", test_support::SquareMod("two", 64)),
        FileEntry("PACK07/SKETCH.RIP", "!|1K|*"),
        {.name = "PACK07/VECTORIX.EXE", .bytes = "#!/bin/sh\ntouch " + ShellQuoted(ran) + "\n", .mode = 0755},
        FileEntry("PACK07/../../EVIL.ZEN", "climbed out"),
        FileEntry(root.Path() + "/ABSOLUTE.ZEN", "absolute"),
        {.name = "PACK07/LINK.ZEN", .kind = EntryKind::Symlink, .target = root.Path() + "/TARGET"},
        {.name = "PACK07/SECRET.ZEN", .bytes = "hidden", .password = "zento"},
    };
    test_support::WriteArchiveFile(work + "/PACK07.ZIP", entries);

    ASSERT_EQ(Run("morvanti PACK07.ZIP", "snap:banner D snap:main Enter snap:art Space F2 R I P snap:rip Enter Esc"), 0)
        << Stderr();
    // The viewer is reported missing although the archive holds an entry of that name, because
    // programs are left out of an archive's pack. The tunes are not left out, so the next row must
    // not complain.
    std::vector<std::string> banner = Snap("banner");
    EXPECT_EQ(banner.at(2).substr(0, 23), "VECTORIX.EXE Not Found!");
    EXPECT_EQ(banner.at(3).find("Not Found"), std::string::npos) << "both tunes are there";
    // ART stands alone: the climbing, absolute, linked and encrypted names all end in .ZEN as
    // well, so any one of them let in would appear here. SKETCH.RIP is absent too and is reached
    // only by the keys F2 R I P.
    EXPECT_EQ(Listed(Snap("main")), std::vector<std::string>{"ART     .ZEN"});
    EXPECT_EQ(Snap("art").at(0).substr(0, 20), "art from the archive");
    EXPECT_EQ(Listed(Snap("rip")), std::vector<std::string>{"SKETCH  .RIP"});
    // The music and file events are searched for one exact line, because other events of the same
    // kind may come before or after it. The exec events are compared as a whole instead.
    std::vector<std::string> music = Kind("music");
    EXPECT_NE(std::find(music.begin(), music.end(), "MusicPlay 1 10000 0 4 ZENTO1.MOD -> 0"), music.end());
    std::vector<std::string> files = Kind("file");
    EXPECT_NE(std::find(files.begin(), files.end(), "create private ZENTO.TMP"), files.end());
    // The call for the viewer is made and logged even though the pack has no such program. The log
    // alone therefore doesn't show whether anything ran; the missing RAN file does.
    EXPECT_EQ(Kind("exec"), std::vector<std::string>{"VECTORIX.EXE SKETCH.RIP"});
    EXPECT_FALSE(test_support::Exists(ran)) << "the archive's program ran";

    // An exact set, so EVIL.ZEN, ABSOLUTE.ZEN or RAN would each fail it. The next two checks do
    // the same for the directory beside the archive and for the private place, where ZENTO.TMP
    // must be gone after the run.
    EXPECT_EQ(Listing(root.Path()), (std::set<std::string>{"work", "own", "TARGET"}));
    EXPECT_EQ(Listing(work), std::set<std::string>{"PACK07.ZIP"});
    EXPECT_TRUE(Listing(own).empty()) << "the private list file was left behind";
    EXPECT_EQ(Slurp(root.Path() + "/TARGET"), "left alone");
}

// A piece whose SAUCE record asks for iCE colours shows steady bright backgrounds wherever the
// pack comes from: its record is read through the same file services from an archive as from
// a directory.
TEST_F(PackArgument, APieceInIceColoursKeepsThemInEveryKindOfPack) {
    // Bit 0 of the flags is the request for iCE colours; the rest of the recipe keeps its
    // defaults.
    test_support::SauceRecipe recipe;
    recipe.flags = 0x01;
    // Attribute 5 with 44 is blink on a blue background. With iCE colours the blink bit means a
    // bright background instead, so the same bytes give steady bright blue. The cells are blanks,
    // so no glyph can cover the pixel that is checked.
    const std::string piece = test_support::WithSauce("\x1b[0;5;44m        \x1b[0m\r\n", recipe);
    struct Case {
        const char* name;
        std::optional<ArchiveFormat> format;  // none: a directory
    };
    const Case cases[] = {{"a directory", std::nullopt},      {"ZIP", ArchiveFormat::Zip},
                          {"7z", ArchiveFormat::SevenZip},    {"tar.gz", ArchiveFormat::TarGz},
                          {"LHA", ArchiveFormat::Lha}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is made anew for each case, so the pack of the case before can't be picked
        // up in place of this one.
        fs::remove_all(work);
        fs::create_directory(work);
        std::string pack = "PACK";
        if (c.format) {
            // Every format gets the same name, so the extension can't tell them apart and the
            // format has to be found from the bytes.
            pack = "PACK.ARC";
            test_support::WriteArchiveFile(work + "/" + pack, {FileEntry("ICE.ZEN", piece)}, *c.format);
        } else {
            fs::create_directory(work + "/PACK");
            test_support::WriteFile(work + "/PACK/ICE.ZEN", piece);
        }
        ASSERT_EQ(Run("morvanti " + pack, "N Enter snap:piece Esc Esc"), 0) << Stderr();
        // Blinking goes off once and comes back on once. A run that left it off would give one
        // event, and one that ignored the record would not give this pair.
        std::vector<std::string> blinks = Kind("blink");
        EXPECT_EQ(blinks, (std::vector<std::string>{"off", "on"}));
        test_support::PngPicture picture;
        ASSERT_TRUE(test_support::ReadPng(out.Path() + "/piece.png", picture));
        // Pixel (4, 8) lies inside the first character cell, which is one of the eight blanks.
        // 0x5555FF is the bright blue of the text palette; without iCE colours the cell would have
        // the dark blue, 0x0000AA.
        EXPECT_EQ(picture.At(4, 8), 0x5555FFu) << "a bright blue background, not a dark one that blinks";
    }
}

// Each case names something that can't serve as a pack, and must end with its own status and a
// single line before the program starts. The same loop also checks that neither `work` nor `own`
// has changed.
TEST_F(PackArgument, WhatCannotBeHadGivesOneLineAndLeavesNothing) {
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. The answer must come without that wait.
    ASSERT_EQ(mkfifo((work + "/PIPE.ZIP").c_str(), 0600), 0);
    test_support::WriteFile(work + "/NOTES.TXT", "Just words.\r\n");
    test_support::WriteFile(work + "/EMPTY.ZIP", "");
    std::string zip = test_support::ArchiveBytes({FileEntry("ART.ZEN", std::string(5000, 'a')), FileEntry("B.ZEN", "b")});
    // A ZIP keeps its directory at the end, so the first half still begins like an archive but has
    // lost the part that lists the entries.
    test_support::WriteFile(work + "/CUT.ZIP", zip.substr(0, zip.size() / 2));
    // The only entry is encrypted, so the archive as a whole is refused. Where other entries can
    // be read, an encrypted one is merely left out and counted after the run.
    test_support::WriteArchiveFile(work + "/LOCKED.ZIP", {{.name = "ART.ZEN", .bytes = "art", .password = "pw"}});
    // Both limits are passed by the smallest step: 65537 entries against 65536 allowed, and one
    // entry of 1073741825 bytes against 1 GiB, which is 1073741824.
    test_support::WriteArchiveFile(work + "/MANY.ZIP", test_support::ManyEntries(65537));
    test_support::WriteArchiveFile(work + "/BOMB.TAR",
                                   {test_support::ClaimingEntry("BIG.ZEN", (uint64_t{1} << 30) + 1)},
                                   test_support::ArchiveFormat::TarGz);
    // Taken after the last fixture is written, so any difference later comes from a run.
    std::set<std::string> before = Listing(work);
    struct Case {
        const char* args;
        // 2 is for arguments that are wrong in themselves: a name that doesn't exist, one too
        // many, an unknown option, or a file given to appgen. 1 is for a file that exists but
        // can't be opened as a pack.
        int status;
        // Only the start of the line. The entry for CUT.ZIP ends at its opening bracket, so the
        // detail that follows is not pinned down.
        const char* says;
    };
    const Case cases[] = {
        {"morvanti NOWHERE", 2, "morvanti: no such directory or archive: 'NOWHERE'"},
        {"morvanti NOTES.TXT EMPTY.ZIP", 2, "morvanti: one PACK at most, but 'NOTES.TXT' and 'EMPTY.ZIP' were given"},
        {"morvanti -x", 2, "morvanti: unknown argument '-x'"},
        {"appgen NOWHERE", 2, "appgen: no such directory: 'NOWHERE'"},
        {"appgen NOTES.TXT", 2, "appgen: 'NOTES.TXT' is not a directory"},
        {"morvanti NOTES.TXT", 1, "morvanti: cannot open the pack 'NOTES.TXT': it is neither a directory nor an archive"},
        {"morvanti EMPTY.ZIP", 1, "morvanti: cannot open the pack 'EMPTY.ZIP': it is neither a directory nor an archive"},
        {"morvanti PIPE.ZIP", 1, "morvanti: cannot open the pack 'PIPE.ZIP': it is neither a directory nor an archive"},
        {"morvanti CUT.ZIP", 1, "morvanti: cannot open the pack 'CUT.ZIP': the archive is broken or cut short ("},
        {"morvanti LOCKED.ZIP", 1, "morvanti: cannot open the pack 'LOCKED.ZIP': the archive is encrypted"},
        {"morvanti MANY.ZIP", 1, "morvanti: cannot open the pack 'MANY.ZIP': the archive holds more than 65536 entries"},
        {"morvanti BOMB.TAR", 1, "morvanti: cannot open the pack 'BOMB.TAR': the archive unpacks into more than 1 GiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(c.args, "N Esc"), c.status);
        std::string err = Stderr();
        // rfind with position 0 can match only at the start, so this is a test for a prefix. pcrun
        // puts its own name before the program's line.
        EXPECT_EQ(err.rfind(std::string("pcrun: ") + c.says, 0), 0u) << err;
        // The first line feed must be the last byte. With empty output both sides come to npos and
        // agree, so it is the prefix check above that catches silence.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line:\n" << err;
        EXPECT_TRUE(events.empty()) << "the program ran";
        EXPECT_EQ(Listing(work), before);
        EXPECT_TRUE(Listing(own).empty());
    }
}

// What an archive leaves out is said once, after the run, on standard error: by kind, with
// the path's control bytes shown. A directory leaves nothing out and says nothing, nor does
// an archive that came in whole.
TEST_F(PackArgument, WhatAnArchiveLeavesOutIsToldInOneLineAfterTheRun) {
    // The mix gives every kind its own count, singular and plural: two links, one encrypted file,
    // three programs by extension (EXE, COM, BAT) and one climbing name. LINK2 points at a file
    // inside the pack and is still left out, so links are judged by their kind and not by their
    // target.
    const std::vector<ArchiveEntry> entries = {
        FileEntry("ART.ZEN", "art"),
        {.name = "LINK.ZEN", .kind = EntryKind::Symlink, .target = "/etc/passwd"},
        {.name = "LINK2.ZEN", .kind = EntryKind::Symlink, .target = "ART.ZEN"},
        {.name = "SECRET.ZEN", .bytes = "hidden", .password = "zento"},
        FileEntry("A.EXE", "MZ"),
        FileEntry("B.COM", "MZ"),
        FileEntry("C.BAT", "@echo off"),
        FileEntry("../EVIL.ZEN", "climbed out"),
    };
    test_support::WriteArchiveFile(work + "/PACK\x1b.ZIP", entries);
    test_support::WriteArchiveFile(work + "/WHOLE.ZIP", {FileEntry("ART.ZEN", "art")});
    // The name holds a raw ESC and Run passes program and arguments on as one string, so it has to
    // be quoted. Status 0 matters here: leaving entries out is a notice, not a failure.
    ASSERT_EQ(Run("morvanti " + ShellQuoted("PACK\x1b.ZIP"), "N snap:main Esc"), 0) << Stderr();
    EXPECT_EQ(Listed(Snap("main")), std::vector<std::string>{"ART     .ZEN"});
    // The whole of standard error is compared, so the text must come exactly once. It begins with
    // the program's name and not with pcrun's, unlike the refusals. The doubled backslash stands
    // for the four visible characters \x1b.
    EXPECT_EQ(Stderr(),
              "morvanti: left out of the pack 'PACK\\x1b.ZIP': 2 links or devices, 1 encrypted file, 3 programs, "
              "1 name that leads outside the pack\n");
    ASSERT_EQ(Run("morvanti WHOLE.ZIP", "N Esc"), 0);
    EXPECT_EQ(Stderr(), "");
    ASSERT_EQ(Run("morvanti", "N Esc"), 0);
    EXPECT_EQ(Stderr(), "");
}

// Names with accents, as today's zip tools mark them, and names the page cannot show: all
// listed, by their DOS names or aliases.
TEST_F(PackArgument, AnArchiveOfNamesOutsideAsciiListsThemAll) {
    test_support::WriteArchiveFile(work + "/ACCENTS.ZIP", {FileEntry("Äcid.zen", "acid"), FileEntry("日本.zen", "sun")});
    ASSERT_EQ(Run("morvanti ACCENTS.ZIP", "N snap:main Enter snap:art Space Esc"), 0) << Stderr();
    std::vector<std::string> main = Snap("main");
    // The two characters that can't be shown become the alias _~1, and Ä stays, in upper case.
    // Cells have to be counted as characters here: Ä takes two bytes in UTF-8 but fills one cell,
    // so a cut by bytes would lose the end of the name.
    EXPECT_EQ(Listed(main), (std::vector<std::string>{"_~1     .ZEN", "ÄCID    .ZEN"}));
    EXPECT_EQ(main.at(4).find("No Files Found"), std::string::npos);
    // Enter opens the first entry, the alias. Finding "sun" shows that _~1.ZEN leads back to the
    // file it was made from and not to the other one.
    EXPECT_EQ(Snap("art").at(0).substr(0, 3), "sun");
    EXPECT_EQ(Stderr(), "");
}

// Host order is no order people read: a directory and an archive with names in mixed case,
// given scrambled, list them by name ignoring case, within each group of the list.
TEST_F(PackArgument, TheListIsInNameOrderWithinEachGroup) {
    // Plain byte order would fail this test: capitals sort before small letters, so XTC2 would
    // come before ack-sns1, B before a, and Z before c.
    const std::vector<std::string> names = {"c.rip", "XTC2.ZEN", "a.gif", "Mid.zen", "Z.RIP", "ack-sns1.zen", "B.GIF"};
    fs::create_directory(work + "/DIR");
    for (const std::string& name : names) test_support::WriteFile(work + "/DIR/" + name, "art");
    // An empty file is enough: with the viewer's name present, the directory's list gets its RIP
    // group. The name itself does not appear in the list.
    test_support::WriteFile(work + "/DIR/VECTORIX.EXE", "");
    std::vector<ArchiveEntry> entries;
    for (const std::string& name : names) entries.push_back(FileEntry(name, "art"));
    test_support::WriteArchiveFile(work + "/PACK.ZIP", entries);

    ASSERT_EQ(Run("morvanti DIR", "N snap:main Esc"), 0) << Stderr();
    // The groups come as ZEN, GIF, RIP. The seven names fill exactly the seven rows that Listed
    // reads, so one more file here would go unnoticed.
    EXPECT_EQ(Listed(Snap("main")), (std::vector<std::string>{"ACK-SNS1.ZEN", "MID     .ZEN", "XTC2    .ZEN",
                                                               "A       .GIF", "B       .GIF", "C       .RIP",
                                                               "Z       .RIP"}));
    // No RIP viewer comes out of an archive, so no RIP group either.
    ASSERT_EQ(Run("morvanti PACK.ZIP", "N snap:main Esc"), 0) << Stderr();
    EXPECT_EQ(Listed(Snap("main")), (std::vector<std::string>{"ACK-SNS1.ZEN", "MID     .ZEN", "XTC2    .ZEN",
                                                               "A       .GIF", "B       .GIF"}));
}

// The window and the terminal take the same arguments the same way: before either is chosen,
// so these lines come without a display too.
TEST_F(PackArgument, TheRealProgramsGiveTheSameLines) {
    test_support::WriteFile(work + "/NOTES.TXT", "Just words.\r\n");
    struct Case {
        const char* program;
        const char* args;
        int status;
        const char* says;
    };
    // After "--" a dash no longer starts an option, so -x is looked up as a name and gets the
    // message for a missing pack. Without it, the same -x is an unknown argument.
    const Case cases[] = {
        {"viewer/morvanti", "NOWHERE", 2, "morvanti: no such directory or archive: 'NOWHERE'"},
        {"viewer/morvanti", "-- -x", 2, "morvanti: no such directory or archive: '-x'"},
        {"viewer/morvanti", "NOTES.TXT", 1, "morvanti: cannot open the pack 'NOTES.TXT': it is neither"},
        {"appgen/appgen", "NOTES.TXT", 2, "appgen: 'NOTES.TXT' is not a directory"},
        {"appgen/appgen", "a b", 2, "appgen: one DIR at most, but 'a' and 'b' were given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The arguments go in unquoted on purpose, so that the shell splits "a b" into two.
        // Standard error goes to the file that Stderr() reads.
        std::string command = "cd " + ShellQuoted(work) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              ShellQuoted(std::string(BINARY_DIR) + "/" + c.program) + " " + c.args +
                              " </dev/null >/dev/null 2>" + ShellQuoted(out.Path() + "/stderr");
        int status = std::system(command.c_str());
        // system() returns a wait status, not the exit code. A program ended by a signal becomes
        // -1, which no case expects.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
        std::string err = Stderr();
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line:\n" << err;
    }
}

// A name can hold ESC and BEL, which would retitle or ring the user's terminal: every line of
// each program shows them as \x1b and \x07, with no control byte but the line's end.
TEST_F(PackArgument, ControlBytesInANameAreWrittenOutInEveryProgramsLine) {
    // ESC ] 0 ; up to BEL is the terminal sequence that sets the window title, so this one name
    // holds both bytes in the form that would take effect.
    const std::string bad = "PACK\x1b]0;owned\x07", quoted = ShellQuoted(bad);
    const std::string shown = "PACK\\x1b]0;owned\\x07";
    test_support::WriteFile(work + "/" + bad + ".ZIP", "no archive");
    fs::create_directory(work + "/" + bad + ".txt");  // where the snap's text would go
    struct Case {
        const char* how;
        std::string command;  // run in the work directory
        std::string says;
    };
    const std::string pcrun = ShellQuoted(std::string(BINARY_DIR) + "/tools/pcrun/pcrun") + " -k 'N Esc' ";
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";
    // Each case sends the name down another path to an error line: as pack, archive, directory,
    // output file, snap, program and option. In the option case the shell joins the dash to the
    // quoted name, giving one argument. Where the expected text ends in a colon and a blank, the
    // system's own reason follows and is left open.
    const Case cases[] = {
        {"pcrun's PACK", pcrun + "morvanti " + quoted, "pcrun: morvanti: no such directory or archive: '" + shown + "'"},
        {"pcrun's archive", pcrun + "morvanti " + ShellQuoted(bad + ".ZIP"),
         "pcrun: morvanti: cannot open the pack '" + shown + ".ZIP': it is neither"},
        {"pcrun's DIR", pcrun + "appgen " + quoted, "pcrun: appgen: no such directory: '" + shown + "'"},
        {"pcrun's -C", pcrun + "-C " + quoted + " morvanti", "pcrun: cannot enter the directory " + shown + ": "},
        {"pcrun's --text", pcrun + "--text " + ShellQuoted(bad + "/end.txt") + " morvanti",
         "pcrun: option --text: cannot write " + work + "/" + shown + "/end.txt: "},
        {"pcrun's snap", pcrun + "-k " + ShellQuoted("snap:" + bad) + " --text end.txt morvanti",
         "pcrun: option -k: cannot write " + work + "/" + shown + ".txt for snap:" + shown + ": Is a directory"},
        {"pcrun's program", pcrun + quoted, "pcrun: unknown program '" + shown + "'"},
        {"morvanti's PACK", noDisplay + ShellQuoted(std::string(BINARY_DIR) + "/viewer/morvanti") + " " + quoted,
         "morvanti: no such directory or archive: '" + shown + "'"},
        {"morvanti's option", noDisplay + ShellQuoted(std::string(BINARY_DIR) + "/viewer/morvanti") + " -" + quoted,
         "morvanti: unknown argument '-" + shown + "'"},
        {"appgen's DIR", noDisplay + ShellQuoted(std::string(BINARY_DIR) + "/appgen/appgen") + " " + quoted,
         "appgen: no such directory: '" + shown + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string command = "cd " + ShellQuoted(work) + " && " + c.command + " </dev/null >/dev/null 2>" +
                              ShellQuoted(out.Path() + "/stderr");
        int status = std::system(command.c_str());
        // Only failure is asked for, as the status is not the same for every command. The fallback
        // is 0 here, not -1, so that death by a signal fails the check.
        EXPECT_NE(WIFEXITED(status) ? WEXITSTATUS(status) : 0, 0);
        std::string err = Stderr();
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line:\n" << err;
        // The last byte is left out, being the line feed that is allowed. The cast is needed
        // because char may be signed: a UTF-8 byte such as 0xC3 would then be negative and count
        // as a control byte. Writing the bound as i + 1 keeps it right for empty output as well.
        for (size_t i = 0; i + 1 < err.size(); ++i)
            EXPECT_TRUE(static_cast<unsigned char>(err[i]) >= 0x20 && err[i] != 0x7f)
                << "a raw control byte at " << i << " of " << err;
    }
}

// A directory that can be entered but not read (mode 711 for anyone but its owner) would
// list no files; it is refused like one that cannot be entered, with one line and status 1,
// named or as the current directory. The superuser reads it all the same, so a test run as
// root runs the programs as nobody.
TEST_F(PackArgument, ADirectoryThatCannotBeListedGivesOneLine) {
    fs::create_directory(work + "/LOCKED");
    test_support::WriteFile(work + "/LOCKED/ART.ZEN", "art");
    std::string asUser;
    mode_t locked = 0311;  // its owner may write and enter it, not read it
    if (geteuid() == 0) {
        asUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        // For nobody the last digit counts: 1 lets others enter the directory but not read it. The
        // owner's digit has no effect on root.
        locked = 0711;
        // The user nobody has to pass through `root` to reach `work`, so others need the right to
        // enter it.
        ASSERT_EQ(chmod(root.Path().c_str(), 0711), 0);
        // Tries the switch of user on a harmless call first. If setpriv is missing, or nobody
        // can't reach the built programs, the test is skipped rather than failed, and LOCKED has
        // not been closed yet.
        std::string probe = asUser + ShellQuoted(std::string(BINARY_DIR) + "/tools/pcrun/pcrun") +
                            " --version >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "cannot run the programs as the user nobody";
    }
    ASSERT_EQ(chmod((work + "/LOCKED").c_str(), locked), 0);
    // Gives the permissions back when the test body is left, also by a failed ASSERT. Locals go
    // before the fixture's members, so the directory is readable again by the time `root` is
    // destroyed.
    struct Unlock {
        std::string path;
        ~Unlock() { chmod(path.c_str(), 0755); }
    } unlock{work + "/LOCKED"};
    const std::string pcrun = ShellQuoted(std::string(BINARY_DIR) + "/tools/pcrun/pcrun") + " -k 'N Esc' ";
    const std::string morvanti = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                 ShellQuoted(std::string(BINARY_DIR) + "/viewer/morvanti");
    struct Case {
        std::string command;  // run in the work directory
        std::string says;
    };
    // A pack given by name is reported as it was typed; one taken from the current directory is
    // reported by its full path, whether pcrun's -C or the shell's cd led there.
    const Case cases[] = {
        {pcrun + "morvanti LOCKED", "pcrun: morvanti: cannot list 'LOCKED': Permission denied"},
        {pcrun + "-C LOCKED morvanti", "pcrun: morvanti: cannot list '" + work + "/LOCKED': Permission denied"},
        {morvanti + " LOCKED", "morvanti: cannot list 'LOCKED': Permission denied"},
        {"cd LOCKED && " + morvanti, "morvanti: cannot list '" + work + "/LOCKED': Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // sh -c is needed because setpriv starts a single program, while the last case is a cd and
        // a command joined. The outer shell opens the file for standard error before the user
        // changes, so nobody needs no right to write in `out`.
        std::string command = "cd " + ShellQuoted(work) + " && " + asUser + "sh -c " + ShellQuoted(c.command) +
                              " </dev/null >/dev/null 2>" + ShellQuoted(out.Path() + "/stderr");
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        std::string err = Stderr();
        EXPECT_EQ(err, c.says + "\n");
    }
    EXPECT_EQ(Listing(work), std::set<std::string>{"LOCKED"}) << "nothing was written";
}

}  // namespace
