/*
 * Draws small and busy 80 by 25 cell pictures, crunches them and checks the streams in three ways:
 * byte for byte against streams written by hand, cell by cell after decoding, and by the error
 * text when the input has to be refused. A picture starts as blank cells, gets its text put in,
 * and goes through the cruncher; the decoder shared by the screen tests then turns the stream back
 * into cells for the comparison. The last tests leave pictures aside: one feeds text to the reader
 * of the screen list, the other hands named streams to the writer of C++ source and looks for
 * pieces of its output.
 */
#include "tools/crunch/crunch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/appgen_screens/screen_support.h"
#include "tools/crunch/screen_list.h"

namespace {

using appgen_screens_test::Decode;
using appgen_screens_test::LookAlike;
using appgen_screens_test::Screen;
using crunch::Cells;
using Bytes = std::vector<uint8_t>;

// Zeroed cells would hold character 0, which is not a blank, so each cell gets a space in 0x07.
// These are the same bytes as in Screen::Cleared(), and a cell left this way counts as not drawn
// when a test checks for ink outside an area.
Cells Blank() {
    Cells cells{};
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    return cells;
}

// Column and row count from 1 and nothing is clipped: text running past column 80 goes on in the
// next row, and the caller must keep it from passing the last cell.
void Put(Cells& cells, int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Two bytes a cell, character first. Column 2 of row 2 gives (80 + 1) * 2 = 162; column 80
        // of row 25 gives 3998, the last pair of the 4000 bytes.
        size_t at = static_cast<size_t>(((row - 1) * 80 + column - 1 + static_cast<int>(i)) * 2);
        cells[at] = static_cast<uint8_t>(text[i]);
        cells[at + 1] = attr;
    }
}

// 15, 16, then each row's bytes and its new line; rows not given are empty.
Bytes Stream(const std::vector<Bytes>& rows) {
    // The decoder starts with attribute 0, so 15 and 16 set white on black. The expected rows
    // therefore name only what differs from 0x0F.
    Bytes out = {15, 16};
    for (int row = 0; row < 25; ++row) {
        if (row < static_cast<int>(rows.size())) out.insert(out.end(), rows[row].begin(), rows[row].end());
        // The last row gets its new line too, so an empty picture is 2 + 25 = 27 bytes.
        out.push_back(24);
    }
    return out;
}

// Gives the source cells the accessors that LookAlike reads, so the source and a decoded screen
// can be compared by column and row.
Screen ToScreen(const Cells& cells) {
    Screen s;
    std::copy(cells.begin(), cells.end(), s.bytes.begin());
    return s;
}

struct ShortCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they draw
    // goes into the cells passed in.
    void (*draw)(Cells&);
    Bytes expected;
};

// The streams are compared byte for byte, so one that shows the same picture fails if it is longer
// or sets its colours in another order, such as 12 before 17 for the attribute 0x1C.
TEST(Crunch, SmallDrawingsGiveTheShortestStreams) {
    // A run is 26, the count less one, and the character. Four '#' shrink to the three bytes 26,
    // 3, '#', while three would take three bytes either way and stay as they are. Character 4
    // written plainly would be read as a colour code, so it travels as a run of one: 26, 0, 4.
    const ShortCase cases[] = {
        {"white on black needs no colour code", [](Cells& c) { Put(c, 1, 1, "A", 0x0F); }, Stream({{'A'}})},
        {"another foreground is set once", [](Cells& c) { Put(c, 1, 1, "AB", 0x07); }, Stream({{7, 'A', 'B'}})},
        {"a background code keeps the foreground", [](Cells& c) { Put(c, 1, 1, "AB", 0x1F); },
         Stream({{17, 'A', 'B'}})},
        {"three alike stay as they are", [](Cells& c) { Put(c, 1, 1, "###", 0x0F); }, Stream({{'#', '#', '#'}})},
        {"four alike are a run", [](Cells& c) { Put(c, 1, 1, "####", 0x0F); }, Stream({{26, 3, '#'}})},
        {"a glyph below 32 is carried by a run", [](Cells& c) { Put(c, 1, 1, "\x04", 0x0F); },
         Stream({{26, 0, 4}})},
        {"blanks are one run whatever their foreground",
         [](Cells& c) {
             // The three blanks have the foregrounds 7, 12 and 1 but all lie on black, so they
             // join into 25, 2. White is still in force after them and B needs no code.
             Put(c, 1, 1, "A", 0x0F), Put(c, 2, 1, " ", 0x07), Put(c, 3, 1, " ", 0x0C);
             Put(c, 4, 1, " ", 0x01), Put(c, 5, 1, "B", 0x0F);
         },
         Stream({{'A', 25, 2, 'B'}})},
        {"blanks on a background are written", [](Cells& c) { Put(c, 1, 1, "  ", 0x17); }, Stream({{17, 25, 1}})},
        {"a blank needs no foreground code", [](Cells& c) { Put(c, 1, 1, " ", 0x09), Put(c, 2, 1, "x", 0x0F); },
         Stream({{' ', 'x'}})},
        {"blanks on black end a row unwritten", [](Cells& c) { Put(c, 1, 1, "A   ", 0x0F); }, Stream({{'A'}})},
        {"colours carry over new lines", [](Cells& c) { Put(c, 1, 1, "A", 0x1C), Put(c, 1, 2, "B", 0x1C); },
         Stream({{17, 12, 'A'}, {'B'}})},
        {"a blank on black before ink is written", [](Cells& c) { Put(c, 1, 1, "A", 0x1C), Put(c, 2, 2, "B", 0x1C); },
         Stream({{17, 12, 'A'}, {16, ' ', 17, 'B'}})},
        {"an empty source is bare new lines", [](Cells&) {}, Stream({})},
    };
    for (const ShortCase& c : cases) {
        Cells cells = Blank();
        c.draw(cells);
        Bytes stream;
        std::string error;
        ASSERT_TRUE(crunch::Crunch(cells, {}, stream, error)) << c.name << ": " << error;
        EXPECT_EQ(stream, c.expected) << c.name;
    }
}

// Every glyph class, every colour pair, runs of all lengths, and the last cell of the screen.
Cells Busy(const crunch::Area& area) {
    // The seed is fixed, so each run of the tests draws the same cells and a failure can be
    // repeated.
    Cells cells = Blank();
    // The blank is listed three times to make blanks, and runs of them, more frequent than the
    // other glyphs. The values below 32 can only be carried by a run.
    const uint8_t glyphs[] = {' ', ' ', ' ', 'x', 0xDB, 0xB1, 0x04, 0x01, 0xFF, 0x00};
    uint32_t seed = 12345;
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int column = area.left; column <= area.right;) {
            seed = seed * 1103515245u + 12345u;
            // Lengths from 1 to 9 lie on both sides of four, where a run of one character starts
            // to pay.
            int run = 1 + static_cast<int>((seed >> 8) % 9);
            // The mask 0x7F keeps the top attribute bit clear, because Crunch refuses a cell that
            // blinks.
            uint8_t ch = glyphs[(seed >> 16) % sizeof glyphs], attr = static_cast<uint8_t>((seed >> 4) & 0x7F);
            // The column moves on here and not in the outer loop's header. A run that meets the
            // right edge is cut there and does not spill into the next row.
            for (; run > 0 && column <= area.right; --run, ++column) Put(cells, column, row, std::string(1, char(ch)), attr);
        }
    }
    // Ink up to the right edge of row 25 keeps the row from ending in blanks that the cruncher may
    // leave out, so the stream has to reach the bottom right cell.
    if (area.bottom == 25) Put(cells, area.left, 25, std::string(area.right - area.left + 1, '='), 0x3E);
    return cells;
}

// Cells are compared with LookAlike and not by their bytes, since the cruncher may drop the
// foreground of a blank.
TEST(Crunch, DecodesBackToTheCellsOfTheSource) {
    struct Case {
        const char* name;
        crunch::Placement placement;
    };
    const Case cases[] = {
        {"a full screen on a cleared screen", {1, 1, {1, 1, 80, 25}, true}},
        {"a box drawn over the screen", {4, 14, {4, 14, 77, 20}, false}},
        {"a box reaching the last cell", {30, 20, {30, 20, 80, 25}, false}},
        {"a page inside a cleared screen", {1, 1, {16, 5, 68, 21}, true}},
    };
    // Busy never draws 0xB2, so a cell inside the area that the stream skips, or one outside that
    // it touches, stands out.
    const Screen under = Screen::Filled(0xB2, 0x5A);
    for (const Case& c : cases) {
        const crunch::Area& a = c.placement.covers;
        Cells cells = Busy(a);
        Bytes stream;
        std::string error;
        ASSERT_TRUE(crunch::Crunch(cells, c.placement, stream, error)) << c.name << ": " << error;
        appgen_screens_test::StreamShape shape = appgen_screens_test::Shape(stream.data(), int(stream.size()));
        // A box of seven rows has 25 new lines as well. Those after its last row only move the
        // position down and draw nothing.
        EXPECT_EQ(shape.newLines, 25) << c.name;
        EXPECT_FALSE(shape.unusedCodes) << c.name;
        EXPECT_FALSE(shape.cutRun) << c.name;
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 2), (Bytes{15, 16})) << c.name;

        Screen shown = c.placement.onClearedScreen ? Screen::Cleared() : under;
        // Decoding starts at the placement's corner, which need not be the area's: the last case
        // starts at (1,1) and has to find its own way to column 16 of row 5.
        Decode(stream.data(), int(stream.size()), c.placement.column, c.placement.row, shown);
        const Screen source = ToScreen(cells), cleared = Screen::Cleared();
        int wrong = 0;
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                bool inside = column >= a.left && column <= a.right && row >= a.top && row <= a.bottom;
                bool ok = inside ? LookAlike(shown, source, column, row)
                                 : LookAlike(shown, c.placement.onClearedScreen ? cleared : under, column, row);
                // Wrong cells past the third are counted but not reported, so one slip early in a
                // stream does not bury the log under hundreds of failures.
                if (!ok && ++wrong <= 3) ADD_FAILURE() << c.name << ": cell (" << column << "," << row << ")";
            }
        }
    }
}

TEST(CrunchToLength, PadsWithColourCodesThatChangeNothing) {
    const crunch::Placement p{4, 14, {4, 14, 77, 20}, false};
    Cells cells = Busy(p.covers);
    Bytes natural, padded;
    std::string error;
    ASSERT_TRUE(crunch::Crunch(cells, p, natural, error)) << error;
    const int n = static_cast<int>(natural.size());

    // Asking for the natural length is the boundary between padding and refusal, and must add
    // nothing.
    ASSERT_TRUE(crunch::CrunchToLength(cells, p, n, padded, error)) << error;
    EXPECT_EQ(padded, natural) << "a stream of the right length is left alone";

    ASSERT_TRUE(crunch::CrunchToLength(cells, p, n + 37, padded, error)) << error;
    ASSERT_EQ(padded.size(), size_t(n + 37));
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + n), natural);
    // Codes below 16 set the foreground only. They neither draw nor move, so they can follow the
    // last new line without changing the picture.
    for (int i = n; i < n + 37; ++i) EXPECT_LT(padded[i], 16) << "byte " << i;
    // The padding repeats what the art left in force: a cell drawn after the art (in place of
    // its last new line, which would send it below the screen) looks the same with it.
    Bytes probeNatural(natural.begin(), natural.end() - 1), probePadded(natural.begin(), natural.end() - 1);
    // The padding is moved to just before the probe character, where a wrong colour would show up
    // in that character's attribute.
    probePadded.insert(probePadded.end(), padded.begin() + n, padded.end());
    probeNatural.push_back('?');
    probePadded.push_back('?');
    Screen a = Screen::Cleared(), b = Screen::Cleared();
    // Both probes are decoded from (1,1) and not from the box's own corner. The 24 new lines left
    // lead to row 25, where the '?' is visible; from row 14 they would lead to row 38, the '?'
    // would be dropped, and the comparison would prove nothing.
    Decode(probeNatural.data(), int(probeNatural.size()), 1, 1, a);
    Decode(probePadded.data(), int(probePadded.size()), 1, 1, b);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(CrunchToLength, RefusesArtThatDoesNotFit) {
    Cells cells = Busy({1, 1, 80, 25});
    Bytes stream;
    std::string error;
    ASSERT_TRUE(crunch::Crunch(cells, {}, stream, error)) << error;
    const int n = static_cast<int>(stream.size());
    // The stream still holds the art from the call above, so finding it empty below shows that a
    // refusal clears what the caller passed in.
    EXPECT_FALSE(crunch::CrunchToLength(cells, {}, n - 3, stream, error));
    EXPECT_NE(error.find("crunches to " + std::to_string(n) + " bytes, 3 more than the " + std::to_string(n - 3)),
              std::string::npos)
        << error;
    EXPECT_TRUE(stream.empty());
}

TEST(Crunch, RefusesWhatAStreamCannotCarry) {
    struct Case {
        const char* name;
        crunch::Placement placement;
        int column, row;
        uint8_t attr;
        const char* error;
    };
    // The first four cases are refused for the cell they draw, the last two for the placement
    // alone, their cell (5,15) being plain ink inside the area. In the last one each new line
    // returns to column 1, and no code skips cells, so reaching column 4 would overwrite what the
    // screen shows in columns 1 to 3.
    const Case cases[] = {
        {"a blinking cell", {}, 5, 5, 0x8F, "cell (5,5) blinks"},
        {"a blinking blank", {}, 7, 2, 0x97, "cell (7,2) blinks"},
        {"ink outside the covered area", {1, 1, {16, 5, 68, 21}, true}, 15, 5, 0x0F, "cell (15,5) is drawn outside"},
        {"a background outside the covered area", {4, 14, {4, 14, 77, 20}, false}, 78, 20, 0x10,
         "cell (78,20) is drawn outside"},
        {"an area left of the corner", {4, 14, {3, 14, 77, 20}, true}, 5, 15, 0x07, "does not lie right of"},
        {"a drawing over the screen starting left of its area", {1, 14, {4, 14, 77, 20}, false}, 5, 15, 0x07,
         "must start in its area's left column"},
    };
    for (const Case& c : cases) {
        Cells cells = Blank();
        // A blank is enough when the attribute has a background colour, which shows by itself. On
        // black it would show nothing, so a letter is put there: 0x97 gives a blank, 0x8F an x.
        Put(cells, c.column, c.row, c.attr & 0x70 ? " " : "x", c.attr);
        Bytes stream;
        std::string error;
        EXPECT_FALSE(crunch::Crunch(cells, c.placement, stream, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ScreenList, ReadsTheEntriesAndSaysWhichLineIsWrong) {
    // The second entry ends in a carriage return and a line feed, so the reader must not take the
    // carriage return as part of the word "over".
    const std::string good =
        "# comment\n"
        "\n"
        "kTitle        title.ans    1292  1,1   1-80,1-24    cleared\n"
        "kLetters[1]   two.ans      340   4,14  4-77,14-20   over\r\n";
    std::vector<crunch::ScreenEntry> entries;
    std::string error;
    ASSERT_TRUE(crunch::ReadScreenList(good, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "kTitle");
    EXPECT_EQ(entries[0].source, "title.ans");
    EXPECT_EQ(entries[0].length, 1292);
    EXPECT_TRUE(entries[0].placement.onClearedScreen);
    EXPECT_EQ(entries[0].placement.covers.bottom, 24);
    const crunch::ScreenEntry& e = entries[1];
    EXPECT_EQ(e.line, 4);
    EXPECT_EQ(e.name, "kLetters[1]");
    EXPECT_EQ((std::vector<int>{e.placement.column, e.placement.row, e.placement.covers.left, e.placement.covers.top,
                                e.placement.covers.right, e.placement.covers.bottom}),
              (std::vector<int>{4, 14, 4, 14, 77, 20}));
    EXPECT_FALSE(e.placement.onClearedScreen);

    struct Bad {
        const char* line;
        const char* error;
    };
    const Bad bad[] = {
        {"kA a.ans 10 1,1 1-80,1-25", "six fields expected"},
        {"kA a.ans 10 1,1 1-80,1-25 cleared extra", "six fields expected"},
        {"k-A a.ans 10 1,1 1-80,1-25 cleared", "is not a name"},
        {"kA[x] a.ans 10 1,1 1-80,1-25 cleared", "is not a name"},
        {"kA a.ans 0 1,1 1-80,1-25 cleared", "bad byte count"},
        {"kA a.ans 40000 1,1 1-80,1-25 cleared", "bad byte count"},
        {"kA a.ans 10 0,1 1-80,1-25 cleared", "bad corner"},
        {"kA a.ans 10 1;1 1-80,1-25 cleared", "bad corner"},
        {"kA a.ans 10 1,1 1-80 cleared", "bad area"},
        {"kA a.ans 10 1,1 1-80,1-25 painted", "neither cleared nor over"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(crunch::ReadScreenList(std::string("# first\n") + b.line + "\n", entries, error)) << b.line;
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix.
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
        EXPECT_NE(error.find(b.error), std::string::npos) << b.line << ": " << error;
    }
    EXPECT_FALSE(crunch::ReadScreenList(
        "kA a.ans 10 1,1 1-80,1-25 cleared\nkA b.ans 10 1,1 1-80,1-25 cleared\n", entries, error));
    EXPECT_EQ(error, "line 2: kA listed twice");
}

crunch::CrunchedScreen Named(const std::string& name, Bytes stream) {
    crunch::CrunchedScreen s;
    s.entry.name = name;
    s.entry.source = name + ".ans";
    // The length is taken before the stream is moved from; afterwards the parameter's size could
    // not be relied on.
    s.entry.length = static_cast<int>(stream.size());
    s.artBytes = s.entry.length;
    s.stream = std::move(stream);
    return s;
}

// The elements of kPages arrive as 1, then 0, with another screen between them, and still have to
// come out in index order. The brackets disappear from the names of the byte arrays: kPages[1]
// becomes kPages1Bytes.
TEST(ScreenSource, DefinesEachScreenAndEachArray) {
    std::string source, error;
    ASSERT_TRUE(crunch::CrunchedScreensSource(
        {Named("kPages[1]", {0x0F, 0xAB}), Named("kOne", {0x10, 0x20, 0x30}), Named("kPages[0]", {0xFE})}, source,
        error))
        << error;
    for (const char* wanted : {"const uint8_t kPages1Bytes[2] = {\n    0x0F, 0xAB,\n};",
                               "const uint8_t kOne" "Bytes[3] = {\n    0x10, 0x20, 0x30,\n};",
                               "const Crunched kOne = {kOneBytes, 3};",
                               "const Crunched kPages[2] = {\n    {kPages0Bytes, 1},\n    {kPages1Bytes, 2},\n};",
                               "#include \"appgen/screens/crunched_screens.h\"", "namespace appgen::screens {"})
        EXPECT_NE(source.find(wanted), std::string::npos) << wanted << "\n" << source;

    // Two elements are given, so their indexes must be 0 and 1. Index 2 leaves a gap and the whole
    // list is refused.
    EXPECT_FALSE(crunch::CrunchedScreensSource({Named("kPages[0]", {1}), Named("kPages[2]", {1})}, source, error));
    EXPECT_EQ(error, "kPages needs the elements 0 to 1");
    EXPECT_FALSE(crunch::CrunchedScreensSource({Named("kPages", {1}), Named("kPages[0]", {1})}, source, error));
    EXPECT_EQ(error, "kPages is listed both as one screen and as an array");
}

}  // namespace
