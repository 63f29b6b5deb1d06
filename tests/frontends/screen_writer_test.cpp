// What the terminal front end writes: parsed back by a small terminal model, it must give
// the machine's cells in their glyphs and DAC colours, rewrite only what changed, and hold
// no byte but its own sequences and printable UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/frontends/terminal/screen_writer.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/machine/cp437.h"
#include "platform/machine/screen_render.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace pc::frontends {
namespace {

using namespace pc::machine;

// The colours of the xterm palette from 16 on: the 6x6x6 cube, then 24 greys.
uint32_t XtermColour(int n) {
    // The grey ramp rises by 10 from 8 at entry 232 to 238 at entry 255, so pure black and white
    // come from the cube.
    if (n >= 232) {
        uint32_t v = static_cast<uint32_t>(8 + (n - 232) * 10);
        return v << 16 | v << 8 | v;
    }
    // The cube's steps are uneven, so they come from a table. Entry 196 is 180 after the
    // subtraction: 180 / 36 is 5, 180 / 6 % 6 is 0 and 180 % 6 is 0, which gives 0xFF0000.
    static const uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return levels[n / 36] << 16 | levels[n / 6 % 6] << 8 | levels[n % 6];
}

// The VGA's 16 text colours in ANSI order (red before blue): the basic colours.
const uint32_t kVgaAnsi[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                               0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// A terminal that knows only the sequences the writer may send: cursor position, SGR with
// 24-bit, 256-colour, basic or default colours, bold and reverse, clear, cursor on/off.
// Anything else fails the test; the kinds of colour sequence seen are counted.
struct TerminalModel {
    enum : uint8_t { kBold = 1, kReverse = 2 };
    // The order of the fields matters: members are initialized as declared, and attrs takes its
    // size from cells, which must exist by then.
    TerminalModel(int columns, int rows)
        : columns(columns), rows(rows), cells(static_cast<size_t>(columns) * rows), attrs(cells.size()) {}
    int columns, rows;
    std::vector<TermCell> cells;
    std::vector<uint8_t> attrs;
    int row = 0, col = 0;
    uint32_t fg = kTerminalDefault, bg = kTerminalDefault;
    uint8_t attr = 0;
    bool cursorShown = true;
    int glyphsWritten = 0;
    int direct = 0, palette = 0, basic = 0;  // colour sequences of each kind

    // Position, colours and attributes carry over from one call to the next, as on a real
    // terminal, so a frame that relies on what the last one left behind is read correctly. A model
    // must therefore be fed all that its writer sends.
    void Feed(const std::string& out) {
        size_t i = 0;
        while (i < out.size()) {
            auto b = static_cast<uint8_t>(out[i]);
            if (b == 0x1B) {
                ASSERT_LT(i + 1, out.size());
                ASSERT_EQ(out[i + 1], '[') << "only CSI sequences";
                size_t j = i + 2;
                std::string params;
                while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?'))
                    params += out[j++];
                ASSERT_LT(j, out.size());
                Csi(params, out[j]);
                i = j + 1;
                continue;
            }
            ASSERT_GE(b, 0x20) << "a raw control byte at " << i;
            ASSERT_NE(b, 0x7F);
            // The lead byte gives the length, and the shifted mask keeps its payload bits. For
            // U+2580, sent as E2 96 80, n is 3 and the mask 0x0F: 2, then 2 << 6 | 0x16 = 0x96,
            // then 0x96 << 6 | 0 = 0x2580.
            size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            char32_t c = n == 1 ? b : b & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(out[i + k]) & 0x3F);
            // Checked after decoding, because a C1 control sent as UTF-8 (C2 9B for CSI) has no
            // byte that the raw checks above would catch.
            ASSERT_FALSE(c >= 0x80 && c < 0xA0) << "a C1 control at " << i;
            ASSERT_LT(row, rows);
            ASSERT_LT(col, columns);
            cells[static_cast<size_t>(row) * columns + col] = {c, fg, bg};
            attrs[static_cast<size_t>(row) * columns + col] = attr;
            ++glyphsWritten;
            // There is no wrap: after a glyph in the last column the cursor stays there, so the
            // writer has to send a position before it goes on in the next row.
            if (col + 1 < columns) ++col;
            i += n;
        }
    }

    // A missing number counts as 0, so a bare "m" is a reset. The question mark is skipped here,
    // which is why the cursor sequences compare the raw text with ?25 instead of the parsed
    // number.
    void Csi(const std::string& params, char final) {
        std::vector<int> p{0};
        for (char ch : params) {
            if (ch == ';') p.push_back(0);
            else if (ch != '?') p.back() = p.back() * 10 + (ch - '0');
        }
        switch (final) {
            case 'H':
                // Positions are sent counting from 1 and kept counting from 0, with a missing or
                // zero number taken as 1: 5;10 gives row 4 and column 9.
                row = std::max(p[0], 1) - 1;
                col = (p.size() > 1 ? std::max(p[1], 1) : 1) - 1;
                break;
            case 'J':
                ASSERT_EQ(p[0], 2);
                // The clear fills with the colours in force, so a writer that wants the terminal's
                // own blank must reset the colours first. Neither the cursor nor attrs is touched.
                for (TermCell& c : cells) c = TermCell{U' ', fg, bg};
                break;
            case 'h':
            case 'l':
                ASSERT_EQ(params, "?25");
                cursorShown = final == 'h';
                break;
            case 'm':
                // One sequence may hold several settings, taken from left to right. In
                // 0;38;2;255;255;85;48;2;0;0;170 the reset comes first, then five numbers set the
                // foreground and five the background; a reset placed last would undo both.
                for (size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0) fg = bg = kTerminalDefault, attr = 0;
                    else if (p[k] == 1) attr |= kBold;
                    else if (p[k] == 7) attr |= kReverse;
                    else if (p[k] == 39) fg = kTerminalDefault;
                    else if (p[k] == 49) bg = kTerminalDefault;
                    else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        uint32_t rgb = static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
                        (p[k] == 38 ? fg : bg) = rgb;
                        // Lands on the last number of the colour, and the loop's own step then
                        // moves to the next setting. Without it the colour levels would be read as
                        // settings.
                        k += 4;
                        ++direct;
                    } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        ASSERT_GE(p[k + 2], 16) << "the first 16 differ from terminal to terminal";
                        ASSERT_LE(p[k + 2], 255);
                        (p[k] == 38 ? fg : bg) = XtermColour(p[k + 2]);
                        k += 2;
                        ++palette;
                    } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 90 && p[k] <= 97)) {
                        // 30 to 37 pick entries 0 to 7 and 90 to 97 entries 8 to 15, so 93 is
                        // entry 11, yellow.
                        fg = kVgaAnsi[p[k] >= 90 ? p[k] - 90 + 8 : p[k] - 30];
                        ++basic;
                    } else if ((p[k] >= 40 && p[k] <= 47) || (p[k] >= 100 && p[k] <= 107)) {
                        bg = kVgaAnsi[p[k] >= 100 ? p[k] - 100 + 8 : p[k] - 40];
                        ++basic;
                    } else {
                        FAIL() << "unexpected SGR " << params;
                    }
                }
                break;
            default: FAIL() << "unexpected sequence ending in " << final;
        }
    }

    const TermCell& At(int c, int r) const { return cells[static_cast<size_t>(r) * columns + c]; }
    uint8_t AttrAt(int c, int r) const { return attrs[static_cast<size_t>(r) * columns + c]; }
};

// Carries a screen from the machine's video memory through the builder's cells and the writer's
// bytes into a terminal model. A test sets up the machine, calls Reset on the writer with the
// model's size, and only then asks for frames. SetUp resets the machine because it is shared by
// the whole process, and modes, colours and blink state would otherwise leak between tests.
class ScreenWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMachine({}); }
    Machine& M() { return TheMachine(); }

    // Column and row count from 1 while the model counts from 0, so Poke(1, 1) shows at At(0, 0)
    // on an 80x25 terminal. The write goes straight to text memory, the character first and then
    // its attribute, and leaves the cursor where it is.
    void Poke(int column, int row, uint8_t ch, uint8_t attr) {
        Store(TextCell(M(), column, row)[0], ch);
        Store(TextCell(M(), column, row)[1], attr);
    }

    // Builds and writes one frame into the model; gives the bytes written.
    std::string Frame(TerminalModel& t, bool blinkVisible = true) { return FrameBy(writer, t, blinkVisible); }
    // The builder, cells and cursor are shared by whichever writer is passed in. The bytes go into
    // the model before they are returned, so the model stays in step with what the writer takes to
    // be on the screen.
    std::string FrameBy(ScreenWriter& w, TerminalModel& t, bool blinkVisible = true) {
        builder.Build(M(), t.columns, t.rows, blinkVisible, cells, cursor);
        std::string out;
        w.Update(cells, cursor, out);
        t.Feed(out);
        return out;
    }

    CellBuilder builder;
    ScreenWriter writer;
    std::vector<TermCell> cells;
    TermCursor cursor;
};

TEST_F(ScreenWriterTest, EveryByteShowsAsItsGlyphInItsDacColours) {
    // The mask clears bit 7, so no cell blinks, while the low seven bits still run through all
    // pairs of 16 foregrounds and 8 backgrounds.
    for (int i = 0; i < 256; ++i) Poke(1 + i % 80, 1 + i / 80, static_cast<uint8_t>(i), static_cast<uint8_t>(i & 0x7F));
    // Escape-sequence bytes in the art must come out as glyphs too.
    const char* art = "\x1b[2J\x1b]0;x\x07\x9b";
    for (int i = 0; art[i]; ++i) Poke(1 + i, 10, static_cast<uint8_t>(art[i]), 0x07);
    TerminalModel t(100, 30);
    writer.Reset(100, 30);
    Frame(t);
    // The screen sits in the middle of the larger terminal.
    const int left = 10, top = 2;
    for (int i = 0; i < 256; ++i) {
        const TermCell& c = t.At(left + i % 80, top + i / 80);
        char32_t want = Cp437ToUnicode(static_cast<uint8_t>(i));
        // An entry of the table below 0x20 must arrive as a blank, since sending it would put a
        // raw control byte into the output.
        EXPECT_EQ(c.glyph, want < 0x20 ? U' ' : want) << "byte " << i;
        EXPECT_EQ(c.fg, DacColour(M(), AttributeDacIndex(M(), i & 15))) << "byte " << i;
        EXPECT_EQ(c.bg, DacColour(M(), AttributeDacIndex(M(), (i >> 4) & 7))) << "byte " << i;
    }
    EXPECT_EQ(t.At(left, top + 9).glyph, Cp437ToUnicode(0x1B));
    EXPECT_EQ(t.At(left - 1, top).bg, kTerminalDefault) << "round the screen the terminal's own blank";
    EXPECT_EQ(t.At(left + 80, top).bg, kTerminalDefault);
    EXPECT_EQ(t.At(left, top - 1).bg, kTerminalDefault);
    EXPECT_EQ(t.At(left, top + 25).bg, kTerminalDefault);
    // Column 7 and row 4 are 6 and 3 counted from 0, and the centred screen moves them to column
    // 16 and row 5.
    GotoXY(7, 4);
    BiosSetCursorShape(6, 7);
    Frame(t);
    EXPECT_TRUE(t.cursorShown);
    EXPECT_EQ(t.col, left + 6);
    EXPECT_EQ(t.row, top + 3);
}

TEST_F(ScreenWriterTest, OnlyChangedCellsAreRewrittenAndAFadeRecolours) {
    TerminalModel t(80, 25);
    writer.Reset(80, 25);
    Frame(t);
    // After Reset the writer knows nothing of the terminal, so the first frame sends all 80 x 25
    // cells. The counter is cleared before each later frame so that it shows that frame's glyphs
    // alone.
    EXPECT_EQ(t.glyphsWritten, 2000);
    t.glyphsWritten = 0;
    EXPECT_EQ(Frame(t), "") << "nothing changed, nothing sent";

    Poke(5, 3, 'A', 0x1E);
    Poke(80, 25, 'Z', 0x4F);
    Frame(t);
    EXPECT_EQ(t.glyphsWritten, 2);
    EXPECT_EQ(t.At(4, 2).glyph, U'A');
    EXPECT_EQ(t.At(79, 24).glyph, U'Z');
    EXPECT_EQ(t.At(79, 24).bg, DacColour(M(), AttributeDacIndex(M(), 4)));

    // Darkening DAC entry 1 (blue, the background of cell A) changes that cell only.
    OutPort(0x3C8, 1);
    // The index port picks the entry, and three writes to the data port give its red, green and
    // blue. Levels have six bits, so 10 becomes 40, or 0x28, in the 24-bit colour. Cell Z lies on
    // entry 4 and must not be sent again.
    for (int k = 0; k < 3; ++k) OutPort(0x3C9, 10);
    t.glyphsWritten = 0;
    Frame(t);
    EXPECT_EQ(t.glyphsWritten, 1);
    EXPECT_EQ(t.At(4, 2).bg, 0x282828u);
}

// The builder keeps the cells of rows that did not change: after each change its cells must
// be those a builder that never saw the screen before makes.
TEST_F(ScreenWriterTest, KeptRowsGiveTheCellsOfAFreshBuild) {
    // The steps are one running story: the long-lived builder meets each change with the rows it
    // kept from the step before, and the blink, DAC and mode settings stay for the steps after.
    // Changing the order changes which reuse is tested.
    struct Step {
        const char* name;
        std::function<void()> change;
        int columns;
        bool blinkVisible;
    } steps[] = {
        {"the first build", [] {}, 100, true},
        {"nothing changed", [] {}, 100, true},
        {"a cell of the last row", [this] { Poke(80, 25, 'Z', 0x4F); }, 100, true},
        {"a blinking cell", [this] { Poke(3, 2, 'B', 0x87); }, 100, true},
        {"the blink's other phase", [] {}, 100, false},
        {"the blink off", [] { BiosSetBlink(false); }, 100, false},
        {"the DAC entry of the grey text", [] {
             // The grey text's bytes stay the same and just their colour moves, so comparing text
             // memory alone would leave the kept rows with the old grey.
             OutPort(0x3C8, 7);
             for (int k = 0; k < 3; ++k) OutPort(0x3C9, 10);
         }, 100, false},
        {"a narrower terminal", [] {}, 90, false},
        {"a graphics mode and back", [this] {
             // The build in between fills the shared cells with a picture. Back in text mode, rows
             // kept from before the picture no longer match what cells holds, so they have to be
             // made anew.
             BiosSetMode(0x13);
             builder.Build(M(), 90, 30, false, cells, cursor);
             BiosSetMode(3);
             Poke(1, 1, 'A', 0x1E);
         }, 90, false},
        {"a row scrolled in", [this] { for (int col = 1; col <= 80; ++col) Poke(col, 12, '-', 0x70); }, 90, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        builder.Build(M(), step.columns, 30, step.blinkVisible, cells, cursor);
        CellBuilder fresh;
        std::vector<TermCell> freshCells;
        TermCursor freshCursor;
        fresh.Build(M(), step.columns, 30, step.blinkVisible, freshCells, freshCursor);
        EXPECT_TRUE(cells == freshCells);
        EXPECT_EQ(builder.Blinks(), fresh.Blinks());
        EXPECT_EQ(cursor.column, freshCursor.column);
    }
}

// 0x87 is grey on black with bit 7 set. In the hidden phase the character turns into a blank,
// while the cursor stays shown at its place: GotoXY(10, 5) is column 9 and row 4 counted from 0.
TEST_F(ScreenWriterTest, BlinkingCellsHideInTheirPhaseAndTheCursorFollowsTheBios) {
    Poke(1, 1, 'B', 0x87);
    GotoXY(10, 5);
    TerminalModel t(80, 25);
    writer.Reset(80, 25);
    Frame(t, false);
    EXPECT_TRUE(builder.Blinks());
    EXPECT_EQ(t.At(0, 0).glyph, U' ');
    EXPECT_TRUE(t.cursorShown);
    EXPECT_EQ(t.row, 4);
    EXPECT_EQ(t.col, 9);
    Frame(t, true);
    EXPECT_EQ(t.At(0, 0).glyph, U'B');
    // Bit 5 of the cursor's start line switches the cursor off on a VGA, whatever the end line is.
    BiosSetCursorShape(0x20, 0);
    Frame(t);
    EXPECT_FALSE(t.cursorShown);
}

// 0x9E has foreground 14, background 1 and bit 7. With the blink off bit 7 adds 8 to the
// background, giving 9, and the character shows even in the hidden phase; with it on the
// background is 1 again and the character hides.
TEST_F(ScreenWriterTest, WithTheBlinkOffBitSevenGivesABrightBackgroundThatNeverHides) {
    Poke(1, 1, 'B', 0x9E);
    TerminalModel t(80, 25);
    writer.Reset(80, 25);
    BiosSetBlink(false);
    Frame(t, false);
    EXPECT_FALSE(builder.Blinks()) << "nothing on the screen blinks";
    EXPECT_EQ(t.At(0, 0).glyph, U'B');
    EXPECT_EQ(t.At(0, 0).bg, DacColour(M(), AttributeDacIndex(M(), 9)));
    EXPECT_EQ(t.At(0, 0).fg, DacColour(M(), AttributeDacIndex(M(), 14)));
    BiosSetBlink(true);
    Frame(t, false);
    EXPECT_TRUE(builder.Blinks());
    EXPECT_EQ(t.At(0, 0).glyph, U' ');
    EXPECT_EQ(t.At(0, 0).bg, DacColour(M(), AttributeDacIndex(M(), 1)));
}

TEST_F(ScreenWriterTest, ASmallTerminalGetsAMessageUntilItIsLargeEnough) {
    Poke(1, 1, 'X', 0x07);
    TerminalModel small(60, 20);
    writer.Reset(60, 20);
    Frame(small);
    std::string row0;
    // The row is joined into one string so that the message is found wherever it is placed in it.
    for (int c = 0; c < 60; ++c) AppendUtf8(row0, small.At(c, 0).glyph);
    EXPECT_NE(row0.find("at least 80x25"), std::string::npos) << row0;

    TerminalModel big(80, 25);
    writer.Reset(80, 25);
    Frame(big);
    EXPECT_EQ(big.At(0, 0).glyph, U'X');
}

TEST_F(ScreenWriterTest, GraphicsModesAreHalfBlocksScaledToFourByThree) {
    BiosSetMode(0x13);
    // Left half colour 4 (red), right half colour 1 (blue), the lowest row colour 15.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            PokeByte(0xA000, static_cast<uint16_t>(y * 320 + x), y == 199 ? 15 : x < 160 ? 4 : 1);
    TerminalModel t(80, 25);
    writer.Reset(80, 25);
    Frame(t);
    // 25 rows give 50 half-block lines, so 66 columns wide, centred.
    const int left = (80 - 66) / 2;
    // 50 half lines times 4/3 is 66 columns after cutting, which leaves a margin of 7. U+2580
    // fills the upper half of a cell, so the foreground is the upper half line and the background
    // the lower one.
    EXPECT_EQ(t.At(left - 1, 10).glyph, U' ');
    EXPECT_EQ(t.At(left, 10).glyph, U'\u2580');
    EXPECT_EQ(t.At(left, 10).fg, DacColour(M(), 4));
    EXPECT_EQ(t.At(left + 65, 10).bg, DacColour(M(), 1));
    EXPECT_EQ(t.At(left + 66, 10).glyph, U' ');
    // The last half line averages three red lines and the white one.
    uint32_t red = DacColour(M(), 4), white = DacColour(M(), 15), mixed = 0;
    // 200 picture rows on 50 half lines are four rows each, and the last takes rows 196 to 199.
    // Each channel is averaged by itself: with red AA0000 and white FFFFFF the result is BF3F3F.
    for (int s = 0; s < 24; s += 8) mixed |= ((((red >> s) & 0xFF) * 3 + ((white >> s) & 0xFF)) / 4) << s;
    EXPECT_EQ(t.At(left, 24).bg, mixed);
}

// Blanks at the end of a line and the empty rows below the text are dropped. Grey on black is left
// in the terminal's own colours, with just a reset, while 0x1E is spelled out as yellow (255, 255,
// 85) on blue (0, 0, 170).
TEST_F(ScreenWriterTest, TheFinalScreenIsLeftAsLinesInItsColours) {
    SetTextAttr(0x07);
    ClearScreen();
    WriteLine("Goodbye.  ");
    SetTextAttr(0x1E);
    Write("Credit");
    std::string text = FinalScreenText(M());
    std::string yellowOnBlue = "\x1b[0;38;2;255;255;85;48;2;0;0;170m";
    EXPECT_EQ(text, "\x1b[0mGoodbye.\n" + yellowOnBlue + "Credit\x1b[0m\n");
}

// Bit 7 as the screen showed it at the end: a lit blinking character, or with the blink off a
// bright background, under which a blank is no longer empty.
TEST_F(ScreenWriterTest, TheFinalScreenTakesBitSevenAsTheScreenDid) {
    SetTextAttr(0x07);
    ClearScreen();
    Poke(1, 1, 'B', 0x9E);
    // With the blink on, this blank is black on black and its row is dropped as empty. With it
    // off, bit 7 makes background 8, dark grey, so the row must be kept as a coloured blank.
    Poke(1, 2, ' ', 0x80);
    const std::string yellow = "\x1b[0;38;2;255;255;85;48;2;", end = "\x1b[0m\n";
    EXPECT_EQ(FinalScreenText(M()), yellow + "0;0;170mB" + end);
    BiosSetBlink(false);
    EXPECT_EQ(FinalScreenText(M()), yellow + "85;85;255mB" + end + "\x1b[0;38;2;0;0;0;48;2;85;85;85m " + end);
    BiosSetBlink(true);
}

// A terminal without colours: light on dark is plain, bright text bold, dark on light reverse;
// text in its background's colour is a blank, lit or not; no colour sequence is ever sent.
TEST_F(ScreenWriterTest, WithoutColoursTheScreenComesInBoldAndReverse) {
    struct Case {
        uint8_t attr;
        char32_t glyph;
        uint8_t look;
    };
    using T = TerminalModel;
    const Case cases[] = {
        {0x07, U'a', 0},           // light grey on black
        {0x08, U'b', 0},           // dark grey on black
        {0x0F, U'c', T::kBold},    // white on black
        {0x1E, U'd', T::kBold},    // yellow on blue
        {0x17, U'e', 0},           // light grey on blue
        {0x70, U'f', T::kReverse}, // black on light grey
        {0x3F, U'g', T::kBold},    // white on cyan
        {0x30, U'h', T::kReverse}, // black on cyan
        {0x11, U' ', 0},           // blue on blue
        {0x77, U' ', T::kReverse}, // light grey on light grey: a lit blank
    };
    // Case i sits in column i + 1 with its own letter, so a swapped cell shows up. The last two
    // put i and j in their background's colour, and those letters must come out as blanks.
    for (size_t i = 0; i < std::size(cases); ++i) Poke(1 + static_cast<int>(i), 1, static_cast<uint8_t>('a' + i), cases[i].attr);
    ScreenWriter w(ColourDepth::Attributes);
    TerminalModel t(80, 25);
    w.Reset(80, 25);
    FrameBy(w, t);
    EXPECT_EQ(t.direct + t.palette + t.basic, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "attribute " << std::hex << int(cases[i].attr));
        EXPECT_EQ(t.At(static_cast<int>(i), 0).glyph, cases[i].glyph);
        EXPECT_EQ(t.AttrAt(static_cast<int>(i), 0), cases[i].look);
    }
    std::string text = FinalScreenText(M(), AnsiCaps(ColourDepth::Attributes));
    // The final text follows the same looks as the live screen. Its two closing blanks differ:
    // plain for 0x11 and reverse for 0x77, whose lit blank is not trimmed from the end of the
    // line.
    EXPECT_EQ(text.substr(0, text.find('\n')), "\x1b[0ma\x1b[0mb\x1b[0m\x1b[1mc\x1b[0m\x1b[1md\x1b[0me"
                                              "\x1b[0m\x1b[7mf\x1b[0m\x1b[1mg\x1b[0m\x1b[7mh\x1b[0m \x1b[0m\x1b[7m \x1b[0m");
}

TEST(TerminalColours, The256ColourChoiceIsTheNearestEntry) {
    // The fixed seed gives the same 3000 colours in each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::vector<uint32_t> colours = {0x000000, 0xFFFFFF, 0xAA0000, 0x555555, 0x808080, 0x0000AA, 0xFFFF55};
    for (int i = 0; i < 3000; ++i) colours.push_back(random() & 0xFFFFFF);
    auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int s = 0; s < 24; s += 8) {
            int e = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
            d += e * e;
        }
        return d;
    };
    for (uint32_t rgb : colours) {
        int got = NearestXterm256(rgb);
        ASSERT_GE(got, 16);
        ASSERT_LE(got, 255);
        int best = distance(rgb, XtermColour(16));
        for (int n = 17; n < 256; ++n) best = std::min(best, distance(rgb, XtermColour(n)));
        // Distances are compared, not entry numbers, because two entries can be equally near and
        // either one is right.
        EXPECT_EQ(distance(rgb, XtermColour(got)), best) << std::hex << rgb;
    }
    // Black and white are exact.
    EXPECT_EQ(XtermColour(NearestXterm256(0x000000)), 0x000000u);
    EXPECT_EQ(XtermColour(NearestXterm256(0xFFFFFF)), 0xFFFFFFu);
}

TEST_F(ScreenWriterTest, EachDepthSendsOnlyItsOwnColours) {
    // All 128 attributes without bit 7 are shown, so each foreground and background pair passes
    // through the choice of colours.
    for (int i = 0; i < 128; ++i) Poke(1 + i % 80, 1 + i / 80, 'x', static_cast<uint8_t>(i));
    for (ColourDepth depth : {ColourDepth::Palette256, ColourDepth::Basic16}) {
        // A new writer and a new model for each depth: the colour counters start at zero, and no
        // cell is held back as already sent.
        ScreenWriter w(depth);
        TerminalModel t(80, 25);
        w.Reset(80, 25);
        builder.Build(M(), 80, 25, true, cells, cursor);
        std::string out;
        w.Update(cells, cursor, out);
        t.Feed(out);
        EXPECT_EQ(t.direct, 0);
        EXPECT_EQ(depth == ColourDepth::Palette256 ? t.basic : t.palette, 0);
        for (int i = 0; i < 128; ++i) {
            uint32_t fg = DacColour(M(), AttributeDacIndex(M(), i & 15));
            uint32_t bg = DacColour(M(), AttributeDacIndex(M(), (i >> 4) & 7));
            const TermCell& c = t.At(i % 80, i / 80);
            if (depth == ColourDepth::Palette256) {
                // The expected colour takes the same way round, to the nearest entry and back to
                // its RGB: 0xAA0000 is nearest to entry 124, which is 0xAF0000.
                EXPECT_EQ(c.fg, XtermColour(NearestXterm256(fg))) << i;
                EXPECT_EQ(c.bg, XtermColour(NearestXterm256(bg))) << i;
            } else {
                // The default text palette is the 16 basic colours themselves.
                EXPECT_EQ(c.fg, fg) << i;
                EXPECT_EQ(c.bg, bg) << i;
            }
        }
    }
}

}  // namespace
}  // namespace pc::frontends
