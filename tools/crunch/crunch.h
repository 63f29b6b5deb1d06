// Crunches an 80x25 screen of cells into the generator's run-length coded screen stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/screens/ansi_source.h"

namespace crunch {

using screens::Cells;

// Stream codes: 0-15 foreground, 16-23 background, 24 new line (back to the column the
// drawing started in, one row down), 25 n: n + 1 blanks, 26 n c: n + 1 copies of c, 27 blink
// toggle, 28-31 nothing, 32-255 the character itself. Our streams use none of 27-31.
constexpr uint8_t kNewLine = 24, kBlankRun = 25, kCharRun = 26;
constexpr int kLines = 25;
constexpr int kMaxRun = 256;

struct Area {
    int left = 1, top = 1, right = 80, bottom = 25;  // columns and rows from 1, inclusive
};

// Where a stream is drawn and what lies under it.
struct Placement {
    int column = 1, row = 1;  // the drawing's top-left corner
    Area covers;              // the cells it draws; every other cell of the source must be empty
    // true: drawn on a screen just cleared to blanks on black, so the blanks on black that end
    // a row need not be written. false: drawn over a screen that must show through around it,
    // so every covered cell is written and nothing else.
    bool onClearedScreen = true;
};

// A blank on black, as a cleared screen shows it; the foreground of a blank cannot be seen.
bool IsEmpty(uint8_t character, uint8_t attribute);

// The shortest stream this encoder finds: 15, 16 (white on black), then one line per row of
// the drawing, each ended by a new-line code, 25 in all (rows past 25 are empty lines).
// Fails, saying which cell, on a blinking cell or on a cell drawn outside the covered area.
bool Crunch(const Cells& cells, const Placement& placement, std::vector<uint8_t>& stream,
            std::string& error);

// Crunch, then padded with repeats of the last foreground code to exactly `length` bytes.
// Fails when the art needs more than that.
bool CrunchToLength(const Cells& cells, const Placement& placement, int length,
                    std::vector<uint8_t>& stream, std::string& error);

}  // namespace crunch
