// The run-length coded screens: colour codes, new lines back to the start column, runs of
// blanks or of one character, decoded straight into text memory.
#pragma once
#include <cstdint>

#include "appgen/console/direct_video.h"

namespace appgen {

// Stream byte codes below 32; every byte from 32 up is a character.
namespace crunch {
constexpr uint8_t kLastForeground = 15;  // 0-15: foreground
constexpr uint8_t kFirstBackground = 16;  // 16-23: background 0-7
constexpr uint8_t kLastBackground = 23;
constexpr uint8_t kNewLine = 24;
constexpr uint8_t kBlankRun = 25;  // n: n + 1 blanks
constexpr uint8_t kCharRun = 26;   // n, c: n + 1 copies of c
constexpr uint8_t kBlinkToggle = 27;
constexpr uint8_t kFirstCharacter = 32;  // 28-31 do nothing
}

// Decodes exactly length bytes of source into the text screen at destination; nothing is read
// past the length (a run whose operands would lie past it is not written) and no cell past the
// end of the 4000-byte screen is written.
void DecodeCrunched(const uint8_t* source, FarAddress destination, int16_t length);
// Clears the screen through the console, then decodes at B800h:0000h.
void ShowCrunchedScreen(const uint8_t* source, int16_t length);
// Decodes at the cell (column, row) of B800h without clearing; new lines return to that column.
void DrawCrunchedAt(uint8_t column, uint8_t row, const uint8_t* source, int16_t length);

}  // namespace appgen
