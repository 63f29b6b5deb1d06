/*
 * Takes the finished screen off the machine and turns it into lines of pixels or printed text.
 * CapturePiece copies the cells, or renders the picture of a graphics mode, into a ShownPiece, and
 * PixelLines and AppendPrintedRow work from that alone. PixelLines keeps a reference, so the piece
 * must outlive it and keep its rows unchanged while lines are read. BlankOnBlack decides both
 * which last rows the capture drops and which trailing cells coloured printing omits.
 */
#include "platform/frontends/piece/shown_piece.h"

#include <algorithm>

#include "platform/frontends/terminal/screen_writer.h"
#include "platform/machine/cp437.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

bool BlankGlyph(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

bool BlankRow(const TextLook& look, const uint8_t* cells) {
    for (int column = 0; column < kScreenColumns; ++column)
        if (!BlankOnBlack(look, cells[column * 2], cells[column * 2 + 1])) return false;
    return true;
}

}  // namespace

int PixelWidth(const ShownPiece& piece) { return piece.text ? kPieceTextWidth : piece.picture.width; }

// Three text rows give 48 lines, and no rows still give 16.
int PixelHeight(const ShownPiece& piece) {
    return piece.text ? static_cast<int>(std::max<size_t>(piece.RowCount(), 1)) * kPieceCellHeight
                      : piece.picture.height;
}

PixelLines::PixelLines(const ShownPiece& piece) : piece_(piece) {
    if (piece.text) band_.resize(static_cast<size_t>(kPieceTextWidth) * kPieceCellHeight);
}

const uint32_t* PixelLines::Line(int y) {
    if (!piece_.text) return &piece_.picture.pixels[static_cast<size_t>(y) * piece_.picture.width];
    size_t row = static_cast<size_t>(y / kPieceCellHeight);
    if (row != bandRow_) {
        if (row < piece_.RowCount()) DrawTextRow(piece_.look, piece_.Row(row), band_.data(), kPieceTextWidth);
        else std::fill(band_.begin(), band_.end(), piece_.look.colours[0]);  // blank on black
        bandRow_ = row;
    }
    return &band_[static_cast<size_t>(y % kPieceCellHeight) * kPieceTextWidth];
}

bool BlankOnBlack(const TextLook& look, uint8_t ch, uint8_t attr) {
    return BlankGlyph(ch) && look.colours[static_cast<size_t>(LookOf(attr, look.blinkEnabled).background)] == 0;
}

ShownPiece CapturePiece(const Machine& m, std::span<const uint8_t> rowsAbove) {
    ShownPiece piece;
    if (!IsTextMode(m.video.mode.load())) {
        piece.text = false;
        RenderPicture(m, piece.picture, RenderOptions{.blinkVisible = true, .cursorVisible = false});
        return piece;
    }
    // The look is taken before the trimming below, which judges blanks by its colours.
    piece.look = TextLookOf(m);
    piece.rows.reserve(rowsAbove.size() + kPieceScreenRows * kPieceRowBytes);
    piece.rows.assign(rowsAbove.begin(), rowsAbove.end());
    for (size_t i = 0; i < kPieceScreenRows * kPieceRowBytes; ++i) piece.rows.push_back(Load(m.video.text[i]));
    // The trimming can run on past the screen into the scrolled-off rows and can leave no rows at
    // all; blank rows above the last visible one stay.
    while (piece.RowCount() > 0 && BlankRow(piece.look, piece.Row(piece.RowCount() - 1)))
        piece.rows.resize(piece.rows.size() - kPieceRowBytes);
    return piece;
}

void AppendPrintedRow(const ShownPiece& piece, size_t row, const TerminalCaps* caps, std::string& out) {
    const uint8_t* cells = piece.Row(row);
    int end = kScreenColumns;
    // Without colours a blank shows the same on any background.
    while (end > 0 && (caps ? BlankOnBlack(piece.look, cells[end * 2 - 2], cells[end * 2 - 1])
                            : BlankGlyph(cells[end * 2 - 2])))
        --end;
    // GlyphFor with colours leaves every glyph as it is but the control characters'.
    static const TerminalCaps kColourless = AnsiCaps(ColourDepth::Basic16);
    // The flag makes the first printed cell send its colours whatever pen starts as, and leaves a
    // row trimmed to nothing as a bare newline without a reset.
    bool penSent = false;
    TermCell pen;
    for (int column = 0; column < end; ++column) {
        uint8_t ch = cells[column * 2], attr = cells[column * 2 + 1];
        // Blinking cells in their visible phase; with the blink off bit 7 brightens the background.
        AttributeLook look = LookOf(attr, piece.look.blinkEnabled);
        TermCell cell{Cp437ToUnicode(ch), piece.look.colours[static_cast<size_t>(look.foreground)],
                      piece.look.colours[static_cast<size_t>(look.background)]};
        if (!caps) {
            AppendUtf8(out, GlyphFor(kColourless, cell));
            continue;
        }
        if (!penSent || cell.fg != pen.fg || cell.bg != pen.bg) {
            AppendPen(out, *caps, cell.fg, cell.bg);
            pen = cell;
            penSent = true;
        }
        AppendUtf8(out, GlyphFor(*caps, cell));
    }
    if (penSent) out += caps->plain;
    out += '\n';
}

}  // namespace pc::frontends
