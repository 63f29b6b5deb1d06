// A piece as the program left it complete: the rows of text art (those that scrolled off, then
// the screen's rows 1-24, down to the last that is not blank on black) with the colours they are
// drawn in, or the picture of a graphics mode.
#pragma once
#include <cstdint>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/frontends/terminal/terminal_caps.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

constexpr size_t kPieceRowBytes = kScreenColumns * 2;  // a row of cells: character, attribute
constexpr int kPieceScreenRows = 24;    // row 25 is the key prompt's

struct ShownPiece {
    bool text = true;
    std::vector<uint8_t> rows;  // text: kPieceRowBytes a row
    machine::TextLook look;
    machine::Picture picture;  // graphics
    size_t RowCount() const { return rows.size() / kPieceRowBytes; }
    const uint8_t* Row(size_t i) const { return rows.data() + i * kPieceRowBytes; }
};

// The size of the piece's pixels, as its PNG shows them: text cells are 9x16 pixels, and an
// empty text piece is one blank row, since a picture has at least one line.
constexpr int kPieceTextWidth = 720, kPieceCellHeight = 16;
int PixelWidth(const ShownPiece& piece);
int PixelHeight(const ShownPiece& piece);

// The piece's lines of pixels, 0xRRGGBB, top to bottom; a text row is drawn when a line of it
// is first asked for, and the line stays valid until a line of another row is asked for.
class PixelLines {
public:
    explicit PixelLines(const ShownPiece& piece);
    int Width() const { return PixelWidth(piece_); }
    int Height() const { return PixelHeight(piece_); }
    const uint32_t* Line(int y);

private:
    const ShownPiece& piece_;
    std::vector<uint32_t> band_;
    size_t bandRow_ = SIZE_MAX;
};

// Whether a cell shows nothing on black: a blank glyph (0, 32, 255) on a black background.
bool BlankOnBlack(const machine::TextLook& look, uint8_t ch, uint8_t attr);

// The piece on the machine as it stands, with the rows that scrolled off above its screen.
ShownPiece CapturePiece(const machine::Machine& m, std::span<const uint8_t> rowsAbove);

// What the text rows print as, one line a row: code page 437 as UTF-8, in colours as the
// terminal front end sends them for `caps`, when given, (each coloured line ending
// with the reset), trailing blanks on black left out.
void AppendPrintedRow(const ShownPiece& piece, size_t row, const TerminalCaps* caps, std::string& out);

// Writes the piece as a PNG file at `path`: through a new file beside it, made exclusively,
// synced and renamed over the path (a link there is replaced, never written through). On any
// failure the new file is removed and nothing comes to the path; false with a line in error.
// Not durable: the file and the rename are left to the system to sync (a site of thousands of
// files is synced once, at its end).
bool WritePiecePng(const ShownPiece& piece, const std::string& path, int level, std::string& error,
                   bool durable = true);

}  // namespace pc::frontends
