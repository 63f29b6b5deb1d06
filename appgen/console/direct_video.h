// Direct writes into the 80x25 colour text buffer: single cells, single attributes and texts,
// addressed by absolute column and row (from 1), with no clipping window and no cursor.
#pragma once
#include <cstdint>
#include <string_view>

namespace appgen {

// A segment and a byte offset in it, as a real-mode far pointer names them.
struct FarAddress {
    uint16_t segment = 0xB800;
    uint16_t offset = 0;
};

constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoTextSegment = 0xB000;
constexpr int kTextScreenBytes = 4000;  // 25 rows of 80 cells, two bytes each

struct DirectVideo {
    uint16_t VideoSegment = kColourTextSegment;  // where PutCell, PutAttr and WriteAt write
};

// Sets VideoSegment once at start-up: B000h when the BIOS mode byte says 7 (monochrome), else B800h.
void ChooseVideoSegment();

// Character and attribute background x 16 + foreground (kept to 8 bits) as one cell store.
// Cells outside columns 1-80 and rows 1-25 are not written.
void PutCell(uint8_t column, uint8_t row, uint8_t character, uint8_t foreground, uint8_t background);
// Only the attribute byte of the cell; its character stays.
void PutAttr(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background);
// The text (at most 255 characters) cell by cell, wrapping from column 80 to column 1 of the
// next row; the cursor and the console's colour are neither used nor changed.
void WriteAt(uint8_t column, uint8_t row, std::string_view text, uint8_t foreground, uint8_t background);

}  // namespace appgen
