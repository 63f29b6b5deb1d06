// Text console over the 80x25 colour text screen: cursor, current attribute, window
// right edge, and whole-screen copies. Positions are (column, row) from 1.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace pc {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

// The sixteen text colours; an attribute is background * 16 + foreground, with kBlink added
// for a blinking cell (backgrounds are 0-7).
namespace colour {
constexpr uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
                  kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
                  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
constexpr uint8_t kBlink = 0x80;
}  // namespace colour

void ClearScreen();        // every cell a blank in the current attribute; cursor to (1,1)
void ClearToEndOfLine();   // from the cursor to the right edge, current attribute; cursor stays
void GotoXY(int column, int row);  // a target outside the window is ignored
int WhereX();
int WhereY();

// Characters 7, 8, 10 and 13 are controls (bell, back, down, return); every other byte shows
// as its glyph, wrapping after the right edge and scrolling up from the last row.
void WriteChar(uint8_t ch);
void Write(std::string_view text);
void WriteLine(std::string_view text = {});  // text, then CR LF
// Glyphs only: the caller has looked, and none of them is a control. Each shows as Write would
// show it, except that one landing in the bottom-right cell leaves the cursor beyond it
// (column 81) without scrolling, as a write with the edge at 81 would, and puts the edge back
// at 80; the next glyph wraps and scrolls first.
void WriteGlyphs(std::string_view glyphs);
// The same in an attribute, which stays the current one: SetTextAttr and WriteGlyphs in a call.
void WriteGlyphs(std::string_view glyphs, uint8_t attr);
// CR LF in one call: WriteChar(13), then WriteChar(10).
void WriteLineEnd();

uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
void TextColor(uint8_t colour);      // foreground 0-15, plus 128 for blink
void TextBackground(uint8_t colour); // background 0-7

// The window's right edge: 80 normally; 81 lets one write land in the last column without
// wrapping.
void SetWindowRight(int column);
int WindowRight();

// What scrolls off the top: each time the window scrolls up, the sink is given the top row's
// 80 cells (character, attribute: 160 bytes) just before they go, on the program's flow: the
// screen's own cells, to be read before the sink returns. None (an empty function) at the start.
using ScrolledRowSink = std::function<void(const uint8_t* cells)>;
void SetScrolledRowSink(ScrolledRowSink sink);

// Whole-screen copies in ScreenImage cell order (character, attribute), 4000 bytes.
void CopyToScreen(const uint8_t* cells);
void CopyFromScreen(uint8_t* cells);

}  // namespace pc
