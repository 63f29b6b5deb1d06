#include "platform/frontends/terminal/screen_writer.h"

#include <algorithm>
#include <cstdio>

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

void AppendColour(std::string& out, bool foreground, uint32_t rgb) {
    if (rgb == kTerminalDefault) {
        out += foreground ? "39" : "49";
        return;
    }
    out += foreground ? "38;2;" : "48;2;";
    AppendNumber(out, (rgb >> 16) & 0xFF);
    out += ';';
    AppendNumber(out, (rgb >> 8) & 0xFF);
    out += ';';
    AppendNumber(out, rgb & 0xFF);
}

}  // namespace

void CellBuilder::Build(const Machine& m, int columns, int rows, bool blinkVisible,
                        std::vector<TermCell>& cells, TermCursor& cursor) {
    cells.assign(static_cast<size_t>(std::max(columns, 0)) * std::max(rows, 0), TermCell{});
    cursor = TermCursor{};
    blinks_ = false;
    if (columns < 80 || rows < 25) {
        Message("The screen needs a terminal of at least 80x25; this one is " + std::to_string(columns) + "x" +
                    std::to_string(rows) + ".",
                columns, rows, cells);
        return;
    }
    const VideoState& v = m.video;
    if (!IsTextMode(v.mode.load())) {
        Graphics(m, columns, rows, cells);
        return;
    }
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = DacColour(m, AttributeDacIndex(m, i));
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            size_t at = static_cast<size_t>((row * 80 + col) * 2);
            uint8_t ch = Load(v.text[at]), attr = Load(v.text[at + 1]);
            TermCell& c = cells[static_cast<size_t>(row) * columns + col];
            c.fg = palette[attr & 15];
            c.bg = palette[(attr >> 4) & 7];
            bool hidden = (attr & 0x80) && !blinkVisible;
            blinks_ = blinks_ || (attr & 0x80);
            c.glyph = hidden ? U' ' : Printable(Cp437ToUnicode(ch));
        }
    }
    cursor.column = v.cursorColumn.load();
    cursor.row = v.cursorRow.load();
    cursor.visible = !(v.cursorStart.load() & 0x20) && cursor.column < 80 && cursor.row < 25;
}

void CellBuilder::Graphics(const Machine& m, int columns, int rows, std::vector<TermCell>& cells) {
    RenderPicture(m, picture_);
    int w = picture_.width, h = picture_.height;
    for (TermCell& c : cells) c = TermCell{U' ', 0, 0};
    if (w <= 0 || h <= 0) return;
    // Each cell shows two pixels, one above the other, about square: fit 4:3 in them.
    int targetH = std::min(rows * 2, columns * 3 / 4);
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

void ScreenWriter::Pen(const TermCell& c, std::string& out) {
    if (penKnown_ && penFg_ == c.fg && penBg_ == c.bg) return;
    out += "\x1b[";
    AppendColour(out, true, c.fg);
    out += ';';
    AppendColour(out, false, c.bg);
    out += 'm';
    penKnown_ = true;
    penFg_ = c.fg;
    penBg_ = c.bg;
}

void ScreenWriter::Update(const std::vector<TermCell>& cells, const TermCursor& cursor, std::string& out) {
    if (cells.size() != static_cast<size_t>(columns_) * rows_) return;
    if (!known_) {
        shown_.assign(cells.size(), TermCell{});
        out += "\x1b[0m\x1b[2J";
        penKnown_ = false;
        known_ = true;
    }
    int& atRow = cursorRow_;  // where the terminal's cursor is, -1 when unknown
    int& atCol = cursorColumn_;
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < columns_; ++col) {
            size_t i = static_cast<size_t>(row) * columns_ + col;
            if (cells[i] == shown_[i]) continue;
            if (row != atRow || col != atCol) {
                out += "\x1b[";
                AppendNumber(out, static_cast<unsigned>(row + 1));
                out += ';';
                AppendNumber(out, static_cast<unsigned>(col + 1));
                out += 'H';
            }
            Pen(cells[i], out);
            AppendUtf8(out, Printable(cells[i].glyph));
            shown_[i] = cells[i];
            atRow = row;
            // Writing the last column leaves the cursor there, waiting to wrap.
            atCol = col + 1 < columns_ ? col + 1 : -1;
        }
    }
    if (cursor.visible) {
        if (cursor.row != atRow || cursor.column != atCol || cursorState_ != 1) {
            out += "\x1b[";
            AppendNumber(out, static_cast<unsigned>(cursor.row + 1));
            out += ';';
            AppendNumber(out, static_cast<unsigned>(cursor.column + 1));
            out += 'H';
            atRow = cursor.row;
            atCol = cursor.column;
        }
        if (cursorState_ != 1) out += "\x1b[?25h";
        cursorState_ = 1;
    } else if (cursorState_ != 0) {
        out += "\x1b[?25l";
        cursorState_ = 0;
    }
}

}  // namespace pc::frontends
