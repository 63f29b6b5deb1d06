// The machine's screen as terminal cells, and the output that brings the terminal from what
// it shows to new cells: only changed cells are written, each as its glyph in 24-bit colour,
// so no byte of the screen ever reaches the terminal raw.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

constexpr uint32_t kTerminalDefault = 0xFF000000;  // the terminal's own colour, not an RGB one

struct TermCell {
    char32_t glyph = U' ';
    uint32_t fg = kTerminalDefault, bg = kTerminalDefault;
    bool operator==(const TermCell&) const = default;
};

struct TermCursor {
    bool visible = false;
    int column = 0, row = 0;  // from 0
};

// Builds the cells for a terminal of the given size: the 80x25 text screen at the top left
// through the live DAC, a graphics mode in half blocks scaled to fit at 4:3, or a message
// when the terminal is smaller than 80x25.
class CellBuilder {
public:
    void Build(const machine::Machine& m, int columns, int rows, bool blinkVisible,
               std::vector<TermCell>& cells, TermCursor& cursor);
    // Whether the text screen last built has blinking characters.
    bool Blinks() const { return blinks_; }

private:
    void Graphics(const machine::Machine& m, int columns, int rows, std::vector<TermCell>& cells);
    machine::Picture picture_;
    bool blinks_ = false;
};

class ScreenWriter {
public:
    // A new size, or a terminal whose contents are unknown: everything is written again.
    void Reset(int columns, int rows);
    // Appends to `out` what turns the shown cells into `cells` and places the cursor.
    void Update(const std::vector<TermCell>& cells, const TermCursor& cursor, std::string& out);

private:
    void Pen(const TermCell& c, std::string& out);
    int columns_ = 0, rows_ = 0;
    std::vector<TermCell> shown_;
    bool known_ = false;
    bool penKnown_ = false;
    uint32_t penFg_ = 0, penBg_ = 0;
    int cursorState_ = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorRow_ = -1, cursorColumn_ = -1;
};

}  // namespace pc::frontends
