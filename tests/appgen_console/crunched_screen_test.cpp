// The crunched screen decoder and the direct writes into text memory.
#include "appgen/console/crunched_screen.h"

#include <string>
#include <vector>

#include "appgen/console/direct_video.h"
#include "platform/console.h"
#include "platform/video.h"
#include "tests/appgen_console/console_fixture.h"

namespace {

using CrunchedScreen = ConsoleTest;
using Bytes = std::vector<uint8_t>;

// Columns and rows count from 1, as the console calls do. Character and attribute default to 0, so
// an entry in an untouched list needs only its position: there the expected bytes come from a
// snapshot of the screen.
struct Cell {
    int column, row;
    uint8_t character = 0, attr = 0;
};

// One stream and what it must leave behind. Because a length of -1 stands for the whole stream,
// the table can't pass -1 itself as a count; the negative case uses -5.
struct DecodeCase {
    const char* name;
    Bytes stream;
    std::vector<Cell> written;        // cells with the character and attribute they must hold
    std::vector<Cell> untouched = {};  // cells that must keep what they had
    int length = -1;                  // the count passed; -1: the whole stream
};

// The round brackets matter: they ask for n copies of b, while braces would be read as a list of
// two elements.
Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

// Each stream is drawn at column 4, row 14 over a filled screen. A stream lives in a buffer of
// exactly its length, so that a read past it is a fault the sanitizers see.
const DecodeCase kDecodeCases[] = {
    {"characters before any colour are black on black", {'A', 'B'}, {{4, 14, 'A', 0x00}, {5, 14, 'B', 0x00}}},
    {"new line returns to the start column", {'A', 24, 'B'}, {{4, 14, 'A', 0x00}, {4, 15, 'B', 0x00}},
     {{5, 14}, {1, 15}, {3, 15}, {5, 15}}},
    {"the attribute carries over new lines", {12, 19, 24, 24, 'x'}, {{4, 16, 'x', 0x3C}}, {{4, 14}, {4, 15}}},
    {"foreground code after a background code", {19, 12, 'A'}, {{4, 14, 'A', 0x3C}}},
    {"background code keeps the foreground", {12, 19, 17, 'A'}, {{4, 14, 'A', 0x1C}}},
    {"foreground codes 0 to 15", {0, 'a', 7, 'b', 8, 'c', 15, 'd'},
     {{4, 14, 'a', 0x00}, {5, 14, 'b', 0x07}, {6, 14, 'c', 0x08}, {7, 14, 'd', 0x0F}}},
    {"background codes 16 to 23", {15, 16, 'a', 20, 'b', 23, 'c'},
     {{4, 14, 'a', 0x0F}, {5, 14, 'b', 0x4F}, {6, 14, 'c', 0x7F}}},
    {"blink toggles, a background code keeps it", {15, 27, 'a', 18, 'b', 27, 'c'},
     {{4, 14, 'a', 0x8F}, {5, 14, 'b', 0xAF}, {6, 14, 'c', 0x2F}}},
    {"blink twice leaves the attribute", {14, 27, 27, 'a'}, {{4, 14, 'a', 0x0E}}},
    {"codes 28 to 31 change neither attribute nor position", {14, 28, 29, 30, 31, 'a'}, {{4, 14, 'a', 0x0E}},
     {{5, 14}}},
    {"characters 32 and 255", {15, ' ', 255}, {{4, 14, ' ', 0x0F}, {5, 14, 255, 0x0F}}},
    {"blank run of one", {15, 25, 0, 'z'}, {{4, 14, ' ', 0x0F}, {5, 14, 'z', 0x0F}}},
    {"character run of one", {15, 26, 0, 0xDB, 'z'}, {{4, 14, 0xDB, 0x0F}, {5, 14, 'z', 0x0F}}},
    {"character run of 256 goes on over row ends", {10, 26, 255, '#', 'z'},
     {{4, 14, '#', 0x0A}, {80, 14, '#', 0x0A}, {1, 15, '#', 0x0A}, {80, 16, '#', 0x0A},
      {19, 17, '#', 0x0A}, {20, 17, 'z', 0x0A}}},
    {"blank run of 256", {25, 255, 'z'}, {{4, 14, ' ', 0x00}, {19, 17, ' ', 0x00}, {20, 17, 'z', 0x00}}},
    {"a long line goes on at column 1 of the next row", Repeat(78, 'L'),
     {{4, 14, 'L', 0x00}, {80, 14, 'L', 0x00}, {1, 15, 'L', 0x00}}, {{3, 14}, {2, 15}}},
    {"a blank run cut by the length is not written", {15, 25}, {}, {{4, 14}}},
    {"a character run without its character is not written", {15, 26, 3}, {}, {{4, 14}}},
    {"a run cut by a shorter count", {15, 'A', 26, 3, 'B'}, {{4, 14, 'A', 0x0F}}, {{5, 14}}, 4},
    {"a length of 0 writes nothing", {15, 'A'}, {}, {{4, 14}}, 0},
    {"a negative length writes nothing", {15, 'A'}, {}, {{4, 14}}, -5},
};

// All cases share one machine, so each one refills the screen and takes its own snapshot before
// drawing. Under the start position (4, 14) the filler is cell 13 * 80 + 3 = 1043, and 1043 % 26 =
// 3, a 'd' with attribute 0x1E, so a cell that was wrongly skipped or wrongly written shows up.
TEST_F(CrunchedScreen, DecoderCodes) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        FillScreen();
        const std::vector<uint8_t> before = Cells();
        std::vector<uint8_t> stream(c.stream);  // exactly sized
        // The decoder takes a signed 16-bit count. It may be shorter than the stream, as in the
        // case that passes 4 of 5 bytes and so cuts a run before its character.
        int16_t length = static_cast<int16_t>(c.length == -1 ? static_cast<int>(stream.size()) : c.length);
        appgen::DrawCrunchedAt(4, 14, stream.data(), length);
        for (const Cell& cell : c.written) {
            EXPECT_EQ(Char(cell.column, cell.row), cell.character) << cell.column << "," << cell.row;
            EXPECT_EQ(Attr(cell.column, cell.row), cell.attr) << cell.column << "," << cell.row;
        }
        for (const Cell& cell : c.untouched) {
            // The snapshot holds two bytes per cell, character first, and 80 cells per row. For
            // column 4, row 14 this gives (13 * 80 + 3) * 2 = 2086, with the attribute at 2087.
            size_t at = static_cast<size_t>(((cell.row - 1) * 80 + cell.column - 1) * 2);
            EXPECT_EQ(Char(cell.column, cell.row), before[at]) << cell.column << "," << cell.row;
            EXPECT_EQ(Attr(cell.column, cell.row), before[at + 1]) << cell.column << "," << cell.row;
        }
        // With no bytes to decode the whole screen must stay the same, not just the listed cells.
        // The test for below -1 leaves out the marker for the whole stream.
        if (c.length == 0 || c.length < -1) {
            EXPECT_EQ(Cells(), before);
        }
    }
}

// Cells after row 25 are dropped, and nothing past the 4000 bytes of the screen is written.
TEST_F(CrunchedScreen, NothingIsWrittenPastTheLastRow) {
    // Reads the 400 bytes of text memory that follow the visible 4000, so that a write running off
    // the bottom can be seen.
    auto beyond = [this] {
        std::vector<uint8_t> b;
        for (size_t i = 4000; i < 4400; ++i) b.push_back(pc::machine::Load(M().video.text[i]));
        return b;
    };
    const std::vector<uint8_t> memoryAfterScreen = beyond();
    // White foreground, then a run of 256 '#'. From column 70 of the last row only 80 - 70 + 1 =
    // 11 of them fit, and the other 245 must vanish. The new lines, the 'A' and the blank run of
    // 256 then continue from a position already below the screen.
    const Bytes runs = {15, 26, 255, '#', 24, 'A', 24, 24, 25, 255};
    appgen::DrawCrunchedAt(70, 25, runs.data(), static_cast<int16_t>(runs.size()));
    EXPECT_EQ(Char(70, 25), '#');
    EXPECT_EQ(Char(80, 25), '#');
    // The cell left of the start column still has the blank of the fresh screen.
    EXPECT_EQ(Char(69, 25), ' ');
    EXPECT_EQ(Char(1, 1), ' ');  // nothing wrapped round to the top
    EXPECT_EQ(beyond(), memoryAfterScreen);

    // A whole stored screen: 25 rows, each closed by a new line, the last one writing nothing.
    Bytes screen = {15, 16};
    // Row 1 gets 'A' and row 25 gets 'A' + 24 = 'Y'. The closing new line of row 25 moves the
    // position to row 26, which is allowed as long as no cell is written there.
    for (int row = 1; row <= 25; ++row) {
        screen.push_back(static_cast<uint8_t>('A' + row - 1));
        screen.push_back(24);
    }
    appgen::ShowCrunchedScreen(screen.data(), static_cast<int16_t>(screen.size()));
    EXPECT_EQ(Char(1, 1), 'A');
    EXPECT_EQ(Char(1, 25), 'Y');
    EXPECT_EQ(Attr(1, 25), 0x0F);
    EXPECT_EQ(beyond(), memoryAfterScreen);
}

// The cursor and colour are set away from the expected results first, so the test can tell what
// the clear does from what the decoder does.
TEST_F(CrunchedScreen, ShowClearsInTheConsoleColourAndDrawsFromTheTopLeft) {
    FillScreen();
    pc::GotoXY(30, 10);
    pc::SetTextAttr(0x17);
    const Bytes stream = {14, 'H', 'i'};
    appgen::ShowCrunchedScreen(stream.data(), static_cast<int16_t>(stream.size()));
    EXPECT_EQ(Char(1, 1), 'H');
    // The decoder starts from its own black on black and not from the console colour: code 14
    // gives 0x0E here, where keeping the blue background of 0x17 would give 0x1E.
    EXPECT_EQ(Attr(2, 1), 0x0E);
    EXPECT_EQ(Char(3, 1), ' ');
    // Cells the stream doesn't reach keep the console colour from the clear, up to the last
    // corner.
    EXPECT_EQ(Attr(3, 1), 0x17);
    EXPECT_EQ(Attr(80, 25), 0x17);
    // The cursor ends in the top left corner although two characters were drawn, so drawing
    // doesn't advance it.
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 1);
}

// Crunched screens always go to B800h; the direct writes follow the BIOS mode byte.
TEST_F(CrunchedScreen, VideoSegmentFollowsTheModeByte) {
    // The chosen segment is kept in the console state, so the test chooses again after each mode
    // change before reading it. Going back to mode 3 shows that the choice works in both
    // directions.
    appgen::ChooseVideoSegment();
    EXPECT_EQ(appgen::Console().video.VideoSegment, 0xB800);
    pc::BiosSetMode(7);
    appgen::ChooseVideoSegment();
    EXPECT_EQ(appgen::Console().video.VideoSegment, 0xB000);
    pc::BiosSetMode(3);
    appgen::ChooseVideoSegment();
    EXPECT_EQ(appgen::Console().video.VideoSegment, 0xB800);
}

// The attribute is foreground plus 16 times background: 15 + 7 * 16 = 0x7F. PutAttr changes that
// byte alone and leaves the character.
TEST_F(CrunchedScreen, PutCellAndPutAttr) {
    FillScreen();
    appgen::PutCell(80, 25, 'Q', 15, 7);
    EXPECT_EQ(Char(80, 25), 'Q');
    EXPECT_EQ(Attr(80, 25), 0x7F);
    appgen::PutCell(1, 1, 'R', 0, 7);
    EXPECT_EQ(Attr(1, 1), 0x70);
    // The sum is 20 + 1 * 16 = 36 = 0x24. Joining the two with a bitwise or would give 0x14
    // instead, so the addition is part of the expected behaviour.
    appgen::PutCell(2, 1, 'S', 20, 1);  // a foreground above 15 carries into the background
    EXPECT_EQ(Attr(2, 1), 0x24);
    appgen::PutAttr(3, 1, 14, 7);
    // 'c' is the filler's third letter, still in place after the attribute write.
    EXPECT_EQ(Char(3, 1), 'c');
    EXPECT_EQ(Attr(3, 1), 0x7E);

    const std::vector<uint8_t> before = Cells();
    // One step outside each of the four edges, then the largest value a byte can hold. Such a cell
    // is dropped; a column of 81 does not carry on into the next row as it does in WriteAt.
    for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {255, 255}}) {
        appgen::PutCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row), 'X', 15, 4);
        appgen::PutAttr(static_cast<uint8_t>(column), static_cast<uint8_t>(row), 15, 4);
    }
    EXPECT_EQ(Cells(), before);
}

TEST_F(CrunchedScreen, WriteAtWrapsTheColumnButNotTheRow) {
    struct Case {
        const char* name;
        int column, row;
        std::string text;
        std::vector<Cell> written;
        std::vector<Cell> untouched;
    };
    // Every case writes 15 on 1, which is 0x1F. The last one passes 300 characters but only 255
    // are drawn: three full rows take 240 and the remaining 15 end at column 15 of row 4, so
    // column 16 must be untouched.
    const Case cases[] = {
        {"from column 79", 79, 5, "abc", {{79, 5, 'a', 0x1F}, {80, 5, 'b', 0x1F}, {1, 6, 'c', 0x1F}}, {{78, 5}, {2, 6}}},
        {"empty text", 10, 10, "", {}, {{10, 10}}},
        {"past row 25 is dropped", 80, 25, "xyz", {{80, 25, 'x', 0x1F}}, {{1, 1}, {1, 25}}},
        {"255 characters", 1, 1, std::string(300, '#'), {{1, 1, '#', 0x1F}, {15, 4, '#', 0x1F}}, {{16, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case gives a blank screen, so text from the case before can't
        // pass for this one's.
        Start({});
        pc::GotoXY(40, 12);
        pc::SetTextAttr(0x07);
        const std::vector<uint8_t> before = Cells();
        appgen::WriteAt(static_cast<uint8_t>(c.column), static_cast<uint8_t>(c.row), c.text, 15, 1);
        for (const Cell& cell : c.written) {
            EXPECT_EQ(Char(cell.column, cell.row), cell.character) << cell.column << "," << cell.row;
            EXPECT_EQ(Attr(cell.column, cell.row), cell.attr) << cell.column << "," << cell.row;
        }
        for (const Cell& cell : c.untouched) {
            size_t at = static_cast<size_t>(((cell.row - 1) * 80 + cell.column - 1) * 2);
            EXPECT_EQ(Char(cell.column, cell.row), before[at]);
            EXPECT_EQ(Attr(cell.column, cell.row), before[at + 1]);
        }
        // The direct write goes round the console: its cursor and colour, set to other values
        // before the call, must both survive.
        EXPECT_EQ(pc::WhereX(), 40);
        EXPECT_EQ(pc::WhereY(), 12);
        EXPECT_EQ(pc::TextAttr(), 0x07);
    }
}

}  // namespace
