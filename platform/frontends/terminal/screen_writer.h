// The machine's screen as terminal cells, and the output that brings the terminal from what
// it shows to new cells: only changed cells are written, each as its glyph in the colours the
// terminal can show, so no byte of the screen ever reaches the terminal raw.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace pc::frontends {

constexpr uint32_t kTerminalDefault = 0xFF000000;  // the terminal's own colour, not an RGB one

// How a terminal is given colours: 24-bit, the 256 of the xterm palette, or the 16 basic ones.
enum class ColourDepth { Direct, Palette256, Basic16 };

// From what the terminal says of itself: COLORTERM "truecolor" or "24bit" means 24-bit; else
// TERM's terminfo entry decides, 16 colours where it has fewer than 256 (and where there is
// no TERM), 256 otherwise, also for a TERM without an entry.
ColourDepth ColourDepthFor(const char* colorterm, const char* term);
// The colours of a terminfo entry (its max_colors), or -1 when there is no entry or no count.
int TerminfoColours(const std::string& term);
// The nearest entry of the xterm palette's 6x6x6 cube and grey ramp (16-255; the first 16 are
// set differently by every terminal).
int NearestXterm256(uint32_t rgb);
// The nearest of the 16 basic colours as an ANSI number: 0-7, and 8-15 for the bright ones.
int NearestBasic16(uint32_t rgb);
// The SGR parameters for a colour in the given depth ("38;2;r;g;b", "38;5;n", "31", "97", ...).
void AppendSgrColour(std::string& out, ColourDepth depth, bool foreground, uint32_t rgb);

struct TermCell {
    char32_t glyph = U' ';
    uint32_t fg = kTerminalDefault, bg = kTerminalDefault;
    bool operator==(const TermCell&) const = default;
};

struct TermCursor {
    bool visible = false;
    int column = 0, row = 0;  // from 0
};

// Builds the cells for a terminal of the given size: the 80x25 text screen in the middle
// through the live DAC, a graphics mode in half blocks scaled to fit at 4:3, or a message
// when the terminal is smaller than 80x25.
class CellBuilder {
public:
    void Build(const machine::Machine& m, int columns, int rows, bool blinkVisible,
               std::vector<TermCell>& cells, TermCursor& cursor);
    // Whether the text screen last built has blinking characters.
    bool Blinks() const { return blinks_; }
    // Whether the terminal is too small for the screen: the cells hold the message instead.
    static bool TooSmall(int columns, int rows) { return columns < 80 || rows < 25; }

private:
    void Graphics(const machine::Machine& m, int columns, int rows, std::vector<TermCell>& cells);
    machine::Picture picture_;
    bool blinks_ = false;
};

class ScreenWriter {
public:
    explicit ScreenWriter(ColourDepth depth = ColourDepth::Direct) : depth_(depth) {}
    // A new size, or a terminal whose contents are unknown: everything is written again.
    void Reset(int columns, int rows);
    // Appends to `out` what turns the shown cells into `cells` and places the cursor.
    void Update(const std::vector<TermCell>& cells, const TermCursor& cursor, std::string& out);

private:
    void Pen(const TermCell& c, std::string& out);
    ColourDepth depth_;
    int columns_ = 0, rows_ = 0;
    std::vector<TermCell> shown_;
    bool known_ = false;
    bool penKnown_ = false;
    uint32_t penFg_ = 0, penBg_ = 0;
    int cursorState_ = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorRow_ = -1, cursorColumn_ = -1;
};

}  // namespace pc::frontends
