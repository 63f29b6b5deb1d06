// Crunches an 80x25 screen of cells into the generator's run-length coded screen stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "appgen/console/crunched_format.h"
#include "tools/screens/ansi_source.h"

namespace crunch {

using screens::Cells;

// The stream's codes are the decoder's own (appgen/console/crunched_format.h). Our streams use
// none of 27-31.
using appgen::crunch::kBlankRun;
using appgen::crunch::kCharRun;
using appgen::crunch::kFirstBackground;
using appgen::crunch::kNewLine;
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
