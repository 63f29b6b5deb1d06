// What a terminal can do, as its terminfo entry says: whether it can place its cursor, which
// colours it takes, whether it has a second screen and can hide its cursor, and the strings that
// do these things. A type without an entry gets the safe set: ANSI sequences with 16 colours.
#pragma once
#include <string>

namespace pc::frontends {

// How a terminal is given colours: 24-bit, the 256 of the xterm palette, the 16 basic ones, or
// none at all: the screen in the terminal's attributes, bold and reverse.
enum class ColourDepth { Direct, Palette256, Basic16, Attributes };

struct TerminalCaps {
    bool placesCursor = true;
    ColourDepth depth = ColourDepth::Basic16;
    // Each sent as it is; empty where the terminal has no such thing.
    std::string enterScreen = "\x1b[?1049h", leaveScreen = "\x1b[?1049l";  // the second screen
    std::string hideCursor = "\x1b[?25l", showCursor = "\x1b[?25h";
    std::string clear = "\x1b[H\x1b[2J";
    std::string plain = "\x1b[0m", bold = "\x1b[1m", reverse = "\x1b[7m";
    // The terminal's own cursor move when it is not the ANSI one; empty for ANSI.
    std::string moveTemplate;
    // A title goes between these two: the entry's status line, else the OSC 2 title of the
    // families that take it. Empty where the terminal shows no title.
    std::string titleStart, titleEnd;
    // The title as it was: pushed on the terminal's title stack at the take and popped at the
    // give, where the family keeps one; else the entry's string that ends its status line.
    std::string titlePush, titlePop;
};

// The safe set with the given colours.
TerminalCaps AnsiCaps(ColourDepth depth);

// What a type of terminal (TERM) can do, with COLORTERM's word on 24-bit colour ("truecolor" or
// "24bit"), which counts for a terminal that takes colours or whose type is unknown.
TerminalCaps CapsFor(const char* term, const char* colorterm);

// The capabilities of the terminal this process runs in, from TERM and COLORTERM.
TerminalCaps ThisTerminalsCaps();

// Appends the move of the cursor to a cell (row and column from 0).
void AppendMove(const TerminalCaps& caps, std::string& out, int row, int column);

}  // namespace pc::frontends
