/*
 * Turns a screen of character and attribute pairs into a run-length coded stream. Crunch and
 * CrunchToLength both go through CrunchStream, which lets Check refuse unfit art first and then
 * hands the rows of the covered area to CrunchRow. The colours in force are passed from row to
 * row, so a colour code is written only where the colour changes. CrunchToLength needs the
 * foreground left at the end, since it pads with that code.
 */
#include "tools/crunch/crunch.h"

#include <algorithm>

namespace crunch {

namespace {

constexpr uint8_t kWhite = 15, kBlank = 0x20;

// A cell takes two bytes, the character and then the attribute, row after row with columns and
// rows counted from 1. On 80 columns, column 3 of row 2 is at ((2 - 1) * 80 + 2) * 2 = 164.
uint8_t Character(const Cells& cells, int column, int row) {
    return cells[static_cast<size_t>(((row - 1) * screens::kColumns + (column - 1)) * 2)];
}
uint8_t Attribute(const Cells& cells, int column, int row) {
    return cells[static_cast<size_t>(((row - 1) * screens::kColumns + (column - 1)) * 2 + 1)];
}

bool Inside(const Area& a, int column, int row) {
    return column >= a.left && column <= a.right && row >= a.top && row <= a.bottom;
}

std::string Cell(int column, int row) {
    return "cell (" + std::to_string(column) + "," + std::to_string(row) + ")";
}

// Besides judging the art, this keeps the later reads in range: the area may not pass the last
// column or row, and CrunchStream codes no row outside it.
bool Check(const Cells& cells, const Placement& p, std::string& error) {
    const Area& a = p.covers;
    if (a.left < p.column || a.top < p.row || a.right > screens::kColumns || a.bottom > screens::kRows ||
        a.left > a.right || a.top > a.bottom) {
        error = "the covered area does not lie right of and below the drawing's corner";
        return false;
    }
    if (!p.onClearedScreen && a.left != p.column) {
        // A drawing over a screen would overwrite the cells between its corner and its area.
        error = "a drawing over the screen must start in its area's left column";
        return false;
    }
    for (int row = 1; row <= screens::kRows; ++row) {
        for (int column = 1; column <= screens::kColumns; ++column) {
            uint8_t ch = Character(cells, column, row), attr = Attribute(cells, column, row);
            // CrunchRow masks the background with 0x07 and would silently drop this bit.
            if (attr & 0x80) {
                error = Cell(column, row) + " blinks; the stream has no blink code";
                return false;
            }
            if (!Inside(a, column, row) && !IsEmpty(ch, attr)) {
                error = Cell(column, row) + " is drawn outside the covered area";
                return false;
            }
        }
    }
    return true;
}

// Writes one row's cells from `from` to `to`, keeping the current colours in fg and bg.
void CrunchRow(const Cells& cells, int row, int from, int to, uint8_t& fg, uint8_t& bg,
               std::vector<uint8_t>& out) {
    int column = from;
    while (column <= to) {
        uint8_t ch = Character(cells, column, row), attr = Attribute(cells, column, row);
        uint8_t cellFg = attr & 0x0F, cellBg = (attr >> 4) & 0x07;
        bool blank = ch == kBlank;
        // Character and background must match, but the foreground counts only for a visible
        // character, so neighbouring blanks of different foregrounds still form one run.
        auto same = [&](int c) {
            uint8_t a = Attribute(cells, c, row);
            if (Character(cells, c, row) != ch || ((a >> 4) & 0x07) != cellBg) return false;
            return blank || (a & 0x0F) == cellFg;
        };
        int run = 1;
        while (column + run <= to && run < kMaxRun && same(column + run)) ++run;

        // Both colour lines store the new colour as they write it. A blank leaves fg alone, so the
        // next visible cell is compared with the code last written and not with the blank's
        // attribute.
        if (cellBg != bg) out.push_back(static_cast<uint8_t>(kFirstBackground + (bg = cellBg)));
        if (!blank && cellFg != fg) out.push_back(fg = cellFg);
        // The count byte holds run - 1, so the longest run, 256, fits as 255. A character run
        // costs three bytes: three equal letters are as short written out, while four save a byte.
        if (blank && run >= 2) {
            out.insert(out.end(), {kBlankRun, static_cast<uint8_t>(run - 1)});
        } else if (ch < appgen::crunch::kFirstCharacter || run > 3) {
            // Bytes below 32 are codes, so such a glyph is only reached through a run.
            out.insert(out.end(), {kCharRun, static_cast<uint8_t>(run - 1), ch});
        } else {
            out.insert(out.end(), static_cast<size_t>(run), ch);
        }
        column += run;
    }
}

// The stream and the foreground in force at its end.
bool CrunchStream(const Cells& cells, const Placement& p, std::vector<uint8_t>& stream, uint8_t& fg,
                  std::string& error) {
    stream.clear();
    if (!Check(cells, p, error)) return false;
    fg = kWhite;
    uint8_t bg = 0;
    stream = {fg, static_cast<uint8_t>(kFirstBackground + bg)};
    for (int line = 0; line < kLines; ++line) {
        int row = p.row + line;
        if (row >= p.covers.top && row <= p.covers.bottom) {
            int last = p.covers.right;
            if (p.onClearedScreen) {
                // On an empty row last ends at p.column - 1, and CrunchRow then writes nothing.
                while (last >= p.column && IsEmpty(Character(cells, last, row), Attribute(cells, last, row)))
                    --last;
            }
            // Starts at the corner, not at the area's left column: the cells between are known to
            // be empty and are written as blanks to move across.
            CrunchRow(cells, row, p.column, last, fg, bg, stream);
        }
        stream.push_back(kNewLine);
    }
    return true;
}

}  // namespace

bool IsEmpty(uint8_t character, uint8_t attribute) {
    return character == kBlank && (attribute & 0xF0) == 0;
}

bool Crunch(const Cells& cells, const Placement& p, std::vector<uint8_t>& stream, std::string& error) {
    uint8_t fg;
    return CrunchStream(cells, p, stream, fg, error);
}

bool CrunchToLength(const Cells& cells, const Placement& p, int length, std::vector<uint8_t>& stream,
                    std::string& error) {
    uint8_t fg;
    if (!CrunchStream(cells, p, stream, fg, error)) return false;
    int natural = static_cast<int>(stream.size());
    if (natural > length) {
        error = "crunches to " + std::to_string(natural) + " bytes, " + std::to_string(natural - length) +
                " more than the " + std::to_string(length) + " it must have: simplify the art";
        stream.clear();
        return false;
    }
    // Setting the foreground that is already in force changes nothing.
    stream.insert(stream.end(), static_cast<size_t>(length - natural), fg);
    return true;
}

}  // namespace crunch
