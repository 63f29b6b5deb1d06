// The machine's screen as terminal cells, and the output that brings the terminal from what
// it shows to new cells: only changed cells are written, each as its glyph in the colours the
// terminal can show, so no byte of the screen ever reaches the terminal raw.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/frontends/terminal/terminal_caps.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

constexpr uint32_t kTerminalDefault = 0xFF000000;  // the terminal's own colour, not an RGB one

// The nearest entry of the xterm palette's 6x6x6 cube and grey ramp (16-255; the first 16 are
// set differently by every terminal).
int NearestXterm256(uint32_t rgb);
// The nearest of the 16 basic colours as an ANSI number: 0-7, and 8-15 for the bright ones.
int NearestBasic16(uint32_t rgb);
// The SGR parameters for a colour in the given depth ("38;2;r;g;b", "38;5;n", "31", "97", ...).
void AppendSgrColour(std::string& out, ColourDepth depth, bool foreground, uint32_t rgb);

// A cell's look on a terminal without colours: reverse where the background is the lighter,
// bold where the text is a bright colour; text in its background's colour cannot be seen, so
// it is left out (a blank, in reverse where that colour is lit).
struct MonochromeLook {
    bool bold = false, reverse = false, blank = false;
};
MonochromeLook AttributesFor(uint32_t fg, uint32_t bg);

// What sets the pen to these colours, or on a terminal without colours the attributes that
// stand for them.
void AppendPen(std::string& out, const TerminalCaps& caps, uint32_t fg, uint32_t bg);

struct TermCell {
    char32_t glyph = U' ';
    uint32_t fg = kTerminalDefault, bg = kTerminalDefault;
    bool operator==(const TermCell&) const = default;
};

// The glyph a cell is written with: a control character as a blank, and the blank of a cell
// that cannot be seen without colours.
char32_t GlyphFor(const TerminalCaps& caps, const TermCell& c);

struct TermCursor {
    bool visible = false;
    int column = 0, row = 0;  // from 0
};

// Builds the cells for a terminal of the given size: the 80x25 text screen in the middle
// through the live DAC, a graphics mode in half blocks scaled to fit at 4:3, or a message
// when the terminal is smaller than 80x25. `cells` holds what the last Build gave: a text row
// whose bytes, colours and blinking are as they were then keeps its cells.
class CellBuilder {
public:
    void Build(const machine::Machine& m, int columns, int rows, bool blinkVisible,
               std::vector<TermCell>& cells, TermCursor& cursor);
    // Whether the text screen last built has blinking characters.
    bool Blinks() const { return blinks_; }
    // Whether the terminal is too small for the screen: the cells hold the message instead.
    static bool TooSmall(int columns, int rows) { return columns < kScreenColumns || rows < kScreenRows; }

private:
    // What the text rows were last built from; `columns` -1 when they were not text.
    struct TextSource {
        uint8_t bytes[kScreenRows][kScreenColumns * 2] = {};
        bool rowBlinks[kScreenRows] = {};
        uint32_t palette[16] = {};
        bool blinkEnabled = false, blinkVisible = false;
        int columns = -1, rows = -1;
    };
    void Graphics(const machine::Machine& m, int columns, int rows, std::vector<TermCell>& cells);
    machine::Picture picture_;
    TextSource source_;
    bool blinks_ = false;
};

class ScreenWriter {
public:
    explicit ScreenWriter(ColourDepth depth = ColourDepth::Direct) : caps_(AnsiCaps(depth)) {}
    explicit ScreenWriter(TerminalCaps caps) : caps_(std::move(caps)) {}
    // A new size, or a terminal whose contents are unknown: everything is written again.
    void Reset(int columns, int rows);
    // Appends to `out` what turns the shown cells into `cells` and places the cursor.
    void Update(const std::vector<TermCell>& cells, const TermCursor& cursor, std::string& out);

private:
    void Pen(const TermCell& c, std::string& out);
    void PlaceCursor(const TermCursor& cursor, std::string& out);
    TerminalCaps caps_;
    int columns_ = 0, rows_ = 0;
    std::vector<TermCell> shown_;
    bool known_ = false;
    bool penKnown_ = false;
    uint32_t penFg_ = 0, penBg_ = 0;
    int cursorState_ = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorRow_ = -1, cursorColumn_ = -1;
};

}  // namespace pc::frontends
