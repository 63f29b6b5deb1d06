/*
 * Drives the text console through its public calls and checks the cells, attributes, cursor and
 * logged events that result. The first tests use hand-picked positions, mostly around column 80
 * and row 25, where a write has to wrap or scroll. The last two are randomised: they replay the
 * same bytes on a freshly reset machine, once as a bulk write and once through WriteChar, and
 * demand equal outcomes. Coordinates are 1-based with the column first, while offsets into a Row
 * string start at 0.
 */
#include "platform/console.h"

#include <random>

#include "tests/support/machine_fixture.h"

namespace {

using Console = MachineTest;

struct WriteCase {
    const char* name;
    int startColumn, startRow;
    std::string bytes;
    int column, row;          // cursor afterwards
    int cellColumn, cellRow;  // a cell that must hold cellChar
    uint8_t cellChar;
};

// The screen is cleared for each case, so an expected ' ' shows that the control byte left no
// glyph in that cell. In the wrap case X fills column 80 of row 2, Y lands at column 1 of row 3
// and the cursor ends at column 2.
TEST_F(Console, ControlCharactersAndWrapping) {
    const WriteCase cases[] = {
        {"plain text advances", 1, 1, "AB", 3, 1, 2, 1, 'B'},
        {"backspace moves back", 5, 3, "\b", 4, 3, 4, 3, ' '},
        {"backspace stops at column 1", 1, 3, "\b\b", 1, 3, 1, 3, ' '},
        {"carriage return to column 1", 40, 7, "\r", 1, 7, 40, 7, ' '},
        {"line feed keeps the column", 40, 7, "\n", 40, 8, 40, 7, ' '},
        {"wrap after column 80", 80, 2, "XY", 2, 3, 1, 3, 'Y'},
        {"bell writes nothing", 10, 10, "\a", 10, 10, 10, 10, ' '},
    };
    for (const WriteCase& c : cases) {
        Reset({});
        pc::ClearScreen();
        pc::GotoXY(c.startColumn, c.startRow);
        pc::Write(c.bytes);
        EXPECT_EQ(pc::WhereX(), c.column) << c.name;
        EXPECT_EQ(pc::WhereY(), c.row) << c.name;
        EXPECT_EQ(Char(c.cellColumn, c.cellRow), c.cellChar) << c.name;
    }
}

TEST_F(Console, BellSoundsThroughTheSpeaker) {
    pc::WriteChar(7);
    // The whole event list is compared, so an extra event fails as well as a missing bell.
    EXPECT_EQ(Events(), std::vector<std::string>{"speaker bell"});
}

TEST_F(Console, LineFeedOnTheLastRowScrolls) {
    pc::ClearScreen();
    pc::GotoXY(1, 1);
    pc::Write("top");
    pc::GotoXY(5, 25);
    pc::Write("bottom\n");
    EXPECT_EQ(Row(1).substr(0, 3), "   ");
    // "bottom" takes columns 5 to 10, which are offsets 4 to 9 of the row. The line feed moves it
    // up to row 24 and leaves the cursor in column 11.
    EXPECT_EQ(Row(24).substr(4, 6), "bottom");
    EXPECT_EQ(pc::WhereX(), 11);
    EXPECT_EQ(pc::WhereY(), 25);
}

// Global because the sink is a plain function pointer and cannot carry a capture; a test has to
// clear it before use.
std::vector<std::string> keptRows;
// A row is 80 cells of a character byte and an attribute byte, 160 in all. The explicit length
// keeps zero bytes from ending the copy.
void KeepRow(const uint8_t* cells) { keptRows.emplace_back(reinterpret_cast<const char*>(cells), 160); }

TEST_F(Console, EachRowAScrollTakesOffTheTopGoesToTheSinkWithItsColours) {
    keptRows.clear();
    pc::SetScrolledRowSink(&KeepRow);
    pc::SetTextAttr(0x1E);
    pc::ClearScreen();
    pc::Write("first");
    pc::GotoXY(1, 24);
    pc::Write("\n");  // a line feed above the last row scrolls nothing
    EXPECT_TRUE(keptRows.empty());
    pc::SetTextAttr(0x4F);
    // The cursor is on row 25, so the first line feed pushes out "first" and the second pushes out
    // the blank row 2. "second" thereby ends on row 24.
    pc::Write("\nsecond\n");
    // Each row as it stood, in the colours it was written in: the cleared screen's, not the
    // current attribute of the scroll.
    auto cells = [](const std::string& text) {
        std::string row;
        for (int c = 0; c < 80; ++c) row += {c < static_cast<int>(text.size()) ? text[c] : ' ', '\x1E'};
        return row;
    };
    // An assertion that stops the test, since the next lines index both rows.
    ASSERT_EQ(keptRows.size(), 2u);
    EXPECT_EQ(keptRows[0], cells("first"));
    EXPECT_EQ(keptRows[1], cells(""));
    EXPECT_EQ(Row(24).substr(0, 7), "second ");
    pc::SetScrolledRowSink(nullptr);
    pc::Write("\n\n");
    EXPECT_EQ(keptRows.size(), 2u);
}

TEST_F(Console, WrapFromTheLastRowScrollsWithTheCurrentAttribute) {
    pc::SetTextAttr(0x1E);
    pc::ClearScreen();
    pc::GotoXY(80, 25);
    pc::Write("AB");
    EXPECT_EQ(Char(80, 24), 'A');
    EXPECT_EQ(Char(1, 25), 'B');
    // Column 40 is never written by the test, so its attribute comes from the fill of the new row.
    EXPECT_EQ(Attr(40, 25), 0x1E);
}

TEST_F(Console, RightEdgeAt81KeepsTheBottomRightWriteFromScrolling) {
    pc::ClearScreen();
    pc::GotoXY(1, 1);
    pc::Write("first");
    pc::GotoXY(80, 25);
    // With the edge one past the last visible column, a write in column 80 only moves the cursor
    // to 81 and does not wrap.
    pc::SetWindowRight(81);
    pc::WriteChar('Z');
    pc::SetWindowRight(80);
    EXPECT_EQ(Char(80, 25), 'Z');
    EXPECT_EQ(Row(1).substr(0, 5), "first");
    EXPECT_EQ(pc::WhereX(), 81);
    EXPECT_EQ(pc::WhereY(), 25);

    // The line end after it scrolls exactly once.
    pc::WriteLine();
    // If the waiting wrap and the line end both scrolled, Z would stand on row 23.
    EXPECT_EQ(Char(80, 24), 'Z');
    EXPECT_EQ(pc::WhereX(), 1);

    // A character at column 81 wraps first and shows at the start of the new row.
    pc::GotoXY(80, 25);
    pc::SetWindowRight(81);
    pc::WriteChar('Q');
    pc::SetWindowRight(80);
    pc::WriteChar('R');
    EXPECT_EQ(Char(80, 24), 'Q');
    EXPECT_EQ(Char(1, 25), 'R');
    EXPECT_EQ(pc::WhereX(), 2);
}

// A call with either coordinate out of range is dropped whole, not clamped: (81, 5) leaves column
// 10. The last call shows that the limits 80 and 25 themselves are accepted.
TEST_F(Console, GotoOutsideTheWindowIsIgnored) {
    pc::GotoXY(10, 5);
    for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-3, -3}}) {
        pc::GotoXY(c, r);
        EXPECT_EQ(pc::WhereX(), 10);
        EXPECT_EQ(pc::WhereY(), 5);
    }
    pc::GotoXY(80, 25);
    EXPECT_EQ(pc::WhereX(), 80);
}

// TextColor sets the low four bits and the blink bit 7, TextBackground only bits 4 to 6. So
// background 1 turns 8Eh into 9Eh with the blink kept, and colour 3 then clears it, giving 13h.
TEST_F(Console, AttributeOperations) {
    pc::SetTextAttr(0x07);
    pc::TextColor(14 + 128);
    EXPECT_EQ(pc::TextAttr(), 0x8E);
    pc::TextBackground(1);
    EXPECT_EQ(pc::TextAttr(), 0x9E);
    pc::TextColor(3);
    EXPECT_EQ(pc::TextAttr(), 0x13);
}

TEST_F(Console, ClearToEndOfLineKeepsTheCursor) {
    pc::GotoXY(1, 4);
    pc::Write(std::string(80, 'x'));
    pc::GotoXY(70, 4);
    pc::SetTextAttr(0x20);
    pc::ClearToEndOfLine();
    // Columns 70 to 80 are cleared, the cursor's own cell included: 11 blanks after 69 letters.
    EXPECT_EQ(Row(4), std::string(69, 'x') + std::string(11, ' '));
    EXPECT_EQ(Attr(80, 4), 0x20);
    EXPECT_EQ(Attr(69, 4), 0x07);
    EXPECT_EQ(pc::WhereX(), 70);
}

TEST_F(Console, WholeScreenCopiesRoundTrip) {
    std::vector<uint8_t> image(pc::kScreenBytes);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    pc::CopyToScreen(image.data());
    std::vector<uint8_t> back(pc::kScreenBytes);
    pc::CopyFromScreen(back.data());
    EXPECT_EQ(image, back);
    EXPECT_EQ(pc::PeekByte(0xB800, 2), image[2]);
}

// Write takes runs of glyphs a row at a time; it must leave exactly what WriteChar leaves one
// character at a time: cells, cursor and bells, from any start, with the edge at 80 or 81.
TEST_F(Console, WriteOfARunEqualsItsCharactersOneByOne) {
    struct Outcome {
        std::vector<uint8_t> text;
        int column = 0, row = 0;
        std::vector<std::string> events;
        bool operator==(const Outcome&) const = default;
    };
    const std::string steering = "\a\b\n\r\x01\x0e\x1b";
    // The fixed seed gives the same cases in every run, so a reported case number can be
    // reproduced.
    std::mt19937 random(7);
    auto run = [&](int column, int row, int edge, const std::string& bytes, bool whole) {
        Reset({});
        pc::SetTextAttr(0x1E);
        pc::GotoXY(column, row);
        pc::SetWindowRight(edge);
        // GotoXY refuses column 81, so the only way there is to write in column 80 with the edge
        // already at 81.
        if (edge == 81 && column == 80) pc::WriteChar('#');  // the cursor to column 81
        if (whole) {
            pc::Write(bytes);
        } else {
            for (char ch : bytes) pc::WriteChar(static_cast<uint8_t>(ch));
        }
        Outcome o;
        for (const auto& b : M().video.text) o.text.push_back(pc::machine::Load(b));
        o.column = pc::WhereX();
        o.row = pc::WhereY();
        o.events = Events();
        return o;
    };
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        for (size_t n = random() % 400; n > 0; --n) {
            uint32_t r = random();
            // One draw serves both choices: about one byte in six comes from steering, and the
            // higher bits pick which byte or letter.
            bytes += r % 6 == 0 ? steering[(r >> 3) % steering.size()] : static_cast<char>('A' + (r >> 3) % 26);
        }
        // Every third case starts in column 80 and every fourth on row 25, so wraps and scrolls do
        // not depend on luck.
        int column = i % 3 == 0 ? 80 : 1 + static_cast<int>(random() % 80);
        int row = i % 4 == 0 ? 25 : 1 + static_cast<int>(random() % 25);
        int edge = i % 2 ? 80 : 81;
        EXPECT_TRUE(run(column, row, edge, bytes, true) == run(column, row, edge, bytes, false))
            << "case " << i << " from " << column << "," << row << " edge " << edge;
    }
}

// WriteGlyphs takes glyphs only and keeps the bottom-right cell from scrolling; it must leave
// what WriteChar leaves one glyph at a time with the edge at 81 for that cell alone (and at 80
// after it): cells, cursor and edge, from any start and edge, the corner reached or passed.
TEST_F(Console, GlyphsHoldTheBottomRightCellAsAWriteWithTheEdgeAt81) {
    struct Outcome {
        std::vector<uint8_t> text;
        int column = 0, row = 0, edge = 0;
        bool operator==(const Outcome&) const = default;
    };
    std::mt19937 random(13);
    auto run = [&](int column, int row, int edge, const std::string& glyphs, bool whole) {
        Reset({});
        pc::SetTextAttr(0x1E);
        pc::GotoXY(column, row);
        pc::SetWindowRight(edge);
        // On row 25 the extra character is left out, so that such a run starts on the corner cell
        // itself.
        if (edge == 81 && column == 80 && row < 25) pc::WriteChar('#');  // the cursor to column 81
        if (whole) {
            pc::WriteGlyphs(glyphs);
        } else {
            for (char ch : glyphs) {
                if (pc::WhereX() == 80 && pc::WhereY() == 25) {
                    pc::SetWindowRight(81);
                    pc::WriteChar(static_cast<uint8_t>(ch));
                    // The edge becomes 80 even if the run began with 81, and the cursor stays in
                    // column 81. A further glyph therefore wraps and scrolls.
                    pc::SetWindowRight(80);
                } else {
                    pc::WriteChar(static_cast<uint8_t>(ch));
                }
            }
        }
        Outcome o;
        for (const auto& b : M().video.text) o.text.push_back(pc::machine::Load(b));
        o.column = pc::WhereX();
        o.row = pc::WhereY();
        o.edge = pc::WindowRight();
        return o;
    };
    for (int i = 0; i < 300; ++i) {
        std::string glyphs;
        // Every third case is short and starts in columns 78 to 80, to end around the corner when
        // the row is 25. From column 78, two glyphs stop before the corner cell and three fill it;
        // from 79, three pass it.
        size_t length = i % 3 == 0 ? random() % 4 : random() % 300;
        for (size_t n = length; n > 0; --n) glyphs += static_cast<char>('A' + random() % 26);
        int column = i % 3 == 0 ? 78 + static_cast<int>(random() % 3) : 1 + static_cast<int>(random() % 80);
        int row = i % 4 == 0 ? 25 : 1 + static_cast<int>(random() % 25);
        int edge = i % 5 == 0 ? 81 : 80;
        EXPECT_TRUE(run(column, row, edge, glyphs, true) == run(column, row, edge, glyphs, false))
            << "case " << i << " from " << column << "," << row << " edge " << edge;
    }
}

}  // namespace
