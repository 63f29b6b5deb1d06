// What the terminal front end writes: parsed back by a small terminal model, it must give
// the machine's cells in their glyphs and DAC colours, rewrite only what changed, and hold
// no byte but its own sequences and printable UTF-8.
#include <gtest/gtest.h>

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

// A terminal that knows only the sequences the writer may send: cursor position, SGR with
// 24-bit or default colours, clear, cursor on/off. Anything else fails the test.
struct TerminalModel {
    TerminalModel(int columns, int rows) : columns(columns), rows(rows), cells(static_cast<size_t>(columns) * rows) {}
    int columns, rows;
    std::vector<TermCell> cells;
    int row = 0, col = 0;
    uint32_t fg = kTerminalDefault, bg = kTerminalDefault;
    bool cursorShown = true;
    int glyphsWritten = 0;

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
            size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            char32_t c = n == 1 ? b : b & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(out[i + k]) & 0x3F);
            ASSERT_FALSE(c >= 0x80 && c < 0xA0) << "a C1 control at " << i;
            ASSERT_LT(row, rows);
            ASSERT_LT(col, columns);
            cells[static_cast<size_t>(row) * columns + col] = {c, fg, bg};
            ++glyphsWritten;
            if (col + 1 < columns) ++col;
            i += n;
        }
    }

    void Csi(const std::string& params, char final) {
        std::vector<int> p{0};
        for (char ch : params) {
            if (ch == ';') p.push_back(0);
            else if (ch != '?') p.back() = p.back() * 10 + (ch - '0');
        }
        switch (final) {
            case 'H':
                row = std::max(p[0], 1) - 1;
                col = (p.size() > 1 ? std::max(p[1], 1) : 1) - 1;
                break;
            case 'J':
                ASSERT_EQ(p[0], 2);
                for (TermCell& c : cells) c = TermCell{U' ', fg, bg};
                break;
            case 'h':
            case 'l':
                ASSERT_EQ(params, "?25");
                cursorShown = final == 'h';
                break;
            case 'm':
                for (size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0) fg = bg = kTerminalDefault;
                    else if (p[k] == 39) fg = kTerminalDefault;
                    else if (p[k] == 49) bg = kTerminalDefault;
                    else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        uint32_t rgb = static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
                        (p[k] == 38 ? fg : bg) = rgb;
                        k += 4;
                    } else {
                        FAIL() << "unexpected SGR " << params;
                    }
                }
                break;
            default: FAIL() << "unexpected sequence ending in " << final;
        }
    }

    const TermCell& At(int c, int r) const { return cells[static_cast<size_t>(r) * columns + c]; }
};

class ScreenWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMachine({}); }
    Machine& M() { return TheMachine(); }

    void Poke(int column, int row, uint8_t ch, uint8_t attr) {
        Store(TextCell(M(), column, row)[0], ch);
        Store(TextCell(M(), column, row)[1], attr);
    }

    // Builds and writes one frame into the model; gives the bytes written.
    std::string Frame(TerminalModel& t, bool blinkVisible = true) {
        builder.Build(M(), t.columns, t.rows, blinkVisible, cells, cursor);
        std::string out;
        writer.Update(cells, cursor, out);
        t.Feed(out);
        return out;
    }

    CellBuilder builder;
    ScreenWriter writer;
    std::vector<TermCell> cells;
    TermCursor cursor;
};

TEST_F(ScreenWriterTest, EveryByteShowsAsItsGlyphInItsDacColours) {
    for (int i = 0; i < 256; ++i) Poke(1 + i % 80, 1 + i / 80, static_cast<uint8_t>(i), static_cast<uint8_t>(i & 0x7F));
    // Escape-sequence bytes in the art must come out as glyphs too.
    const char* art = "\x1b[2J\x1b]0;x\x07\x9b";
    for (int i = 0; art[i]; ++i) Poke(1 + i, 10, static_cast<uint8_t>(art[i]), 0x07);
    TerminalModel t(100, 30);
    writer.Reset(100, 30);
    Frame(t);
    for (int i = 0; i < 256; ++i) {
        const TermCell& c = t.At(i % 80, i / 80);
        char32_t want = Cp437ToUnicode(static_cast<uint8_t>(i));
        EXPECT_EQ(c.glyph, want < 0x20 ? U' ' : want) << "byte " << i;
        EXPECT_EQ(c.fg, DacColour(M(), AttributeDacIndex(M(), i & 15))) << "byte " << i;
        EXPECT_EQ(c.bg, DacColour(M(), AttributeDacIndex(M(), (i >> 4) & 7))) << "byte " << i;
    }
    EXPECT_EQ(t.At(0, 9).glyph, Cp437ToUnicode(0x1B));
    EXPECT_EQ(t.At(80, 0).bg, kTerminalDefault) << "beyond the 80 columns the terminal's own blank";
}

TEST_F(ScreenWriterTest, OnlyChangedCellsAreRewrittenAndAFadeRecolours) {
    TerminalModel t(80, 25);
    writer.Reset(80, 25);
    Frame(t);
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
    for (int k = 0; k < 3; ++k) OutPort(0x3C9, 10);
    t.glyphsWritten = 0;
    Frame(t);
    EXPECT_EQ(t.glyphsWritten, 1);
    EXPECT_EQ(t.At(4, 2).bg, 0x282828u);
}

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
    BiosSetCursorShape(0x20, 0);
    Frame(t);
    EXPECT_FALSE(t.cursorShown);
}

TEST_F(ScreenWriterTest, ASmallTerminalGetsAMessageUntilItIsLargeEnough) {
    Poke(1, 1, 'X', 0x07);
    TerminalModel small(60, 20);
    writer.Reset(60, 20);
    Frame(small);
    std::string row0;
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
    EXPECT_EQ(t.At(left - 1, 10).glyph, U' ');
    EXPECT_EQ(t.At(left, 10).glyph, U'\u2580');
    EXPECT_EQ(t.At(left, 10).fg, DacColour(M(), 4));
    EXPECT_EQ(t.At(left + 65, 10).bg, DacColour(M(), 1));
    EXPECT_EQ(t.At(left + 66, 10).glyph, U' ');
    // The last half line averages three red lines and the white one.
    uint32_t red = DacColour(M(), 4), white = DacColour(M(), 15), mixed = 0;
    for (int s = 0; s < 24; s += 8) mixed |= ((((red >> s) & 0xFF) * 3 + ((white >> s) & 0xFF)) / 4) << s;
    EXPECT_EQ(t.At(left, 24).bg, mixed);
}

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

}  // namespace
}  // namespace pc::frontends
