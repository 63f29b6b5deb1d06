/*
 * Feeds short ANSI drawings to ReadAnsiSource and checks the 80 by 25 text screen it fills, stored
 * as pairs of character and attribute bytes. One table names a single cell to look at after each
 * drawing, which is enough to show where the cursor went and which colours were in force. The
 * other holds drawings that must be refused, with the message that has to say where. Each case
 * starts from zeroed cells and an empty error, so no case depends on another.
 */
#include "tools/screens/ansi_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct CellCase {
    const char* name;
    // A std::string and not a C string, so that a drawing can contain byte 0.
    std::string source;
    // Both count from 1, as the cursor position sequence does.
    int col, row;
    uint8_t ch, attr;
};

TEST(AnsiSource, LeavesTheCellsTheDrawingAsks) {
    // ANSI numbers colours with red as 1 and blue as 4, the attribute byte the other way round: 31
    // gives 0x04, and 44;33 gives background 1 and foreground 6, 0x16. Bold adds 8 to the
    // foreground. In the byte 26 case, the line feeds and the x behind that byte would fail as
    // drawing below row 25 if they were read.
    const CellCase cases[] = {
        {"text starts top left in grey on black", "A", 1, 1, 'A', 0x07},
        {"cells not drawn are grey blanks", "A", 2, 1, ' ', 0x07},
        {"colours follow the text screen's order", "\x1b[31mR", 1, 1, 'R', 0x04},
        {"bold brightens the foreground", "\x1b[1;34mB", 1, 1, 'B', 0x09},
        {"background and foreground together", "\x1b[44;33mY", 1, 1, 'Y', 0x16},
        {"white on grey", "\x1b[1;37;47mW", 1, 1, 'W', 0x7F},
        {"black on grey", "\x1b[0;30;47mK", 1, 1, 'K', 0x70},
        {"blink sets bit 7", "\x1b[5;30;47mb", 1, 1, 'b', 0xF0},
        {"bold survives a colour change", "\x1b[1m\x1b[32mA", 1, 1, 'A', 0x0A},
        {"empty parameter resets", "\x1b[1;31;44m\x1b[mA", 1, 1, 'A', 0x07},
        {"22 and 25 undo bold and blink", "\x1b[1;5;36m\x1b[22;25mA", 1, 1, 'A', 0x03},
        {"39 and 49 give the default colours", "\x1b[1;35;42m\x1b[39;49mA", 1, 1, 'A', 0x0F},
        {"CR LF starts the next row", "ab\r\ncd", 1, 2, 'c', 0x07},
        {"LF alone starts the next row too", "ab\ncd", 1, 2, 'c', 0x07},
        {"CR returns to the row's start", "ab\rX", 1, 1, 'X', 0x07},
        {"a full row and a line end take one row", Repeat("x", 80) + "\r\ny", 1, 2, 'y', 0x07},
        {"the 81st glyph wraps", Repeat("x", 80) + "y", 1, 2, 'y', 0x07},
        {"cursor forward moves without painting", "\x1b[41m\x1b[5CA", 6, 1, 'A', 0x47},
        {"cells skipped by a forward move stay", "\x1b[41m\x1b[5CA", 3, 1, ' ', 0x07},
        {"position is row then column", "\x1b[10;20HA", 20, 10, 'A', 0x07},
        {"position clamps to the screen", "\x1b[30;100fA", 80, 25, 'A', 0x07},
        {"up and back count from the cursor", "\x1b[5;5H\x1b[2A\x1b[3DA", 2, 3, 'A', 0x07},
        {"down defaults to one row", "\x1b[BA", 1, 2, 'A', 0x07},
        {"restore goes back to the saved place", "\x1b[3;4H\x1b[s\x1b[10;10H\x1b[uA", 4, 3, 'A', 0x07},
        {"K clears to the row's end in the colours", "abc\x1b[2D\x1b[44m\x1b[K", 3, 1, ' ', 0x17},
        {"K leaves the cells before the cursor", "abc\x1b[2D\x1b[44m\x1b[K", 1, 1, 'a', 0x07},
        {"2J clears in the colours and goes home", "abc\x1b[41m\x1b[2JZ", 1, 1, 'Z', 0x47},
        {"2J clears every cell", "abc\x1b[41m\x1b[2JZ", 5, 5, ' ', 0x47},
        {"control bytes are glyphs", "\x04\x07\x08\x09", 3, 1, 0x08, 0x07},
        {"byte 0 is a glyph", "a\0b"s, 3, 1, 'b', 0x07},
        {"the drawing ends at byte 26", "A\x1aSAUCE00\x1b[7m" + Repeat("\n", 30) + "x", 2, 1, ' ', 0x07},
        {"private modes are ignored", "\x1b[?7hA", 1, 1, 'A', 0x07},
        {"the last cell takes a glyph", Repeat("\r\n", 24) + Repeat("x", 80) + "\r\n", 80, 25, 'x', 0x07},
    };
    for (const CellCase& c : cases) {
        // Zeroed, so the grey blanks (0x20, 0x07) expected in undrawn cells must come from the
        // reader.
        screens::Cells cells{};
        std::string error;
        ASSERT_TRUE(screens::ReadAnsiSource(c.source, cells, error)) << c.name << ": " << error;
        // Two bytes per cell, row by row: column 2 of row 3 is at (2 * 80 + 1) * 2 = 322.
        size_t at = static_cast<size_t>(((c.row - 1) * 80 + (c.col - 1)) * 2);
        EXPECT_EQ(cells[at], c.ch) << c.name;
        EXPECT_EQ(cells[at + 1], c.attr) << c.name;
    }
}

TEST(AnsiSource, RefusesWhatItCannotDrawAndSaysWhere) {
    struct Case {
        const char* name;
        std::string source;
        const char* error;
    };
    // Positions count from 1 in the source, not on the screen, and a bad sequence is reported at
    // its escape byte: in "ab" followed by ESC[6n that is byte 3. Moving below row 25 is no error
    // by itself; the first glyph drawn there is.
    const Case cases[] = {
        {"a glyph below row 25", Repeat("\r\n", 25) + "x", "line 26, byte 1: drawing below row 25"},
        {"a wrap below row 25", Repeat("\n", 24) + Repeat("x", 81), "line 25, byte 81: drawing below row 25"},
        {"an unknown sequence", "ab\x1b[6n", "line 1, byte 3: unsupported escape sequence ESC[6n"},
        {"an unknown colour", "\n\x1b[1;7m", "line 2, byte 1: unsupported escape sequence ESC[1;7m"},
        {"a partial clear", "\x1b[J", "unsupported escape sequence ESC[J"},
        {"a sequence with an intermediate byte", "\x1b[ q", "unsupported escape sequence ESC[ "},
        {"an escape without [", "\x1bM", "line 1, byte 1: escape not followed by ["},
        {"an escape at the end", "ab\x1b", "line 1, byte 3: escape not followed by ["},
        {"a sequence cut short", "\x1b[1;3", "line 1, byte 1: unfinished escape sequence"},
    };
    for (const Case& c : cases) {
        screens::Cells cells{};
        std::string error;
        EXPECT_FALSE(screens::ReadAnsiSource(c.source, cells, error)) << c.name;
        // Looks for the expected text anywhere in the message, so a case may leave out the
        // position.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": got \"" << error << "\"";
    }
}

}  // namespace
