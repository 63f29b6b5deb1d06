// morvanti --png and --print as whole processes: a table of pieces, each compared with the
// viewer's own screen as pcrun shows it (the pieces that scroll page by page through the key
// prompt's scroll-back); --print read back by tmux as an independent reader of SGR; the errors,
// a closed pipe and a file size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frontends/tmux_pane.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/png.h"
#include "tests/support/sauce.h"
#include "tests/support/scratch_directory.h"
#include "tools/gif_writer/gif_writer.h"

namespace {

namespace fs = std::filesystem;
using test_support::PngPicture;
using test_support::ShellQuoted;
using test_support::Slurp;

// Geometry of the text-mode pictures: screen row r covers pixel lines r * 16 to r * 16 + 15, and a
// full row is 720 pixels, 80 columns of 9. The GIF test compares whole pictures and uses neither.
constexpr int kRowPixels = 16, kWidth = 720;

// The status stays -1 when the shell could not be started, a value that neither an exit status nor
// a signal can give.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A shell command's status, standard output and standard error (through a file).
Outcome Shell(const std::string& command, const std::string& errFile) {
    Outcome run;
    // popen hands back standard output alone, so standard error goes through a file. The
    // redirection is glued to the end of the text and binds to the last command in it: in "a | b"
    // it catches b's errors, not a's. A pipeline whose errors all matter must be wrapped in one
    // command, as the bash -c below does.
    FILE* pipe = popen((command + " 2>" + ShellQuoted(errFile)).c_str(), "r");
    if (!pipe) return run;
    char buffer[65536];
    // Read to the end before pclose: a child that still had output to write would otherwise find
    // the pipe closed. Appending by length keeps zero bytes too.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    int status = pclose(pipe);
    // A child killed by a signal gets the shell's own convention, 128 plus the signal, so SIGPIPE
    // (13) would read as 141 and cannot pass for a status of 0, 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read only after pclose has waited for the child, when the error file is complete.
    run.err = Slurp(errFile);
    return run;
}

// Quoted for the shell, so that a build path with blanks stays one word; callers put assignments
// before it and options after it.
std::string Morvanti() { return ShellQuoted(MORVANTI_PATH); }

// Numbered lines, each ending CR LF: line n reads "line NNNNN" in a colour of its own.
std::string NumberedLines(int count) {
    std::string art;
    for (int n = 1; n <= count; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "\x1b[0;%dmline %05d\r\n", 31 + n % 7, n);
        art += line;
    }
    return art;
}

// An encoded GIF of 8x8 tiles in diagonal stripes over a palette of sixteen colours. Pixel (16, 8)
// is 2 + 1 = 3, palette entry (48, 207, 128). A shift by a tile, or two palette entries swapped,
// therefore changes the picture.
std::string Picture(uint16_t width, uint16_t height) {
    gif_writer::Gif gif;
    gif.width = width;
    gif.height = height;
    for (int i = 0; i < 16; ++i)
        gif.globalTable.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), 128});
    gif_writer::Image image;
    image.width = width;
    image.height = height;
    // Pixels go in row by row from the top, width * height of them; the modulo keeps each index
    // inside the sixteen entries.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<uint8_t>((x / 8 + y / 8) % 16));
    gif.blocks.push_back(image);
    gif_writer::Bytes bytes = gif_writer::Encode(gif);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fixture and so a scratch directory of its own. Pieces, pictures and packs all
// live there by bare name, and so does the "stderr" file that the helpers write over at each run;
// the tests that list the directory have to count it in.
class PieceOut : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) {
        // An ASSERT leaves only this helper, which must return void for it. The test is marked as
        // failed, but its body runs on.
        ASSERT_TRUE(test_support::WriteFile(Path(name), bytes));
    }
    // Both names are relative to the scratch directory. The prefix is shell text put in front as
    // it stands, so it must bring its own separator.
    Outcome Png(const std::string& piece, const std::string& out, const std::string& prefix = "") {
        return Shell(prefix + Morvanti() + " --png " + ShellQuoted(Path(piece)) + " " + ShellQuoted(Path(out)),
                     Path("stderr"));
    }
    // Without colours the output can be compared with the screen's text directly. The options go
    // in unquoted, so "" adds no argument and leaves morvanti to its default.
    Outcome Print(const std::string& piece, const std::string& options = "--color=never") {
        return Shell(Morvanti() + " --print " + options + " " + ShellQuoted(Path(piece)), Path("stderr"));
    }

    // The viewer's screen as pcrun shows the piece from a pack of its own: the pages of the key
    // prompt's scroll-back, Home first and then one page further for each PgDn, and the End.
    // A piece that fits (pageDowns -1) has no scroll-back, and any key ends its prompt: its one
    // page is the End too.
    struct Pages {
        // Index i is the page after i presses of PgDn, and texts runs in parallel with it.
        std::vector<PngPicture> pages;  // Home, each PgDn
        PngPicture end;
        std::vector<std::vector<std::string>> texts;  // each page's rows as text
        std::vector<std::string> endText;
    };
    // Drives the viewer once and reads back its snapshots. With pageDowns 1 the keys are "N Enter
    // Home snap:p0 PgDn snap:p1 End snap:end Esc Esc", which leave p0, p1 and end as .png and .txt
    // in the snaps directory. With -1 only p0 is taken, and it serves as the end page as well.
    Pages ViewerPages(const std::string& piece, int pageDowns) {
        Pages result;
        std::string pack = Path("pack"), out = Path("snaps");
        // The pack is emptied for each call so that the list holds this one piece and Enter opens
        // it, not the piece of an earlier case.
        fs::remove_all(pack);
        fs::create_directories(pack);
        fs::create_directories(out);
        fs::copy_file(Path(piece), pack + "/" + piece);
        std::string keys = pageDowns < 0 ? "N Enter snap:p0 Esc Esc" : "N Enter Home snap:p0";
        for (int i = 1; i <= pageDowns; ++i) keys += " PgDn snap:p" + std::to_string(i);
        if (pageDowns >= 0) keys += " End snap:end Esc Esc";
        std::string command = ShellQuoted(PCRUN_PATH) + " -C " + ShellQuoted(pack) + " -k " + ShellQuoted(keys) +
                              " --text " + ShellQuoted(out + "/final.txt") + " morvanti .";  // named: it starts on the piece's own kind
        Outcome run = Shell(command, Path("pcrun.err"));
        // An EXPECT, since an ASSERT does not compile in a function that returns a value.
        EXPECT_EQ(run.status, 0) << run.err;
        // The max makes the loop run once for pageDowns -1, where p0 exists although no PgDn was
        // pressed.
        for (int i = 0; i <= std::max(pageDowns, 0); ++i) {
            PngPicture page;
            EXPECT_TRUE(test_support::ReadPng(out + "/p" + std::to_string(i) + ".png", page));
            result.pages.push_back(page);
            result.texts.push_back(test_support::Lines(Slurp(out + "/p" + std::to_string(i) + ".txt")));
        }
        EXPECT_TRUE(test_support::ReadPng(out + (pageDowns < 0 ? "/p0.png" : "/end.png"), result.end));
        result.endText = test_support::Lines(Slurp(out + (pageDowns < 0 ? "/p0.txt" : "/end.txt")));
        return result;
    }

    ScratchDirectory dir;
};

// Compares one text row of each picture pixel by pixel, glyphs and colours alike. The two row
// numbers count from 0, each in its own picture, so a row far down a long PNG can be held against
// a row of the screen.
bool SameRow(const PngPicture& a, int rowA, const PngPicture& b, int rowB) {
    for (int y = 0; y < kRowPixels; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (a.At(x, rowA * kRowPixels + y) != b.At(x, rowB * kRowPixels + y)) return false;
    return true;
}

// Tests the pixels, not the text: a row of spaces on a coloured background is not black, while one
// on black is, whatever its foreground.
bool BlackRow(const PngPicture& a, int row) {
    for (int y = 0; y < kRowPixels; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (a.At(x, row * kRowPixels + y) != 0) return false;
    return true;
}

// Whole rows only: a picture 80 pixels high has 5.
int RowsOf(const PngPicture& p) { return p.height / kRowPixels; }

// Blank black rows at the bottom of a page's rows 1-24.
int BlankRowsBelow(const PngPicture& page) {
    // Counts upwards from row index 23, leaving out the 25th row, which is the prompt's. The limit
    // of 24 stops the count on a page that is black throughout.
    int blank = 0;
    while (blank < 24 && BlackRow(page, 23 - blank)) ++blank;
    return blank;
}

// Screen rows are padded with spaces and printed lines are not, so the padding goes before the two
// are compared. A row of nothing but spaces becomes the empty string.
std::string RightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every page the viewer shows must be the piece's rows from the page's top on, and the rows
// below the piece's last one black; so must the --print text, row for row.
void ExpectPagesMatch(const PngPicture& png, const std::vector<std::string>& printed, const PngPicture& page,
                      const std::vector<std::string>& text, int top) {
    for (int r = 0; r < 24; ++r) {
        // With top 24, screen row 0 must show piece row 24. For a piece of 5 rows and top 0, rows
        // 0 to 4 are compared and rows 5 to 23 must be black.
        int row = top + r;
        if (row < RowsOf(png)) {
            EXPECT_TRUE(SameRow(png, row, page, r)) << "piece row " << row << ", screen row " << r + 1;
            // The two size checks guard the indexing below them. An ASSERT here ends this page's
            // comparison, not the whole test.
            ASSERT_LT(static_cast<size_t>(row), printed.size());
            ASSERT_LT(static_cast<size_t>(r), text.size());
            EXPECT_EQ(printed[static_cast<size_t>(row)], RightTrimmed(text[static_cast<size_t>(r)])) << "row " << row;
        } else {
            EXPECT_TRUE(BlackRow(page, r)) << "screen row " << r + 1 << " lies below the piece";
        }
    }
}

// One piece and what is known of it beforehand. A rows of -1 skips just the check against a fixed
// number; the PNG, the printed text and the screen are still compared with each other.
struct TextCase {
    const char* name;
    std::string file, bytes;
    int pageDowns = -1;  // how far pcrun pages through the piece; -1 for one that fits
    int rows = -1;       // the rows of the PNG, when the case knows them
    bool printCheck = true;
};

TEST_F(PieceOut, EachPieceIsTheViewersScreenRowForRow) {
    test_support::SauceRecipe ice;
    // Bit 0 of the SAUCE flags asks for iCE colours, in which the blink attribute means a bright
    // background instead.
    ice.flags = 1;
    // The same bytes serve with and without the SAUCE record, so the record alone decides whether
    // code 5 gives bright red and blue backgrounds or blinking text.
    const std::string blinking = "\x1b[0;5;1;33;41m BLINK \x1b[0;44;5m on blue \x1b[0m plain\r\n";
    // The last three bytes are code page 437's double-line corner, bar and corner, so the printed
    // text has to turn them into other characters. This string makes two rows; with two empty ones
    // and a line of text after it, FITS.ANS comes to 5.
    const std::string colourful = "\x1b[0;1;33;44mYellow on blue\x1b[0m and \x1b[7mreverse\x1b[0m\r\n\xC9\xCD\xBB\r\n";
    const TextCase cases[] = {
        {"fits", "FITS.ANS", colourful + "\r\n\r\nthree rows further\r\n", -1, 5},
        {"plain text in the marker's colour", "NOTE.ASC", "a note\r\nwith two lines\r\n", -1, 2},
        {"scrolls", "SCROLLS.ANS", NumberedLines(60), 3, 60},
        {"iCE from SAUCE", "ICE.ANS", test_support::WithSauce(blinking, ice), -1, 1},
        {"iCE without SAUCE: blinking drawn visible", "BLINK.ANS", blinking, -1, 1},
        {"an unhidden SAUCE is text, its flags ignored", "BARE.ANS",
         test_support::WithSauce(blinking,
                                 [&] {
                                     // A copy, so that the shared recipe keeps its end mark for
                                     // the other cases.
                                     auto r = ice;
                                     r.endMark = false;
                                     return r;
                                 }()),
         -1, -1, false},
        {"end mark mid-file", "MARK.ANS", "shown\r\n\x1astill hidden\r\nhidden too\r\n", -1, 1},
        // Its line ends scroll it up twice: row 25 itself is the prompt's.
        {"a last row written to column 80 of row 25", "EDGE.ANS", "top\r\n\x1b[25;1H" + std::string(80, '#'), 1, 25},
        {"10500 rows: the last 10000 kept", "LONG.ANS", NumberedLines(10500), 1, 10023},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file, c.bytes);
        // From the second case on this replaces the picture of the case before, which morvanti
        // allows because a PNG already stands there.
        Outcome run = Png(c.file, "out.png");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        PngPicture png;
        ASSERT_TRUE(test_support::ReadPng(Path("out.png"), png));
        EXPECT_EQ(png.width, kWidth);
        if (c.rows >= 0) {
            EXPECT_EQ(RowsOf(png), c.rows);
        }
        Outcome print = Print(c.file);
        ASSERT_EQ(print.status, 0) << print.err;
        std::vector<std::string> printed = test_support::Lines(print.out);
        // One printed line for each row of the PNG, blank ones included; this lets a single row
        // number index both in the page comparison.
        EXPECT_EQ(printed.size(), static_cast<size_t>(RowsOf(png)));

        Pages pages = ViewerPages(c.file, c.pageDowns);
        // The End page shows the last screen: the piece's last rows, its blank rows left out.
        int kept = RowsOf(png) - (24 - BlankRowsBelow(pages.end));
        // kept is the piece row at the top of the End page. FITS.ANS has 5 rows and leaves 19 of
        // the 24 blank, so kept is 5 - (24 - 19) = 0. A negative value would mean the screen holds
        // more rows than the PNG and would index before its start.
        ASSERT_GE(kept, 0);
        // Each PgDn goes 24 rows further until the End page's top stops it. With 60 rows and one
        // blank row at the end, kept is 60 - 23 = 37, and the pages start at 0, 24, 37 and 37.
        for (size_t i = 0; i < pages.pages.size(); ++i)
            ExpectPagesMatch(png, printed, pages.pages[i], pages.texts[i],
                             std::min<int>(24 * static_cast<int>(i), kept));
        ExpectPagesMatch(png, printed, pages.end, pages.endText, kept);
        fs::remove(Path(c.file));
    }
    // The long piece's first row is the first one kept: 500 scrolled off before it.
    Write("LONG.ANS", NumberedLines(10500));
    std::vector<std::string> printed = test_support::Lines(Print("LONG.ANS").out);
    // 10500 - 10023 = 477 lines are gone from the top, which makes 00478 the first one left.
    ASSERT_EQ(printed.size(), 10023u);
    EXPECT_EQ(printed.front(), "line 00478");
    EXPECT_EQ(printed.back(), "line 10500");
}

TEST_F(PieceOut, AGifIsThePictureTheViewerShows) {
    // With the VBE the viewer shows these sizes in three different modes, 13, 101 and 103 in the
    // tour's table. The first pair spells out its type, and the braces after it take the same one.
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{320, 200}, {640, 480}, {800, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Write("PIC.GIF", Picture(w, h));
        Outcome run = Png("PIC.GIF", "out.png");
        ASSERT_EQ(run.status, 0) << run.err;
        PngPicture png, viewer;
        ASSERT_TRUE(test_support::ReadPng(Path("out.png"), png));
        EXPECT_EQ(png.width, w);
        EXPECT_EQ(png.height, h);
        std::string pack = Path("pack");
        // The picture must be alone in the pack for Enter to open it.
        fs::remove_all(pack);
        fs::create_directories(pack);
        fs::copy_file(Path("PIC.GIF"), pack + "/PIC.GIF");
        // The snap goes beside the --text file: viewer.png.
        Outcome pcrun =
            Shell(ShellQuoted(PCRUN_PATH) + " -C " + ShellQuoted(pack) + " -k 'N Enter snap:viewer Esc Esc' --text " +
                      ShellQuoted(Path("end.txt")) + " morvanti .",
                  Path("pcrun.err"));
        ASSERT_EQ(pcrun.status, 0) << pcrun.err;
        ASSERT_TRUE(test_support::ReadPng(Path("viewer.png"), viewer));
        EXPECT_EQ(viewer.width, png.width);
        EXPECT_EQ(viewer.height, png.height);
        // Compared as a single truth value, so that a difference does not print every pixel of
        // both pictures.
        EXPECT_TRUE(viewer.pixels == png.pixels);
    }
}

// The command is pasted into a shell line unquoted, so blanks in it separate arguments. Status 1
// stands for a piece or an output that cannot be used, 2 for a command line that is wrong in
// itself.
struct ErrorCase {
    const char* name;
    std::string command;  // after the program's name; PIECE and OUT stand for the paths
    int status;
    std::string line;  // standard error, after "morvanti: "
};

TEST_F(PieceOut, WhatCannotBeShownIsOneLineAndNoFile) {
    Write("ART.ANS", "art\r\n");
    Write("SKETCH.RIP", "!|L00000000\r\n");
    Write("HUGE.GIF", Picture(1280, 1024));
    std::string broken = Picture(320, 200);
    // Half of a valid GIF: the header and the palette are whole, and the image data ends early.
    Write("CUT.GIF", broken.substr(0, broken.size() / 2));
    Write("NOTGIF.GIF", "GIF89a\x40\x01\xC8\x00\x00\x00\x00garbage that is no block");
    // Opening a FIFO to read waits for a writer, and none comes here: a morvanti that opened it
    // would hang instead of failing.
    ASSERT_EQ(mkfifo(Path("PIPE.ANS").c_str(), 0600), 0);
    fs::create_directory(Path("FOLDER"));
    const std::string d = dir.Path() + "/";
    const ErrorCase cases[] = {
        {"a missing piece", "--png " + d + "NONE.ANS " + d + "out.png", 1, "no such file: '" + d + "NONE.ANS'"},
        {"a directory", "--png " + d + "FOLDER " + d + "out.png", 1, "'" + d + "FOLDER' is a directory, not a piece"},
        {"a pipe is never opened", "--png " + d + "PIPE.ANS " + d + "out.png", 1,
         "'" + d + "PIPE.ANS' is not a regular file"},
        {"a RIP file", "--png " + d + "SKETCH.RIP " + d + "out.png", 1,
         "'" + d + "SKETCH.RIP': a RIP file is shown by VECTORIX.EXE, an outside program, not by the viewer"},
        {"a GIF too large", "--png " + d + "HUGE.GIF " + d + "out.png", 1,
         "'" + d + "HUGE.GIF': Cannot display the image"},
        {"a GIF cut short", "--png " + d + "CUT.GIF " + d + "out.png", 1,
         "'" + d + "CUT.GIF': Error while reading GIF file"},
        {"no GIF inside", "--png " + d + "NOTGIF.GIF " + d + "out.png", 1,
         "'" + d + "NOTGIF.GIF': Error while reading GIF file"},
        {"a picture to print", "--print " + d + "HUGE.GIF", 1, "'" + d + "HUGE.GIF': Cannot display the image"},
        {"OUT in no directory", "--png " + d + "ART.ANS " + d + "NODIR/out.png", 1,
         "cannot write '" + d + "NODIR/out.png': No such file or directory"},
        {"OUT a directory", "--png " + d + "ART.ANS " + d + "FOLDER", 1,
         "cannot write '" + d + "FOLDER': Is a directory"},
        {"--png without OUT", "--png " + d + "ART.ANS", 2, "usage: morvanti --png PIECE OUT.png"},
        {"--print with two", "--print " + d + "ART.ANS " + d + "ART.ANS", 2,
         "usage: morvanti --print [--color=auto|always|never] PIECE"},
        {"a colour word unknown", "--print --color=sometimes " + d + "ART.ANS", 2,
         "--color= takes auto, always or never, not 'sometimes'"},
        {"--color without --print", "--png --color=always " + d + "ART.ANS " + d + "out.png", 2,
         "--color= goes with --print"},
        {"with a front end", "--terminal --png " + d + "ART.ANS " + d + "out.png", 2,
         "--png shows no screen: it excludes --window and --terminal"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = Shell(Morvanti() + " " + c.command + " </dev/null", Path("stderr"));
        EXPECT_EQ(run.status, c.status);
        // The whole of standard error is compared, so a second line, or a message without the
        // program's name, fails the case.
        EXPECT_EQ(run.err, "morvanti: " + c.line + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(test_support::Exists(Path("out.png")));
    }
    // Nothing was left beside OUT either.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
    // A directory is read in no fixed order, so the names are sorted before the comparison. The
    // "stderr" among them is written by Shell.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"ART.ANS", "CUT.GIF", "FOLDER", "HUGE.GIF", "NOTGIF.GIF", "PIPE.ANS",
                                              "SKETCH.RIP", "stderr"}));
}

TEST_F(PieceOut, OnlyAnEarlierPictureAtOutIsReplacedAndItKeepsItsMode) {
    Write("ART.ANS", "art\r\n");
    ASSERT_EQ(Png("ART.ANS", "old.png").status, 0);
    const std::string picture = Slurp(Path("old.png"));
    // What stands at OUT and is not an earlier picture is kept, whatever it is.
    Write("target.png", "not a picture");
    // The link leads to a file that is no picture either, so both can be checked afterwards: the
    // link must still be a link, and its target must hold its old bytes.
    fs::create_symlink(Path("target.png"), Path("link.png"));
    ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0600), 0);
    Write("notes.txt", "my notes");
    struct Case {
        const char* name;
        std::string out, why;
    } const cases[] = {
        {"a link", "link.png", "it is not a regular file, and only a file is replaced"},
        {"a pipe, never opened", "pipe.png", "it is not a regular file, and only a file is replaced"},
        {"the piece itself", "ART.ANS", "it is the piece itself"},
        {"a file of another kind (the arguments swapped)", "notes.txt",
         "it holds something other than a PNG picture, which is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ART.ANS stays the piece throughout and only the output changes. In the case of the piece
        // itself both arguments name one file, and writing would destroy what is being read.
        Outcome run = Png("ART.ANS", c.out);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "morvanti: cannot write '" + Path(c.out) + "': " + c.why + "\n");
    }
    // The messages alone do not prove that nothing was touched, so each thing that stood at the
    // output is looked at again for its type or its bytes.
    EXPECT_TRUE(fs::is_symlink(Path("link.png")));
    EXPECT_EQ(Slurp(Path("target.png")), "not a picture");
    EXPECT_TRUE(fs::is_fifo(Path("pipe.png")));
    EXPECT_EQ(Slurp(Path("ART.ANS")), "art\r\n");
    EXPECT_EQ(Slurp(Path("notes.txt")), "my notes");

    // An earlier picture is replaced whole, and a private one stays private.
    Write("NEW.ANS", "new\r\nart\r\n");
    // Mode 0600 differs from what a new file gets under a usual umask, so a replacement that took
    // the default mode would show.
    fs::permissions(Path("old.png"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(Png("NEW.ANS", "old.png").status, 0);
    PngPicture png;
    ASSERT_TRUE(test_support::ReadPng(Path("old.png"), png));
    // Two lines of 16 pixels each. The earlier picture had one, so the new height and the changed
    // bytes both show that it was replaced.
    EXPECT_EQ(png.height, 32);
    EXPECT_NE(Slurp(Path("old.png")), picture);
    EXPECT_EQ(fs::status(Path("old.png")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A new file's mode is 0666 less the umask.
    ASSERT_EQ(
        Shell("umask 027; " + Morvanti() + " --png " + ShellQuoted(Path("ART.ANS")) + " " + ShellQuoted(Path("m.png")),
              Path("stderr"))
            .status,
        0);
    // 0666 without the bits of 027 is 0640: read and write for the owner, read for the group. The
    // umask is set in the child shell and leaves the test process as it was.
    EXPECT_EQ(fs::status(Path("m.png")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PieceOut, AFileSizeLimitLeavesNothingAndTheOldFileWhole) {
    // 3000 rows make a picture far larger than the one-row picture already at the output, so the
    // limit is met while the new one is being written.
    Write("LONG.ANS", NumberedLines(3000));
    Write("ART.ANS", "art\r\n");
    ASSERT_EQ(Png("ART.ANS", "out.png").status, 0);
    const std::string old = Slurp(Path("out.png"));
    // Removed so that the listing at the end holds just the long piece, the old picture and the
    // error file.
    fs::remove(Path("ART.ANS"));
    Outcome run = Png("LONG.ANS", "out.png", test_support::UnderFileSizeLimit(20000));
    // Status 1 with the system's text for the error means that the write failed and was reported.
    // Death by the signal that goes with a file size limit would give 128 plus its number.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvanti: cannot write '" + Path("out.png") + "': File too large\n");
    EXPECT_EQ(Slurp(Path("out.png")), old);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // An unfinished file left beside the output would appear here as a fourth name.
    EXPECT_EQ(left, (std::vector<std::string>{"LONG.ANS", "out.png", "stderr"}));
}

TEST_F(PieceOut, PrintIsPlainThroughAPipeAndEndsQuietlyWhenItCloses) {
    Write("LONG.ANS", NumberedLines(10500));
    // Empty options leave the colour choice at auto, and standard output is popen's pipe, not a
    // terminal.
    Outcome piped = Print("LONG.ANS", "");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out.find('\x1b'), std::string::npos) << "auto colours only a terminal";
    // Every coloured line ends with the reset, and nothing but SGR is sent: no cursor move, and
    // not the extra bytes some terminals' own resets carry (screen's SI, xterm's ESC ( B).
    for (const char* term : {"xterm-256color", "screen", "tmux-256color", "linux"}) {
        SCOPED_TRACE(term);
        // The shell returns the status of the last command, so the 0 expected below is head's.
        // morvanti's own status when the pipe closes is checked by the pipefail run after the
        // loop.
        Outcome run = Shell("TERM=" + std::string(term) + " " + Morvanti() + " --print --color=always " +
                                ShellQuoted(Path("LONG.ANS")) + " | head -3",
                            Path("stderr"));
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\x1b["), std::string::npos);
        for (const std::string& line : test_support::Lines(run.out)) {
            // The size check comes first because size() - 4 would wrap round on a shorter line.
            ASSERT_GE(line.size(), 4u);
            EXPECT_EQ(line.substr(line.size() - 4), "\x1b[0m") << line;
            for (size_t at = line.find('\x1b'); at != std::string::npos; at = line.find('\x1b', at + 1))
                EXPECT_EQ(line[at + 1], '[') << line;
            // The shift-in byte is 0x0F and fails here. The cast matters for UTF-8: where char is
            // signed, bytes from 0x80 up are negative and would fail too.
            for (char c : line) EXPECT_TRUE(c == '\x1b' || static_cast<unsigned char>(c) >= 0x20) << line;
        }
    }
    // pipefail is asked of bash because not every sh has it. head leaves after one line with
    // thousands still to come, so morvanti writes into a closed pipe; with pipefail its status
    // becomes the pipeline's, and a death by SIGPIPE would show as 141.
    Outcome head = Shell("bash -c " + ShellQuoted("set -o pipefail; " + Morvanti() + " --print --color=always " +
                                                  ShellQuoted(Path("LONG.ANS")) + " | head -1 >/dev/null"),
                         Path("stderr"));
    EXPECT_EQ(head.status, 0);
    EXPECT_EQ(head.err, "");
}

// The cells of a tmux pane read back from its SGR (capture-pane -e): each cell's glyph and its
// colours, a basic ANSI number 0-15 or 1000 + an entry of the xterm palette.
struct PaneCell {
    // The defaults, 7 on 0, are the pane's plain grey on black. Palette entries are kept from 1000
    // up so that entry 4 (1004) cannot be taken for basic colour 4.
    std::string glyph;
    int fg = 7, bg = 0;
};
std::vector<std::vector<PaneCell>> ReadPane(const std::string& captured) {
    std::vector<std::vector<PaneCell>> rows;
    // Declared outside the loop over the lines: a colour holds across a line's end until another
    // code changes it.
    int fg = 7, bg = 0;
    for (const std::string& line : test_support::Lines(captured)) {
        std::vector<PaneCell> row;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                // A sequence runs from ESC [ to its final letter. Those ending in m set colours;
                // the others are skipped whole and make no cell.
                size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
                std::string params = line.substr(i + 2, end - i - 2);
                if (line[end] == 'm') {
                    std::vector<int> numbers;
                    std::stringstream in(params);
                    for (std::string n; std::getline(in, n, ';');) numbers.push_back(n.empty() ? 0 : std::stoi(n));
                    // ESC [ m without numbers is a reset, the same as ESC [ 0 m.
                    if (numbers.empty()) numbers.push_back(0);
                    for (size_t k = 0; k < numbers.size(); ++k) {
                        int n = numbers[k];
                        // 38;5;n and 48;5;n are one instruction of three numbers, and k steps over
                        // the last two. Otherwise the 44 of 38;5;44 would be read again as a blue
                        // background.
                        if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
                            (n == 38 ? fg : bg) = 1000 + numbers[k + 2];
                            k += 2;
                        } else if (n == 0)
                            fg = 7, bg = 0;
                        else if (n >= 30 && n <= 37)
                            fg = n - 30;
                        else if (n >= 90 && n <= 97)
                            fg = n - 90 + 8;
                        else if (n >= 40 && n <= 47)
                            bg = n - 40;
                        else if (n >= 100 && n <= 107)
                            bg = n - 100 + 8;
                        else if (n == 39)
                            fg = 7;
                        else if (n == 49)
                            bg = 0;
                    }
                }
                i = end + 1;
                continue;
            }
            // The lead byte gives the length of a UTF-8 character. A light shade is E2 96 91, so
            // its lead E2 makes 3 bytes and they go into one cell.
            size_t length = 1;
            auto lead = static_cast<unsigned char>(line[i]);
            if (lead >= 0xF0)
                length = 4;
            else if (lead >= 0xE0)
                length = 3;
            else if (lead >= 0xC0)
                length = 2;
            row.push_back({line.substr(i, length), fg, bg});
            i += length;
        }
        rows.push_back(row);
    }
    return rows;
}

// The VGA's sixteen text colours, in PC order.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Whether a pane colour stands for a PC colour: the same basic ANSI colour, or an entry of the
// xterm palette within a few steps of its VGA shade.
bool Stands(int paneColour, int pcColour) {
    // PC colours number blue 1 and red 4, ANSI the other way round, and cyan and brown are swapped
    // likewise; bit 3 means bright in both. PC 9, bright blue, becomes 4 + 8 = 12.
    constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (paneColour < 16) return paneColour == kPcToAnsi[pcColour & 7] + (pcColour & 8);
    int n = paneColour - 1000;
    int r, g, b;
    // The greys from 232 on rise in steps of 10 from 8: entry 248 is 168, 2 away from the VGA's
    // 0xAA (170).
    if (n >= 232) {
        r = g = b = 8 + 10 * (n - 232);
    } else {
        // Entries from 16 on form a 6x6x6 cube with the levels 0, 95, 135, 175, 215 and 255. Entry
        // 130 is 114 = 3 * 36 + 1 * 6 + 0, so (175, 95, 0), which stands for the VGA's brown (170,
        // 85, 0).
        auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        r = level((n - 16) / 36), g = level((n - 16) / 6 % 6), b = level((n - 16) % 6);
    }
    uint32_t vga = kVga[pcColour];
    return std::abs(r - static_cast<int>(vga >> 16)) <= 16 && std::abs(g - static_cast<int>((vga >> 8) & 0xFF)) <= 16 &&
           std::abs(b - static_cast<int>(vga & 0xFF)) <= 16;
}

TEST_F(PieceOut, PrintInATerminalGivesTheViewersCells) {
    // Colours in all sixteen foregrounds, the eight backgrounds, and iCE's bright ones.
    std::string art = "\x1b[0m";
    // Foreground i % 8 meets background 7 - i % 8, two numbers that are never equal, so each label
    // stays visible. i = 9 gives 0;1;31;46 and the text "#9".
    for (int i = 0; i < 16; ++i)
        art += "\x1b[0;" + std::string(i >= 8 ? "1;" : "") + std::to_string(30 + i % 8) + ";4" +
               std::to_string(7 - i % 8) + "m#" + std::to_string(i);
    // Code 5 asks for the bright backgrounds here, as the SAUCE flag set below turns on iCE
    // colours. The four bytes at the end are code page 437's three shades and its full block.
    art += "\r\n\x1b[0;5;44mbright blue\x1b[0;5;1;31;47m white \x1b[0m\xB0\xB1\xB2\xDB\r\n";
    test_support::SauceRecipe ice;
    ice.flags = 1;
    Write("COLOURS.ANS", test_support::WithSauce(art, ice));
    Outcome pcrun =
        Shell(ShellQuoted(PCRUN_PATH) + " -C " + ShellQuoted(dir.Path()) +
                  " -k 'N F2 A N S Enter snap:piece Esc Esc' --text " + ShellQuoted(Path("end.txt")) + " morvanti",
              Path("pcrun.err"));
    ASSERT_EQ(pcrun.status, 0) << pcrun.err;
    std::vector<std::string> text = test_support::Lines(Slurp(Path("piece.txt")));
    std::vector<std::string> attrs = test_support::Lines(Slurp(Path("piece.attr")));

    // The pane's own type (256 colours), a type of 16, and the default, which colours a terminal.
    for (const char* how : {"--color=always", "--color=always@TERM=xterm", ""}) {
        std::string options = how, term;
        // What follows the @ becomes an env prefix: "--color=always@TERM=xterm" gives "env
        // TERM=xterm " and "--color=always". The prefix must be taken before options is cut short.
        if (size_t at = options.find('@'); at != std::string::npos)
            term = "env " + options.substr(at + 1) + " ", options.resize(at);
        SCOPED_TRACE(how);
        // The sleep keeps the pane's command running after the print is done, so that there is
        // still a pane to capture.
        pc::frontends::Tmux tmux(
            dir.Path(), "'" + term + std::string(MORVANTI_PATH) + " --print " + options + " COLOURS.ANS; sleep 60'");
        ASSERT_TRUE(tmux.Ok());
        // The text waited for stands in the second row, so the capture is not made before printing
        // has got that far.
        ASSERT_TRUE(tmux.WaitFor("bright blue"));
        std::string captured;
        tmux.Run("capture-pane -e -p -t t", &captured);
        std::vector<std::vector<PaneCell>> pane = ReadPane(captured);
        ASSERT_GE(pane.size(), 2u);
        for (int row = 0; row < 2; ++row) {
            // The snapshot's row is UTF-8, where a byte offset is not a column. Split into
            // characters, index i is column i, to match the pane's cells and the attributes.
            std::vector<std::string> glyphs;
            {
                const std::string& t = text[static_cast<size_t>(row)];
                for (size_t i = 0; i < t.size();) {
                    auto lead = static_cast<unsigned char>(t[i]);
                    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                    glyphs.push_back(t.substr(i, length));
                    i += length;
                }
            }
            const std::vector<PaneCell>& cells = pane[static_cast<size_t>(row)];
            for (size_t column = 0; column < cells.size(); ++column) {
                SCOPED_TRACE("row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1));
                // The attribute row has two hex digits for each cell. Digits "1F" at offset column
                // * 2 give foreground 15 and background 1.
                int attr = std::stoi(attrs[static_cast<size_t>(row)].substr(column * 2, 2), nullptr, 16);
                int fg = attr & 15, bg = attr >> 4;  // iCE: bit 7 brightens the background
                // at() throws if the pane's row is longer than the screen's, instead of reading
                // past its end.
                EXPECT_EQ(cells[column].glyph, glyphs.at(column));
                EXPECT_TRUE(Stands(cells[column].fg, fg)) << cells[column].fg << " for " << fg;
                EXPECT_TRUE(Stands(cells[column].bg, bg)) << cells[column].bg << " for " << bg;
            }
            // The pane's row must end at the last character that is not a space, so the expected
            // count is the screen's columns less the spaces at its end, or 0 for a row of spaces
            // alone. The loop above checks only cells that exist; this catches a row that breaks
            // off early.
            EXPECT_EQ(cells.size(),
                      RightTrimmed(text[static_cast<size_t>(row)]).size() > 0
                          ? glyphs.size() -
                                [&] {
                                    size_t blanks = 0;
                                    while (blanks < glyphs.size() && glyphs[glyphs.size() - 1 - blanks] == " ")
                                        ++blanks;
                                    return blanks;
                                }()
                          : 0);
        }
    }
}

}  // namespace
