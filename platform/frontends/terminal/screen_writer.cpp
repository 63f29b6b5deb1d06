/*
 * Turns the machine's video state into a grid of terminal cells, and that grid into the bytes that
 * bring a terminal up to date. CellBuilder fills the grid with the text screen, a scaled picture
 * or a message; ScreenWriter compares it with the cells it last wrote and sends cursor moves, pens
 * and glyphs for those that differ. Cells carry 24-bit colours or the terminal's default, and
 * these are reduced to what the terminal can show only when a pen is written. Both classes
 * remember their last result: the builder needs the same cells handed back unchanged, and the
 * writer takes a grid only of the size given to Reset.
 */
#include "platform/frontends/terminal/screen_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/machine/cp437.h"

namespace pc::frontends {

using namespace pc::machine;

namespace {

constexpr char32_t kUpperHalf = 0x2580;

// A glyph that is a control character to a terminal is drawn as a blank.
char32_t Printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return U' ';
    return c;
}

// The text runs on from row to row with no regard for words and is cut at the end of the grid: at
// 40 columns the second row starts at "80x25;".
void Message(const std::string& text, int columns, int rows, std::vector<TermCell>& cells) {
    int at = 0;
    for (char ch : text) {
        if (at >= columns * rows) break;
        cells[at++].glyph = static_cast<unsigned char>(ch);
    }
}

void AppendNumber(std::string& out, unsigned v) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", v);
    out += text;
}

// Squared distance between two colours; it is only compared, so no root is needed. At most 3 * 255
// * 255 = 195075. The top byte is ignored, so kTerminalDefault would count as black here.
int Distance(uint32_t a, uint32_t b) {
    int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// How light a colour looks, 0-255.
int Luma(uint32_t rgb) {
    // The weights add up to 1000, so white gives 255; the VGA's green 0x00AA00 gives 587 * 170 /
    // 1000 = 99.
    return static_cast<int>((299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) / 1000);
}

// One of the VGA's bright colours (8-15) or as bright: a component beyond the normal 0xAA.
bool Bright(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) >= 0xC0 || ((rgb >> 8) & 0xFF) >= 0xC0 || (rgb & 0xFF) >= 0xC0;
}

// The levels of the xterm colour cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Gives the level's index, 0-5, not its value. A tie stays with the lower level: 115 is 20 away
// from both 95 and 135 and gives index 1.
int NearestCubeLevel(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
    return best;
}

// The 16 basic colours in ANSI order, as the VGA shows its text colours: so that a screen in
// the default palette keeps every colour it has.
constexpr uint32_t kBasic16[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                   0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

}  // namespace

int NearestXterm256(uint32_t rgb) {
    int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    // The cube is a grid, so its nearest point is the nearest level on each axis; the nearest
    // grey is the one nearest the mean. The better of the two is the nearest entry.
    int ri = NearestCubeLevel(r), gi = NearestCubeLevel(g), bi = NearestCubeLevel(b);
    uint32_t cube = static_cast<uint32_t>(kCubeLevels[ri] << 16 | kCubeLevels[gi] << 8 | kCubeLevels[bi]);
    // The ramp is 8, 18, ... 238; adding 5 rounds to the nearest step. A mean of 128 gives 125 /
    // 10 = 12, which is level 128; a mean of 255 gives 25 and is held at 23.
    int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
    int level = 8 + grey * 10;
    uint32_t greyRgb = static_cast<uint32_t>(level << 16 | level << 8 | level);
    // A tie goes to the cube. 0x808080 is matched exactly by grey 12, so it becomes 244; 0xAA0000
    // is nearest to cube level 175 in red, so it becomes 16 + 36 * 3 = 124.
    if (Distance(rgb, greyRgb) < Distance(rgb, cube)) return 232 + grey;
    return 16 + 36 * ri + 6 * gi + bi;
}

int NearestBasic16(uint32_t rgb) {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (Distance(rgb, kBasic16[i]) < Distance(rgb, kBasic16[best])) best = i;
    return best;
}

void AppendSgrColour(std::string& out, ColourDepth depth, bool foreground, uint32_t rgb) {
    // Tested before any depth: the components below are masked out of the low 24 bits, which would
    // turn the default into black.
    if (rgb == kTerminalDefault) {
        out += foreground ? "39" : "49";
        return;
    }
    switch (depth) {
        case ColourDepth::Direct:
            out += foreground ? "38;2;" : "48;2;";
            AppendNumber(out, (rgb >> 16) & 0xFF);
            out += ';';
            AppendNumber(out, (rgb >> 8) & 0xFF);
            out += ';';
            AppendNumber(out, rgb & 0xFF);
            return;
        case ColourDepth::Palette256:
            out += foreground ? "38;5;" : "48;5;";
            AppendNumber(out, static_cast<unsigned>(NearestXterm256(rgb)));
            return;
        case ColourDepth::Basic16: {
            int n = NearestBasic16(rgb);
            // Numbers 8-15 move up to the 90s and 100s: 0xFF5555 is number 9, so 91 as foreground
            // and 101 as background.
            AppendNumber(out, static_cast<unsigned>((foreground ? 30 : 40) + (n < 8 ? n : 60 + n - 8)));
            return;
        }
        case ColourDepth::Attributes:
            out += foreground ? "39" : "49";  // no colours: the terminal's own
            return;
    }
}

MonochromeLook AttributesFor(uint32_t fg, uint32_t bg) {
    MonochromeLook look;
    if (fg == kTerminalDefault || bg == kTerminalDefault) return look;
    // Light enough to stand for a lit area: the VGA's green, cyan, brown and brighter.
    constexpr int kLit = 96;
    if (fg == bg) {
        look.blank = true;
        look.reverse = Luma(bg) >= kLit;
        return look;
    }
    // Equal lightness is not reversed. Bold is kept for text on a darker background, so a cell
    // never gets both attributes.
    look.reverse = Luma(bg) > Luma(fg);
    look.bold = !look.reverse && Bright(fg);
    return look;
}

// Each pen starts from a full reset and then sets everything, so it never depends on the pen
// before it. Without colours the reset is also what ends an earlier bold or reverse.
void AppendPen(std::string& out, const TerminalCaps& caps, uint32_t fg, uint32_t bg) {
    if (caps.depth == ColourDepth::Attributes) {
        MonochromeLook look = AttributesFor(fg, bg);
        out += caps.plain;
        if (look.bold) out += caps.bold;
        if (look.reverse) out += caps.reverse;
        return;
    }
    out += "\x1b[0;";
    AppendSgrColour(out, caps.depth, true, fg);
    out += ';';
    AppendSgrColour(out, caps.depth, false, bg);
    out += 'm';
}

char32_t GlyphFor(const TerminalCaps& caps, const TermCell& c) {
    if (caps.depth == ColourDepth::Attributes && AttributesFor(c.fg, c.bg).blank) return U' ';
    return Printable(c.glyph);
}

void CellBuilder::Build(const Machine& m, int columns, int rows, bool blinkVisible,
                        std::vector<TermCell>& cells, TermCursor& cursor) {
    // A negative size counts as zero, so the product cannot wrap to a huge one.
    const size_t size = static_cast<size_t>(std::max(columns, 0)) * std::max(rows, 0);
    cursor = TermCursor{};
    blinks_ = false;
    const VideoState& v = m.video;
    if (TooSmall(columns, rows) || !IsTextMode(v.mode.load())) {
        // The cells no longer hold text rows; without this mark the next text screen could keep
        // rows that are not there.
        source_.columns = -1;
        cells.assign(size, TermCell{});
        if (TooSmall(columns, rows)) {
            Message("The screen needs a terminal of at least 80x25; this one is " + std::to_string(columns) + "x" +
                        std::to_string(rows) + ".",
                    columns, rows, cells);
        } else {
            Graphics(m, columns, rows, cells);
        }
        return;
    }
    // Resolved to RGB before the comparison below, so a program that only changes the DAC still
    // gets its rows rebuilt.
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = DacColour(m, AttributeDacIndex(m, i));
    const bool blinkEnabled = v.blinkEnabled.load();
    // These affect every row, so one difference rebuilds them all. Only the size of `cells` is
    // checked here, not its contents.
    const bool reuse = source_.columns == columns && source_.rows == rows && cells.size() == size &&
                       std::equal(palette, palette + 16, source_.palette) && source_.blinkEnabled == blinkEnabled &&
                       source_.blinkVisible == blinkVisible;
    if (!reuse) {
        cells.assign(size, TermCell{});
        std::copy(palette, palette + 16, source_.palette);
        source_.blinkEnabled = blinkEnabled;
        source_.blinkVisible = blinkVisible;
        source_.columns = columns;
        source_.rows = rows;
    }
    // The screen in the middle of a larger terminal.
    constexpr size_t kRowBytes = kScreenColumns * 2;
    // At 100x30 this gives left 10 and top 2; the margin cells stay blank in the terminal's own
    // colours.
    const int left = (columns - kScreenColumns) / 2, top = (rows - kScreenRows) / 2;
    for (int row = 0; row < kScreenRows; ++row) {
        uint8_t bytes[kRowBytes];
        // Read once into a copy, so that the comparison, the remembered bytes and the cells agree
        // even if the text changes meanwhile.
        for (size_t i = 0; i < kRowBytes; ++i) bytes[i] = Load(v.text[static_cast<size_t>(row) * kRowBytes + i]);
        if (reuse && std::equal(bytes, bytes + kRowBytes, source_.bytes[row])) {
            // blinks_ was cleared above, so a row that is kept must still report its blinking.
            blinks_ = blinks_ || source_.rowBlinks[row];
            continue;
        }
        std::copy(bytes, bytes + kRowBytes, source_.bytes[row]);
        bool rowBlinks = false;
        for (int col = 0; col < kScreenColumns; ++col) {
            uint8_t ch = bytes[col * 2], attr = bytes[col * 2 + 1];
            TermCell& c = cells[static_cast<size_t>(top + row) * columns + left + col];
            // Bit 7 blinks, or with the blink off gives a bright background.
            AttributeLook look = LookOf(attr, blinkEnabled);
            c.fg = palette[look.foreground];
            c.bg = palette[look.background];
            bool hidden = look.blinks && !blinkVisible;
            // Counted in the hidden phase too; otherwise Blinks() would turn false whenever the
            // characters are out of sight.
            rowBlinks = rowBlinks || look.blinks;
            c.glyph = hidden ? U' ' : Printable(Cp437ToUnicode(ch));
        }
        source_.rowBlinks[row] = rowBlinks;
        blinks_ = blinks_ || rowBlinks;
    }
    int column = v.cursorColumn.load(), row = v.cursorRow.load();
    cursor.visible = !(v.cursorStart.load() & 0x20) && column < kScreenColumns && row < kScreenRows;
    cursor.column = left + column;
    cursor.row = top + row;
}

void CellBuilder::Graphics(const Machine& m, int columns, int rows, std::vector<TermCell>& cells) {
    RenderPicture(m, picture_);
    int w = picture_.width, h = picture_.height;
    // Black, not the terminal's own colour, so the bars around the picture are black; an empty
    // picture leaves just this.
    for (TermCell& c : cells) c = TermCell{U' ', 0, 0};
    if (w <= 0 || h <= 0) return;
    // Each cell shows two pixels, one above the other, about square: fit 4:3 in them.
    int targetH = std::min(rows * 2, columns * 3 / 4);
    // At 80x25, the height is min(50, 60) = 50 pixels and the width 66, so left is 7 and top 0. An
    // odd height takes one more row, half used.
    int targetW = targetH * 4 / 3;
    int left = (columns - targetW) / 2, top = (rows - (targetH + 1) / 2) / 2;
    std::vector<uint32_t> scaled(static_cast<size_t>(targetW) * targetH);
    for (int ty = 0; ty < targetH; ++ty) {
        int y0 = ty * h / targetH, y1 = std::max(y0 + 1, (ty + 1) * h / targetH);
        for (int tx = 0; tx < targetW; ++tx) {
            int x0 = tx * w / targetW, x1 = std::max(x0 + 1, (tx + 1) * w / targetW);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                const uint32_t* line = &picture_.pixels[static_cast<size_t>(y) * w];
                for (int x = x0; x < x1; ++x) {
                    r += (line[x] >> 16) & 0xFF;
                    g += (line[x] >> 8) & 0xFF;
                    b += line[x] & 0xFF;
                    ++n;
                }
            }
            scaled[static_cast<size_t>(ty) * targetW + tx] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
    for (int cy = 0; cy * 2 < targetH; ++cy) {
        for (int tx = 0; tx < targetW; ++tx) {
            TermCell& c = cells[static_cast<size_t>(top + cy) * columns + left + tx];
            c.glyph = kUpperHalf;
            c.fg = scaled[static_cast<size_t>(cy * 2) * targetW + tx];
            // The foreground paints the upper pixel and the background the lower; with an odd
            // height the last lower half is black.
            c.bg = cy * 2 + 1 < targetH ? scaled[static_cast<size_t>(cy * 2 + 1) * targetW + tx] : 0;
        }
    }
}

void ScreenWriter::Reset(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    known_ = false;
    penKnown_ = false;
    cursorState_ = -1;
    cursorRow_ = cursorColumn_ = -1;
}

// Compares the cell colours, not the sequences they become, so the next cell in the same colours
// costs no bytes.
void ScreenWriter::Pen(const TermCell& c, std::string& out) {
    if (penKnown_ && penFg_ == c.fg && penBg_ == c.bg) return;
    AppendPen(out, caps_, c.fg, c.bg);
    penKnown_ = true;
    penFg_ = c.fg;
    penBg_ = c.bg;
}

void ScreenWriter::Update(const std::vector<TermCell>& cells, const TermCursor& cursor, std::string& out) {
    // A grid built for another size is dropped whole, with nothing appended, until Reset is given
    // that size.
    if (cells.size() != static_cast<size_t>(columns_) * rows_) return;
    if (!known_) {
        // A terminal that cannot clear itself gets every cell written instead.
        shown_.assign(cells.size(), TermCell{caps_.clear.empty() ? U'\0' : U' '});
        // Attributes are reset before clearing, since many terminals erase with the current
        // background. The cells then count as blanks in the default colours, so margins need no
        // output.
        out += caps_.plain;
        out += caps_.clear;
        penKnown_ = false;
        known_ = true;
    }
    int& atRow = cursorRow_;  // where the terminal's cursor is, -1 when unknown
    int& atCol = cursorColumn_;
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < columns_; ++col) {
            size_t i = static_cast<size_t>(row) * columns_ + col;
            if (cells[i] == shown_[i]) continue;
            // The terminal moves its cursor on after each glyph, so a run of changed cells needs
            // one move at its start.
            if (row != atRow || col != atCol) AppendMove(caps_, out, row, col);
            Pen(cells[i], out);
            AppendUtf8(out, GlyphFor(caps_, cells[i]));
            shown_[i] = cells[i];
            atRow = row;
            // Writing the last column leaves the cursor there, waiting to wrap.
            atCol = col + 1 < columns_ ? col + 1 : -1;
        }
    }
    // Comes last, as writing cells has moved the terminal's cursor away from where the machine
    // shows it.
    PlaceCursor(cursor, out);
}

// A terminal that cannot hide its cursor leaves it where the last cell was written.
void ScreenWriter::PlaceCursor(const TermCursor& cursor, std::string& out) {
    if (cursor.visible) {
        // Sends nothing when the cursor is already shown at the right place; on becoming visible
        // it is moved before it is shown.
        if (cursor.row != cursorRow_ || cursor.column != cursorColumn_ || cursorState_ != 1) {
            AppendMove(caps_, out, cursor.row, cursor.column);
            cursorRow_ = cursor.row;
            cursorColumn_ = cursor.column;
        }
        if (cursorState_ != 1) out += caps_.showCursor;
        cursorState_ = 1;
    } else if (cursorState_ != 0) {
        out += caps_.hideCursor;
        cursorState_ = 0;
    }
}

}  // namespace pc::frontends
