#include "viewer/ansi_display.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

#include "platform/console.h"
#include "tests/support/sauce.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/colour_text.h"
#include "viewer/settings.h"
#include "viewer/viewer_state.h"

namespace {

namespace fs = std::filesystem;
using pc::machine::Load;

class Ansi : public ViewerTest {
protected:
    // Replaces the base SetUp without calling it, since Fresh starts the viewer itself.
    void SetUp() override { Fresh(); }

    // A fresh machine and interpreter, the screen filled with dots in attribute 07h.
    void Fresh() {
        // Fresh runs many times within one test; without the clear the new bytes would land behind
        // the old ones and the comparison would read a stale copy.
        beyondScreen.clear();
        StartViewer({});
        std::vector<uint8_t> dots(pc::kScreenBytes);
        // A cell is two bytes, the character and then its attribute, hence the step of 2.
        for (size_t i = 0; i < dots.size(); i += 2) {
            dots[i] = '.';
            dots[i + 1] = 0x07;
        }
        pc::CopyToScreen(dots.data());
        for (size_t i = pc::kScreenBytes; i < M().video.text.size(); ++i)
            beyondScreen.push_back(Load(M().video.text[i]));
    }

    // The cast keeps bytes from 80h up, such as DBh, in the range 128 to 255 where char is signed.
    void Feed(std::string_view bytes) {
        for (char ch : bytes) viewer::AnsiPutChar(static_cast<uint8_t>(ch));
    }

    // Text memory past the 80x25 screen: it must stay as the fresh machine left it.
    bool BeyondScreenUntouched() {
        const auto& text = M().video.text;
        // beyondScreen starts at the first byte past the screen, so index i of text memory is
        // compared with i - kScreenBytes of the copy.
        for (size_t i = pc::kScreenBytes; i < text.size(); ++i)
            if (Load(text[i]) != beyondScreen[i - pc::kScreenBytes]) return false;
        return true;
    }

    // A failed ASSERT here leaves this helper, not the test that called it, so a loop around it
    // goes on with its next byte.
    void ExpectCursorValid(const std::string& context) {
        int x = pc::WhereX(), y = pc::WhereY();
        ASSERT_TRUE(x >= 1 && x <= 81 && y >= 1 && y <= 25) << context << " at " << x << "," << y;
        // Column 81 exists only right after a write into the bottom-right cell.
        ASSERT_TRUE(x <= 80 || y == 25) << context;
    }

    std::vector<uint8_t> beyondScreen;
};

// The program's current directory for one test: a temp directory of its own.
class AnsiFiles : public Ansi {
protected:

    // Binary mode and an explicit length put CR, LF, Ctrl-Z and zero bytes into the file
    // unchanged. The temporary stream closes at the end of the statement, so the file is complete
    // before it is shown.
    void Make(const std::string& name, std::string_view bytes) {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Shows the file with a key already typed, so the closing prompt ends at once; gives the
    // virtual milliseconds it took.
    double Show(std::string_view entry) {
        pc::machine::PushKey(M(), ' ', 57);
        int64_t start = pc::machine::NowNs(M());
        viewer::ShowTextArt(entry);
        return static_cast<double>(pc::machine::NowNs(M()) - start) / 1e6;
    }

    // On a fresh machine, the lines fed to the interpreter in the pieces the display reads
    // (255 bytes at most), each ended as the display ends it, then its closing prompt with a
    // key already typed: what showing a file of these lines must leave.
    void FeedAsTheDisplayReadsThem(const std::vector<std::string>& lines) {
        Fresh();
        pc::TextBackground(0);
        pc::ClearScreen();
        for (const std::string& line : lines) {
            for (size_t at = 0; at < line.size(); at += 255) Feed(std::string_view(line).substr(at, 255));
            pc::WriteLine();
        }
        pc::WriteLine();
        pc::machine::PushKey(M(), ' ', 57);
        viewer::PressKeyMarquee();
    }

    // rfind with position 0 can match at the start of the line only, which makes it a test for the
    // prefix.
    std::vector<std::string> SpeakerEvents() const {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind("speaker", 0) == 0) out.push_back(e);
        return out;
    }

    // Must stay declared before dir, which is initialised from its path. The true makes the
    // scratch directory the current one, so plain file names resolve there.
    ScratchDirectory scratch{true};
    const fs::path dir = scratch.Path();
};

// Where the cursor starts, the bytes fed, and the column and row it must end on.
struct CursorCase {
    const char* name;
    int startColumn, startRow;
    std::string bytes;
    int column, row;
};

TEST_F(Ansi, CursorCommandsAndTabStops) {
    // Positions come as row;column, so 5;10H ends at column 10, row 5. Tab stops are the multiples
    // of 8: column 7 goes to 8, 8 to 16, 72 to 80, and 80 stays. In the case of 255 zeros the
    // parameter store is full before the 9 arrives; the number stays 0, which counts as 1, and
    // column 10 becomes 11 rather than 19.
    const CursorCase cases[] = {
        {"H homes", 40, 10, "\x1b[H", 1, 1},
        {"0;0H homes", 40, 10, "\x1b[0;0H", 1, 1},
        {"row then column", 40, 10, "\x1b[5;10H", 10, 5},
        {"f is H", 40, 10, "\x1b[5;10f", 10, 5},
        {"row only", 40, 10, "\x1b[7H", 1, 7},
        {"empty row counts as 1", 40, 10, "\x1b[;5H", 5, 1},
        {"position clamps", 40, 10, "\x1b[30;100H", 80, 25},
        {"huge position clamps", 40, 10, "\x1b[99999;99999H", 80, 25},
        {"up", 10, 10, "\x1b[3A", 10, 7},
        {"up 0 counts as 1", 10, 10, "\x1b[0A", 10, 9},
        {"up empty counts as 1", 10, 10, "\x1b[A", 10, 9},
        {"up stops at row 1", 10, 3, "\x1b[9A", 10, 1},
        {"down", 10, 10, "\x1b[B", 10, 11},
        {"down stops at row 25", 10, 10, "\x1b[99B", 10, 25},
        {"forward stops at column 80", 78, 4, "\x1b[5C", 80, 4},
        {"huge forward stops at column 80", 10, 4, "\x1b[99999C", 80, 4},
        {"back stops at column 1", 3, 4, "\x1b[5D", 1, 4},
        {"only the first number counts", 10, 10, "\x1b[2;7C", 12, 10},
        {"restore before any save stays", 30, 12, "\x1b[u", 30, 12},
        {"save and restore", 1, 1, "\x1b[5;6H\x1b[s\x1b[20;70H\x1b[u", 6, 5},
        {"J homes whatever its parameters", 30, 12, "\x1b[2J", 1, 1},
        {"K keeps the cursor", 30, 12, "\x1b[K", 30, 12},
        {"unknown final does nothing", 30, 12, "\x1b[5a", 30, 12},
        {"final letters are case-sensitive", 30, 12, "\x1b[5h", 30, 12},
        {"parameters past 255 are dropped", 10, 10, "\x1b[" + std::string(255, '0') + "9C", 11, 10},
        {"tab from column 1", 1, 5, "\t", 8, 5},
        {"tab from column 7", 7, 5, "\t", 8, 5},
        {"tab from a stop", 8, 5, "\t", 16, 5},
        {"tab from column 15", 15, 5, "\t", 16, 5},
        {"tab to the last stop", 72, 5, "\t", 80, 5},
        {"tab from column 79", 79, 5, "\t", 80, 5},
        {"tab from column 80 stays", 80, 5, "\t", 80, 5},
        {"form feed homes", 30, 12, "\f", 1, 1},
        {"line feed keeps the column", 30, 12, "\n", 30, 13},
    };
    for (const CursorCase& c : cases) {
        // "restore before any save" depends on this: a position saved by an earlier case would
        // otherwise be restored.
        Fresh();
        pc::GotoXY(c.startColumn, c.startRow);
        Feed(c.bytes);
        EXPECT_EQ(pc::WhereX(), c.column) << c.name;
        EXPECT_EQ(pc::WhereY(), c.row) << c.name;
        // State 0 means no sequence is open; other tests here see 1 after ESC and 2 after ESC [.
        // The parameters must be gone as well, or they would run into the next sequence.
        EXPECT_EQ(viewer::Ansi().ansiState, 0) << c.name;
        EXPECT_TRUE(viewer::Ansi().ansiParams.empty()) << c.name;
    }
}

struct ScreenCase {
    const char* name;
    int startColumn, startRow;
    std::string bytes;
    int row;
    std::string rowText;  // the whole row, or its start
};

TEST_F(Ansi, WhatCommandsAndStrayCharactersLeaveOnTheScreen) {
    const std::string dots(80, '.');
    const std::string blanks(80, ' ');
    // Dots at the end of an expected text prove that nothing more was written: after "AB", LF and
    // "C" the cursor was in column 3, so row 2 reads "..C.". A control character inside a sequence
    // ends it without being carried out, which is why Q stays on row 1. The literal with two ESCs
    // is split because A and B are hex digits and would be read as part of the escape.
    const ScreenCase cases[] = {
        {"2J clears the screen", 30, 12, "\x1b[2J", 12, blanks},
        {"J clears the screen", 30, 12, "\x1b[J", 25, blanks},
        {"0J clears the screen", 30, 12, "\x1b[0J", 1, blanks},
        {"form feed clears the screen", 30, 12, "\f", 12, blanks},
        {"K clears to the end of the row", 5, 3, "\x1b[K", 3, "...." + std::string(76, ' ')},
        {"1K clears to the end of the row", 5, 3, "\x1b[1K", 3, "...." + std::string(76, ' ')},
        {"K leaves other rows", 5, 3, "\x1b[K", 4, dots},
        {"question mark ends the sequence", 1, 1, "\x1b[?7h", 1, "7h."},
        {"ESC and any other character vanish", 1, 1, "\x1bxAB", 1, "AB."},
        {"ESC ESC vanish", 1, 1, "\x1b\x1b" "AB", 1, "AB."},
        {"unknown final is dropped", 1, 1, "\x1b[5zQ", 1, "Q."},
        {"control character ends the sequence", 1, 1, "\x1b[5\nQ", 1, "Q."},
        {"text is shown", 1, 1, "Hi \xDB", 1, "Hi \xDB."},
        {"backspace", 1, 1, "AB\bC", 1, "AC."},
        {"carriage return", 1, 1, "AB\rC", 1, "CB."},
        {"bell shows nothing", 1, 1, "A\aB", 1, "AB."},
        {"line feed goes down in the same column", 1, 1, "AB\nC", 2, "..C."},
        {"row 80 wraps", 80, 1, "AB", 2, "B."},
    };
    for (const ScreenCase& c : cases) {
        Fresh();
        pc::GotoXY(c.startColumn, c.startRow);
        Feed(c.bytes);
        EXPECT_EQ(Row(c.row).substr(0, c.rowText.size()), c.rowText) << c.name;
    }
}

TEST_F(Ansi, ClearsUseTheCurrentAttribute) {
    // Blue is 1 in the PC's order, so 44 turns 07h into 17h, and the clear fills the screen with
    // that.
    Feed("\x1b[44m\x1b[2J");
    EXPECT_EQ(Attr(40, 20), 0x17);
    pc::GotoXY(70, 3);
    Feed("\x1b[31m\x1b[K");
    // Column 69 lies left of the cursor and keeps 17h; from column 70 on the clear uses the new
    // red foreground, 14h.
    EXPECT_EQ(Attr(69, 3), 0x17);
    EXPECT_EQ(Attr(70, 3), 0x14);
    Feed("\x1b[42m\f");
    EXPECT_EQ(Attr(1, 1), 0x24);
}

// The attribute set before the bytes are fed, and the one expected afterwards.
struct RenditionCase {
    const char* name;
    uint8_t before;
    std::string bytes;
    uint8_t after;
};

TEST_F(Ansi, GraphicRendition) {
    // Attribute bits are blink (80h), background (70h), intensity (08h) and foreground (07h). For
    // 7, 1Eh loses its intensity and becomes 16h, then the two colours change places: 61h. With
    // blink set, 9Eh gives E1h. 65567 is 65536 + 31, so a number cut to 16 bits would show up as a
    // red foreground.
    std::vector<RenditionCase> cases = {
        {"empty is 0", 0x1E, "\x1b[m", 0x07},
        {"0 resets", 0xFF, "\x1b[0m", 0x07},
        {"bright yellow on blue", 0x07, "\x1b[1;33;44m", 0x1E},
        {"7 clears intensity and swaps", 0x1E, "\x1b[7m", 0x61},
        {"7 keeps blink", 0x9E, "\x1b[7m", 0xE1},
        {"1 sets intensity", 0x07, "\x1b[1m", 0x0F},
        {"5 sets blink", 0x07, "\x1b[5m", 0x87},
        {"43 brown background", 0x07, "\x1b[43m", 0x67},
        {"47 grey background", 0x07, "\x1b[47m", 0x77},
        {"foreground keeps intensity, background and blink", 0xFF, "\x1b[30m", 0xF8},
        {"background keeps the rest", 0xFF, "\x1b[40m", 0x8F},
        {"4 changes nothing", 0x1E, "\x1b[4m", 0x1E},
        {"39 changes nothing", 0x1E, "\x1b[39m", 0x1E},
        {"49 changes nothing", 0x1E, "\x1b[49m", 0x1E},
        {"values are applied in order", 0x07, "\x1b[1;0;32m", 0x02},
        {"a trailing semicolon adds nothing", 0x07, "\x1b[1;m", 0x0F},
        {"an empty first value resets", 0x1E, "\x1b[;1m", 0x0F},
        {"leading zeros", 0x07, "\x1b[0031m", 0x04},
        {"a value past 32767 changes nothing", 0x07, "\x1b[65567m", 0x07},
    };
    // ANSI colour order against the PC's: black red green brown blue magenta cyan grey.
    const uint8_t pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // ANSI 1 is red, which is 4 on the PC: 31 turns 70h into 74h, and 41 turns 07h into 47h.
    for (int i = 0; i < 8; ++i) {
        cases.push_back({"foreground", 0x70, "\x1b[3" + std::to_string(i) + "m",
                         static_cast<uint8_t>(0x70 | pcColour[i])});
        cases.push_back({"background", 0x07, "\x1b[4" + std::to_string(i) + "m",
                         static_cast<uint8_t>(0x07 | pcColour[i] << 4)});
    }
    for (const RenditionCase& c : cases) {
        Fresh();
        pc::SetTextAttr(c.before);
        Feed(c.bytes);
        // substr(1) drops the ESC, so a failure message prints the sequence instead of sending it
        // to the terminal.
        EXPECT_EQ(pc::TextAttr(), c.after) << c.name << " " << c.bytes.substr(1);
    }
}

TEST_F(Ansi, TextTakesTheCurrentAttribute) {
    // Red 4 with intensity 8 makes Ch, and green 2 as background makes 2Ch; the 0 before G brings
    // back 07h.
    Feed("\x1b[1;31;42mR\x1b[0mG");
    EXPECT_EQ(Char(1, 1), 'R');
    EXPECT_EQ(Attr(1, 1), 0x2C);
    EXPECT_EQ(Attr(2, 1), 0x07);
}

TEST_F(Ansi, BottomRightCellNeitherWrapsNorScrolls) {
    pc::GotoXY(1, 1);
    Feed("top");
    pc::GotoXY(1, 25);
    // 79 letters and the Z fill the row exactly. "top" still on row 1 shows that the write into
    // the last cell did not scroll.
    Feed(std::string(79, 'a') + "Z");
    EXPECT_EQ(Char(80, 25), 'Z');
    EXPECT_EQ(Row(1).substr(0, 4), "top.");
    EXPECT_EQ(pc::WhereX(), 81);
    EXPECT_EQ(pc::WhereY(), 25);
    // The cursor stands past the window's right edge, yet the window itself must still be 80
    // columns wide.
    EXPECT_EQ(pc::WindowRight(), 80);

    // At column 81 nothing can move the cursor back into a valid cell but a line end or a
    // relative move.
    Feed("\t\x1b[s\x1b[u\x1b[K\x1b[3A");
    EXPECT_EQ(pc::WhereX(), 81);
    EXPECT_EQ(pc::WhereY(), 25);

    // The line end scrolls exactly once: an 80-character last row leaves no empty row.
    pc::WriteChar(13);
    pc::WriteChar(10);
    // One scroll moves the full row from 25 to 24 and pushes "top" off the screen, so row 1 now
    // holds the dots of the old row 2. A second scroll would leave the letters on row 23.
    EXPECT_EQ(Row(24), std::string(79, 'a') + "Z");
    EXPECT_EQ(Row(1).substr(0, 4), "....");
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_TRUE(BeyondScreenUntouched());
}

TEST_F(Ansi, EightyCharactersOnAnyOtherRowWrapAndLeaveAnEmptyRow) {
    pc::GotoXY(1, 10);
    // Above the bottom row the 80th character wraps at once, to column 1 of row 11. The line end
    // then moves on to row 12 and row 11 stays empty.
    Feed(std::string(80, 'b'));
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 11);
    pc::WriteChar(13);
    pc::WriteChar(10);
    EXPECT_EQ(pc::WhereY(), 12);
}

TEST_F(Ansi, PrintableAtColumn81ShowsOnTheNewBottomRow) {
    pc::GotoXY(80, 25);
    // Z leaves the cursor at column 81. Q then has to wrap first, which scrolls Z up to row 24 and
    // puts Q at the start of row 25.
    Feed("ZQ");
    EXPECT_EQ(Char(80, 24), 'Z');
    EXPECT_EQ(Char(1, 25), 'Q');
    EXPECT_EQ(pc::WhereX(), 2);
    EXPECT_TRUE(BeyondScreenUntouched());
}

TEST_F(Ansi, MovesFromColumn81StayInsideTheScreen) {
    // The start fields are left at 0 because the loop puts the cursor at column 81 itself. Results
    // are held to the screen: forward gives 80, and back by 2 gives 79.
    const CursorCase cases[] = {
        {"forward", 0, 0, "\x1b[C", 80, 25},
        {"back", 0, 0, "\x1b[2D", 79, 25},
        {"position", 0, 0, "\x1b[3;4H", 4, 3},
        {"backspace", 0, 0, "\b", 80, 25},
    };
    for (const CursorCase& c : cases) {
        Fresh();
        pc::GotoXY(80, 25);
        // The write is what brings the cursor to column 81, so the setup is checked before the
        // case's own bytes are fed.
        Feed("Z");
        ASSERT_EQ(pc::WhereX(), 81);
        Feed(c.bytes);
        EXPECT_EQ(pc::WhereX(), c.column) << c.name;
        EXPECT_EQ(pc::WhereY(), c.row) << c.name;
    }
}

TEST_F(Ansi, WriteLineEndsTheLineThroughTheConsole) {
    pc::SetTextAttr(0x1E);
    pc::GotoXY(20, 3);
    // The reset sequence takes no room on the row; the line end alone moves the cursor from column
    // 20, row 3 to column 1, row 4.
    viewer::AnsiWriteLine("\x1b[0m");
    EXPECT_EQ(pc::TextAttr(), 0x07);
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 4);
    // The line end is no part of an open sequence.
    viewer::AnsiWriteLine("\x1b[1");
    EXPECT_EQ(viewer::Ansi().ansiState, 2);
    EXPECT_EQ(viewer::Ansi().ansiParams, "1");
}

TEST_F(Ansi, HostileStreamsKeepTheCursorOnTheScreen) {
    // Weighted towards the bytes that steer the interpreter, so sequences actually form.
    const std::string steering = "\x1b[;0123456789HfABCDJKmsu\t\f\b\r\n\a?Z";
    // A fixed seed gives the same bytes on every run, so the run and byte number in a failure
    // message can be reproduced.
    std::mt19937 random(1234);
    for (int run = 0; run < 20; ++run) {
        Fresh();
        for (int i = 0; i < 20000; ++i) {
            // The two low bits choose the source: three draws in four take a steering byte, and
            // the rest take bits 8 to 15 as they are. For example 4100h has both low bits clear
            // and gives 41h, an A.
            uint32_t r = random();
            uint8_t ch = (r & 3) ? static_cast<uint8_t>(steering[(r >> 2) % steering.size()])
                                 : static_cast<uint8_t>(r >> 8);
            viewer::AnsiPutChar(ch);
            ExpectCursorValid("run " + std::to_string(run) + " byte " + std::to_string(i));
            // Checked after each byte, because a long row of digits without a final letter would
            // otherwise grow the parameters without limit.
            ASSERT_LE(viewer::Ansi().ansiParams.size(), 255u);
        }
        EXPECT_TRUE(BeyondScreenUntouched()) << run;
        EXPECT_EQ(pc::WindowRight(), 80);
    }
}

TEST_F(AnsiFiles, ShowsLinesAndEndsWithThePrompt) {
    // The entry passed to Show pads the name with blanks to eight characters before the dot, while
    // the file on disk has none.
    Make("ART.ANS", "\x1b[1;31mRed\r\nplain\r\n");
    pc::SetTextAttr(0x1E);
    Show("ART     .ANS");
    EXPECT_EQ(Row(1).substr(0, 4), "Red ");
    // The display turns 1Eh into 0Eh before the text starts; 1;31 then gives red with intensity,
    // 0Ch.
    EXPECT_EQ(Attr(1, 1), 0x0C);
    EXPECT_EQ(Row(2).substr(0, 6), "plain ");
    // Background black, foreground kept, for the clearing.
    EXPECT_EQ(Attr(40, 10), 0x0E);
    EXPECT_EQ(Row(3), std::string(80, ' '));
    EXPECT_EQ(Char(8, 25), 0xF0);  // the first frame of the key prompt
    // The prompt has taken the key that Show typed beforehand.
    EXPECT_FALSE(pc::machine::KeyWaiting(M()));
}

TEST_F(AnsiFiles, LineEndsAndTheEndOfFileMark) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;  // starts of rows 1, 2, ...
    };
    // With bare LFs the column carries on: C lands in column 3 of row 2 and E in column 5 of row
    // 3. The literals are split after Ctrl-Z because the C that follows is a hex digit.
    const Case cases[] = {
        {"CR LF lines", "AB\r\nCD\r\n", {"AB ", "CD ", "  "}},
        {"LF only lines go down in the same column", "AB\nCD\nEF", {"AB  ", "  CD ", "    EF "}},
        {"a lone CR ends a line", "AB\rCD", {"AB ", "CD "}},
        {"nothing after Ctrl-Z", "AB\x1a" "CD\r\nEF", {"AB ", "  "}},
        {"Ctrl-Z on a line of its own", "AB\r\n\x1a" "CD", {"AB ", "  "}},
        {"empty lines", "\r\n\r\nAB", {"  ", "  ", "AB "}},
        {"a long line wraps", std::string(85, 'x'), {std::string(80, 'x'), "xxxxx "}},
    };
    for (const Case& c : cases) {
        Fresh();
        Make("LINES.TXT", c.bytes);
        Show("LINES   .TXT");
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(Row(static_cast<int>(r) + 1).substr(0, c.rows[r].size()), c.rows[r])
                << c.name << " row " << r + 1;
    }
}

TEST_F(AnsiFiles, PausesAfterEveryPieceAtTheChosenSpeed) {
    std::string lines25;
    for (int i = 0; i < 25; ++i) lines25 += "line\r\n";
    struct Case {
        const char* name;
        uint8_t speed;
        std::string bytes;
        double ms;
    };
    // A piece is a line, or at most 255 characters of a longer one. 300 characters make pieces of
    // 255 and 45, so two pauses of 75 ms, 150 ms in all. Lines holding nothing but escape
    // sequences pause too, though they show no text, while empty lines do not.
    const Case cases[] = {
        {"25 lines at SLOW", 2, lines25, 25 * 75},
        {"empty lines add nothing", 2, "\r\n\r\n" + lines25 + "\r\n", 25 * 75},
        {"25 lines at MEDiUM", 1, lines25, 25 * 20},
        {"25 lines at FAST", 0, lines25, 0},
        {"300 characters are two pieces", 2, std::string(300, 'w') + "\r\n", 2 * 75},
        {"255 characters are one piece", 2, std::string(255, 'w'), 75},
        {"escape sequences count as characters", 2, "\x1b[2J\r\n\x1b[m", 2 * 75},
    };
    for (const Case& c : cases) {
        Fresh();
        viewer::Settings().DisplaySpeed = c.speed;
        Make("PACE.ANS", c.bytes);
        EXPECT_DOUBLE_EQ(Show("PACE    .ANS"), c.ms) << c.name;
    }
}

TEST_F(AnsiFiles, LinesAcrossTheReadBufferStayWhole) {
    // 21843 short lines end at byte 65529, so the next lines straddle 64 KiB.
    std::string bytes;
    for (int i = 0; i < 21843; ++i) bytes += "x\r\n";
    // The 16-character line starts at byte 65529, so its first 7 bytes lie before the 64 KiB mark
    // and the rest after it.
    bytes += "0123456789ABCDEF\r\n" + std::string(300, 'w') + "\r\nend";
    viewer::Settings().DisplaySpeed = 2;
    Make("BIG.TXT", bytes);
    // One pause for each short line, one for the 16 characters, two for the 300 and one for "end",
    // at 75 ms a pause.
    EXPECT_DOUBLE_EQ(Show("BIG     .TXT"), (21843 + 1 + 2 + 1) * 75.0);
    EXPECT_EQ(Row(18).substr(0, 17), "0123456789ABCDEF ");
    // The 300 letters run on over rows 19 to 22 as three full rows and 60 more, so the cut at 255
    // characters must not break the line.
    EXPECT_EQ(Row(19), std::string(80, 'w'));
    EXPECT_EQ(Row(22).substr(0, 61), std::string(60, 'w') + " ");
    EXPECT_EQ(Row(23).substr(0, 4), "end ");
}

TEST_F(AnsiFiles, StateCarriesFromOneFileToTheNext) {
    // Ends inside a sequence: ESC [ and the digit 3 are kept, and the 1 that opens the next file
    // completes the number 31.
    Make("ONE.ANS", "one\x1b[3");
    Make("TWO.ANS", "1;44mX");
    Show("ONE     .ANS");
    EXPECT_EQ(viewer::Ansi().ansiState, 2);
    Show("TWO     .ANS");
    EXPECT_EQ(Char(1, 1), 'X');
    // The sequence 31;44 finished in the second file: red on blue, with the intensity that
    // the prompt's last colour (dark grey) left behind.
    EXPECT_EQ(Attr(1, 1), 0x1C);
    // Each display sets the background to black; the foreground carries over.
    Make("THREE.ANS", "Y\x1b");
    Show("THREE   .ANS");
    // The foreground is the 8 the prompt left, not the red of the file before it.
    EXPECT_EQ(Attr(1, 1), 0x08);
    EXPECT_EQ(viewer::Ansi().ansiState, 1);
    // The ESC that ended the last file takes the q with it, so Z is the first character shown.
    Make("FOUR.ANS", "qZ");
    Show("FOUR    .ANS");
    EXPECT_EQ(Row(1).substr(0, 2), "Z ");
}

TEST_F(AnsiFiles, AFileThatCannotBeOpenedGivesAMessageAndTheTones) {
    // A directory with a fitting name must fail in the same way as a missing file.
    fs::create_directory(dir / "SUB.ANS");
    for (const char* entry : {"GONE    .ANS", "SUB     .ANS"}) {
        Fresh();
        log.clear();
        pc::machine::PushKey(M(), ' ', 57);
        int64_t start = pc::machine::NowNs(M());
        viewer::ShowTextArt(entry);
        EXPECT_EQ(Row(1).substr(0, 26), "File not found, try again ") << entry;
        EXPECT_EQ(Row(2), std::string(80, ' ')) << entry;
        // The three tones follow one another without an "off" between them; a single one ends the
        // last.
        EXPECT_EQ(SpeakerEvents(), (std::vector<std::string>{"speaker on 660", "speaker on 880",
                                                              "speaker on 440", "speaker off"}))
            << entry;
        EXPECT_EQ(pc::machine::NowNs(M()) - start, 225'000'000) << entry;
        // No prompt ran: the key is still there for the shell.
        EXPECT_TRUE(pc::machine::KeyWaiting(M())) << entry;
    }
}

// A SAUCE record that asks for iCE colours turns the blink off from the first line to the end
// of the prompt; the record after the end mark is never shown. Without an end mark the record
// is shown as text and its flag is not taken.
TEST_F(AnsiFiles, AnIcePieceHasTheBlinkOffUntilItsPromptEnds) {
    test_support::SauceRecipe ice;
    ice.flags = 0x01;
    // Blink and a blue background turn 07h into 97h. The byte in text memory is the same with the
    // blink on or off; only the machine's switch differs, so the attribute check below holds for
    // all four cases.
    const std::string art = "\x1b[0m\x1b[5;44m bright \x1b[0m\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> blink;  // the blink events of the showing
        bool recordShown = false;
    };
    test_support::SauceRecipe iceWithoutEndMark = ice;
    iceWithoutEndMark.endMark = false;
    // An empty blink list means the switch was never touched. WithSauce(art, {}) uses the default
    // recipe, whose flags are 0.
    const Case cases[] = {
        {"flag set", test_support::WithSauce(art, ice), {"off", "on"}},
        {"flag clear", test_support::WithSauce(art, {}), {}},
        {"no record", art, {}},
        {"flag set without the end mark", test_support::WithSauce(art, iceWithoutEndMark), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Make("ICE.ANS", c.bytes);
        bool blinkAtThePrompt = true;
        // Runs when the program finds no key waiting, which here is at the prompt: it notes the
        // switch at that moment and then types the key that ends the prompt. Show would not do, as
        // it types its key beforehand.
        M().hooks.keyboardEmpty = [&] {
            blinkAtThePrompt = M().video.blinkEnabled.load();
            pc::machine::PushKey(M(), ' ', 57);
        };
        viewer::ShowTextArt("ICE     .ANS");
        // The hook holds a reference to a variable of this loop pass and must not outlive it.
        M().hooks.keyboardEmpty = nullptr;
        // Blinking is expected at the prompt exactly when the case lists no blink events.
        EXPECT_EQ(blinkAtThePrompt, c.blink.empty());
        EXPECT_TRUE(M().video.blinkEnabled.load()) << "blinking is back once the piece ends";
        EXPECT_EQ(EventsOf("blink"), c.blink);
        EXPECT_EQ(Row(1).substr(0, 9), " bright  ");
        EXPECT_EQ(Attr(2, 1), 0x97);
        if (c.recordShown) {
            EXPECT_EQ(Row(2).substr(0, 17), "SAUCE00Test piece");
            // The record's text fills rows below the art, so the check for empty rows does not
            // apply.
            continue;
        }
        // Stops at row 24 because the prompt draws on row 25.
        for (int row = 2; row <= 24; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << "row " << row;
    }
}

TEST_F(AnsiFiles, RandomBytesShowWithoutHarm) {
    std::mt19937 random(99);
    std::string bytes(256 * 1024, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random());
        if (b == 26) b = 27;  // an early end-of-file mark would hide the rest
    }
    Make("NOISE.BIN", bytes);
    Show("NOISE   .BIN");
    ExpectCursorValid("after the file");
    EXPECT_TRUE(BeyondScreenUntouched());
    EXPECT_EQ(pc::WindowRight(), 80);
}

// The display takes a piece's glyphs and parameters in runs; what it leaves must be what the
// same characters leave given one by one to AnsiPutChar: every byte of text memory, the
// cursor, the attribute and the interpreter, with sequences cut by line ends and by the
// 255-character pieces of long lines.
TEST_F(AnsiFiles, RunsLeaveWhatSingleCharactersLeave) {
    struct Outcome {
        std::vector<uint8_t> text;
        int column = 0, row = 0;
        uint8_t attr = 0, state = 0;
        std::string params;
        bool operator==(const Outcome&) const = default;
    };
    auto outcome = [&] {
        Outcome o;
        for (const auto& b : M().video.text) o.text.push_back(Load(b));
        o.column = pc::WhereX();
        o.row = pc::WhereY();
        o.attr = pc::TextAttr();
        o.state = viewer::Ansi().ansiState;
        o.params = viewer::Ansi().ansiParams;
        return o;
    };
    // Sequences of every kind (homes and clears rare, so that the bottom rows are reached),
    // stray escapes and controls, runs of letters, and whole 80-column rows as text art is
    // drawn, which end on the bottom-right cell. Every other file is shown at MEDiUM, where a
    // line is read in pieces of 255 that cut sequences and runs; at FAST a line is read whole
    // up to 4096 characters, and some lines are longer.
    const std::string finals = "mmmmmmCCCCABDsuKHfJ?x";
    const std::string controls = "\t\f\b\n\a\x01\x1b";
    std::mt19937 random(2718);
    auto sequence = [&] {
        std::string s = "\x1b[";
        for (uint32_t n = random() % 8; n > 0; --n) s += ";0123456789"[random() % 11];
        return s + finals[random() % finals.size()];
    };
    for (int file = 0; file < 40; ++file) {
        std::vector<std::string> lines;
        for (int n = 1 + static_cast<int>(random() % 80); n > 0; --n) {
            std::string line;
            uint32_t kind = random() % 8;
            if (kind == 1) line = std::string(80, 'r');
            size_t length = kind == 0 ? (file % 5 == 0 ? 4000 : 200) + random() % 400 : kind == 1 ? 0 : random() % 90;
            while (line.size() < length) {
                uint32_t r = random() % 16;
                if (r < 3) line += sequence();
                else if (r < 4) line += controls[random() % controls.size()];
                else if (r < 5 && random() % 8 == 0)  // past the 255 characters a sequence keeps
                    line += "\x1b[" + std::string(200 + random() % 100, ';') + "1;5;7m";
                else line += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26));
            }
            lines.push_back(line);
        }
        // Some files end inside a sequence longer than the parameters kept.
        if (file % 4 == 0) lines.push_back("\x1b[" + std::string(300, '5'));
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";

        Fresh();
        viewer::Settings().DisplaySpeed = file % 2;
        Make("RUNS.ANS", bytes);
        Show("RUNS    .ANS");
        Outcome shown = outcome();

        FeedAsTheDisplayReadsThem(lines);
        EXPECT_TRUE(shown == outcome()) << "file " << file;
        EXPECT_LE(shown.params.size(), 255u) << "file " << file;
    }
}

// Dense colour art uses a few colour changes again and again, and the display remembers what
// each did; a change met again must do what it did the first time, whatever the attribute is
// now: those that swap the colours (7), ignored numbers, empty and trailing parameters, and
// the longest that are remembered (eight bytes after ESC [) beside longer ones.
TEST_F(AnsiFiles, ColourChangesMetAgainDoWhatTheyDidFirst) {
    const char* changes[] = {"\x1b[7m",      "\x1b[1;7m",     "\x1b[0;7;31m", "\x1b[m",        "\x1b[;m",
                             "\x1b[31;m",    "\x1b[99m",      "\x1b[1;33;42m", "\x1b[5;47m",    "\x1b[0;1;5m",
                             "\x1b[34m",     "\x1b[0;36;40m", "\x1b[1;37;44m", "\x1b[0;1;37;41m", "\x1b[00032m",
                             "\x1b[7;7m",    "\x1b[40;1m",    "\x1b[32767m",   "\x1b[1;32;45;7m"};
    std::mt19937 random(31);
    std::vector<std::string> lines;
    for (int row = 0; row < 60; ++row) {
        std::string line;
        for (int column = 0; column < 79;) {
            line += changes[random() % std::size(changes)];
            for (uint32_t n = 1 + random() % 2; n > 0 && column < 79; --n, ++column) line += "\xB0\xB1\xDB"[random() % 3];
        }
        lines.push_back(line);
    }
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    auto screen = [&] {
        std::vector<uint8_t> text;
        for (const auto& b : M().video.text) text.push_back(Load(b));
        return std::make_tuple(text, pc::WhereX(), pc::WhereY(), pc::TextAttr());
    };

    Fresh();
    Make("DENSE.ANS", bytes);
    Show("DENSE   .ANS");
    auto shown = screen();

    FeedAsTheDisplayReadsThem(lines);
    EXPECT_TRUE(shown == screen());
}

}  // namespace
