// The run-length coded screens: colour codes, new lines back to the start column, runs of
// blanks or of one character, decoded straight into text memory.
#pragma once
#include <cstdint>

#include "appgen/console/crunched_format.h"
#include "appgen/console/direct_video.h"

namespace appgen {

// Decodes exactly length bytes of source into the text screen at destination; nothing is read
// past the length (a run whose operands would lie past it is not written) and no cell past the
// end of the 4000-byte screen is written.
void DecodeCrunched(const uint8_t* source, FarAddress destination, int16_t length);
// Clears the screen through the console, then decodes at B800h:0000h.
void ShowCrunchedScreen(const uint8_t* source, int16_t length);
void ShowCrunchedScreen(const Crunched& screen);
// Decodes at the cell (column, row) of B800h without clearing; new lines return to that column.
void DrawCrunchedAt(uint8_t column, uint8_t row, const uint8_t* source, int16_t length);
void DrawCrunchedAt(uint8_t column, uint8_t row, const Crunched& screen);

}  // namespace appgen
